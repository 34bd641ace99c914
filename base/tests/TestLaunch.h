#pragma once
// What the build writes for each test binary, read by the start that gives a binary started
// outside CTest its own environment (TestLaunch.cpp).

namespace NSTestLaunch {

// The binary's name.
extern const char* const kTestName;
// The folder in which CTest gives each test binary its home.
extern const char* const kTestHomes;
// The variables its entry names besides the folders ("NAME=value"), ending with null.
extern const char* const kTestEnvironment[];

} // namespace NSTestLaunch
