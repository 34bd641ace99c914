/*
 * Wraps the file library for the other services: one shared library object is created on first
 * use, and specs, paths and names are obtained through it or its extensions. Raw pointers and
 * result codes from the library are turned into shared pointers and exceptions here, so callers
 * handle neither. The path conversions at the end accept only text and bytes that survive a round
 * trip.
 */
#include "framework/services/ServicesSupport.h"

#include "framework/services/ProgramLibraries.h"
#include "libs/arkel/ArkelResultCodes.h"

#include "base/TextConversion.h"

#include <mutex>

namespace NSTrasko {

namespace {

std::mutex gArkelMutex;
NSArkel::IArkel* gArkel = nullptr;

// Fetched anew on each call, so no pointer to the extensions is kept beyond ReleaseServicesArkel.
NSArkel::IArkelWinExtensions& Extensions()
{
    NSArkel::IArkelWinExtensions* extensions = GetServicesArkel().GetWinExtensions();
    if (!extensions)
        ThrowEmpty<NSCorvel::XOpen>("api");
    return *extensions;
}

// An empty path becomes "/", "/home" becomes "/home/", and "/home/" stays as it is.
std::u16string WithSlash(const std::u16string& path)
{
    return !path.empty() && path.back() == u'/' ? path : path + u"/";
}

// Ownership is taken before the result is checked, so an object returned together with a failure
// code is still deleted when the throw leaves here. A null object with a success code becomes
// XNotFound.
template <class T>
std::shared_ptr<T> Adopt(T* spec, int result)
{
    std::shared_ptr<T> owned(spec);
    ThrowIfArkelFailure(result);
    if (!owned)
        ThrowEmpty<NSCorvel::XNotFound>();
    return owned;
}

// Stops at the first null or at the end of the buffer, so a completely filled buffer without a
// terminator is not read past its end.
std::u16string FromBuffer(const char16_t* buffer, size_t units)
{
    size_t n = 0;
    while (n < units && buffer[n])
        ++n;
    return std::u16string(buffer, n);
}

} // namespace

NSArkel::IArkel& GetServicesArkel()
{
    // The lock covers creation as well, so two threads calling first cannot each make an object.
    // After a failure gArkel is still null and the next call tries again.
    std::lock_guard<std::mutex> lock(gArkelMutex);
    if (!gArkel) {
        const auto create = NSProgramLibraries::OpenLibraryFunction<decltype(&Arkel_Create)>(
            "libarkel.so", "Arkel_Create", "Failed to open File support library");
        int result = NSArkel::kArkelLogicError;
        NSArkel::IArkel* arkel = create("IArkel", &result);
        if (!arkel || result != NSArkel::kArkelSuccess) {
            delete arkel;
            NSCorvel::ThrowWithObjectType(NSCorvel::XOpen("Failed to open File support library"));
        }
        gArkel = arkel;
    }
    return *gArkel;
}

// References obtained from GetServicesArkel before this call are dangling afterwards; the next
// GetServicesArkel creates a new object.
void ReleaseServicesArkel()
{
    std::lock_guard<std::mutex> lock(gArkelMutex);
    delete gArkel;
    gArkel = nullptr;
}

void ThrowIfArkelFailure(int code) { NSArkelInternals::ThrowIfFailure(code); }

std::shared_ptr<NSArkel::IFileSpec> FileSpecOfPath(const std::u16string& path)
{
    // Starting from an error code means that a call which leaves the result unwritten counts as
    // failed.
    int result = NSArkel::kArkelLogicError;
    NSArkel::IFileSpec* spec = Extensions().CreateFileSpec(path.c_str(), &result);
    return Adopt(spec, result);
}

std::shared_ptr<NSArkel::IDirSpec> DirSpecOfPath(const std::u16string& path)
{
    int result = NSArkel::kArkelLogicError;
    NSArkel::IDirSpec* spec = Extensions().CreateDirSpec(WithSlash(path).c_str(), &result);
    return Adopt(spec, result);
}

std::shared_ptr<NSArkel::IVolumeSpec> VolumeSpecOfPath(const std::u16string& path)
{
    int result = NSArkel::kArkelLogicError;
    NSArkel::IVolumeSpec* spec = Extensions().CreateVolumeSpec(WithSlash(path).c_str(), &result);
    return Adopt(spec, result);
}

std::u16string PathOfFile(const NSArkel::IFileSpec& file)
{
    // Zeroed beforehand, so the path reads as empty if the call writes nothing.
    char16_t buffer[NSArkel::kPathBufferUnits] = {};
    Extensions().GetWinPathOfFile(&file, buffer);
    return FromBuffer(buffer, NSArkel::kPathBufferUnits);
}

std::u16string PathOfDir(const NSArkel::IDirSpec& dir)
{
    char16_t buffer[NSArkel::kPathBufferUnits] = {};
    Extensions().GetWinPathOfDir(&dir, buffer);
    return FromBuffer(buffer, NSArkel::kPathBufferUnits);
}

std::u16string PathOfVolume(const NSArkel::IVolumeSpec& volume)
{
    char16_t buffer[NSArkel::kPathBufferUnits] = {};
    Extensions().GetWinPathOfVolume(&volume, buffer);
    return FromBuffer(buffer, NSArkel::kPathBufferUnits);
}

std::u16string NameOfFile(const NSArkel::IFileSpec& file)
{
    char16_t buffer[NSArkel::kNameBufferUnits] = {};
    ThrowIfArkelFailure(file.GetName(buffer));
    return FromBuffer(buffer, NSArkel::kNameBufferUnits);
}

std::shared_ptr<NSArkel::IDirSpec> CloneDirSpec(const NSArkel::IDirSpec& dir)
{
    int result = NSArkel::kArkelLogicError;
    NSArkel::IDirSpec* clone = dir.Clone(&result);
    return Adopt(clone, result);
}

std::string ToNativePath(const std::u16string& path)
{
    std::string native;
    bool same = false;
    try {
        native = NSTextPackage::UnicodeToPath(path);
        same = NSTextPackage::PathToUnicode(native) == path;
    } catch (const std::exception&) {}
    // A failed conversion leaves same false and is refused here too. An embedded null is refused
    // separately: it could survive the round trip, but system calls taking a C string would stop
    // at it and act on a shorter path.
    if (!same || native.find('\0') != std::string::npos)
        ThrowEmpty<NSCorvel::XNotFound>("path");
    return native;
}

std::u16string FromNativePath(const std::string& path)
{
    std::u16string text;
    bool same = false;
    try {
        text = NSTextPackage::PathToUnicode(path);
        same = NSTextPackage::UnicodeToPath(text) == path;
    } catch (const std::exception&) {}
    if (!same)
        ThrowEmpty<NSCorvel::XNotFound>("path");
    return text;
}

void ThrowPlainException() { NSCorvel::ThrowWithObjectType(std::exception()); }

} // namespace NSTrasko
