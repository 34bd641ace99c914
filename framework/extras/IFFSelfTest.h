#pragma once

// The chunk-file self-test: writes a small nested chunk tree into memory with
// the second-generation writer and reads every chunk back. Registered at
// start-up as the suite "Trasko IFF Code" with one test, "Test 1".

#include "framework/extras/TestPackage.h"

#include <string>

namespace NSTrasko {

class CMedia;

// The fixture: keeps the test's name, nothing else.
class CIFFTests
{
public:
    explicit CIFFTests(const std::string& name) : fName(name) {}

private:
    std::string fName;
};

NSTestPackage::CTestSuite& GetIFFSelfTestSuite();

// The tree the test writes, at the media's position 0 (96 bytes).
void WriteIFFSelfTestTree(CMedia& media);

} // namespace NSTrasko
