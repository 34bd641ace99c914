#pragma once
// What the platform services share: the file library object they work through, its result
// codes turned into exceptions, specs made from native paths and back, and the throws of the
// base family with a target object type.
#include "libs/arkel/Arkel.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <memory>
#include <string>
#include <type_traits>

namespace NSTrasko {

// The file library object of the services, bound on first use ("Failed to open File support
// library" when it cannot be) and kept until ReleaseServicesArkel.
NSArkel::IArkel& GetServicesArkel();
void ReleaseServicesArkel();
// Returns for 5000; otherwise throws the exception the file library pairs with the code.
void ThrowIfArkelFailure(int code);

std::shared_ptr<NSArkel::IFileSpec> FileSpecOfPath(const std::u16string& path);
// A directory or volume path gets its closing "/" when it lacks one.
std::shared_ptr<NSArkel::IDirSpec> DirSpecOfPath(const std::u16string& path);
std::shared_ptr<NSArkel::IVolumeSpec> VolumeSpecOfPath(const std::u16string& path);
std::u16string PathOfFile(const NSArkel::IFileSpec& file);
std::u16string PathOfDir(const NSArkel::IDirSpec& dir); // ends in "/"
std::u16string PathOfVolume(const NSArkel::IVolumeSpec& volume);
std::u16string NameOfFile(const NSArkel::IFileSpec& file);
std::shared_ptr<NSArkel::IDirSpec> CloneDirSpec(const NSArkel::IDirSpec& dir);

// Native paths are any bytes, carried in text as the file library carries them (a byte that is
// no UTF-8 as a lone surrogate); text that names no bytes is refused with XNotFound.
std::string ToNativePath(const std::u16string& path);
std::u16string FromNativePath(const std::string& path);

// The exception class X with an empty message, through a body that names the object type.
template <class X>
[[noreturn]] void ThrowEmpty(const char* objectType = nullptr)
{
    if constexpr (std::is_constructible_v<X, const char*>)
        NSCorvel::ThrowWithObjectType(X(""), objectType);
    else
        NSCorvel::ThrowWithObjectType(X(), objectType);
}
// A plain std::exception through the base throw.
[[noreturn]] void ThrowPlainException();

} // namespace NSTrasko
