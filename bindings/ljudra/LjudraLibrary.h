#pragma once
// The audio card library, opened once on first use (libljudra.so by absolute path) and kept for
// the life of the process, and the basic operations on its driver specifications.
#include <memory>
#include <string>

#include "bindings/codes/LjudraFailureCodes.h"
#include "libs/ljudra/Ljudra.h"

namespace NSLjudraUtils {

using TDriverSpecPtr = std::shared_ptr<NSLjudra2::IDriverSpec>;

// Opens the library on the first call. A failure shows one message box per process and throws
// XAbort "Failed to open AudioCard support library"; a later call tries again.
NSLjudra2::ILjudra* GetLjudra();
// Deletes the library object; harmless when none is open. The program calls it at shut-down.
void ReleaseLjudra();
bool IsLjudraOpen();

// The file name of the library GetLjudra opens from the program's folder (tests name a missing
// one); empty restores "libljudra.so".
void SetLjudraLibraryFileName(const std::string& fileName);

// Throws unless the code is success (991).
inline void ThrowIfLjudraFailure(uint32_t code)
{
    if (code != NSLjudra2::kLjudraSuccess)
        ThrowLjudraFailure(code);
}

// A message box of its own: the text, and the details on a line of their own when given.
void ShowErrorMessageBox(const std::string& caption, const std::string& text, const std::string& details);

TDriverSpecPtr CloneDriverSpec(const NSLjudra2::IDriverSpec& spec);
// The same object, or a spec the library reports equal.
bool IsSameDriverSpec(const NSLjudra2::IDriverSpec* a, const NSLjudra2::IDriverSpec* b);
// The library's first spec: its null driver.
TDriverSpecPtr GetDefaultDriverSpec();
bool IsDefaultDriverSpec(const NSLjudra2::IDriverSpec* spec);

} // namespace NSLjudraUtils
