// The library's result codes and its one contact with the base library's exception family:
// exceptions become codes at every exported operation, and codes from the host's byte
// streams travel back as exceptions.
#pragma once

#include <cstdint>
#include <exception>

namespace NSLjudra2 {

// The code of the exception in flight; call only inside a catch clause.
uint32_t LjudraResultFromException() noexcept;

// Throws the exception that a result code stands for (host codes come back unchanged).
[[noreturn]] void ThrowLjudraFailure(uint32_t code);

// Failures of an audio driver (target object type "audio_driver").
[[noreturn]] void ThrowAudioDriverOpenFailure();
[[noreturn]] void ThrowAudioDriverNotReady();
[[noreturn]] void ThrowAudioDriverRuntimeError();
// XNotReady ("audio_driver") carrying what the caught exception said.
[[noreturn]] void ThrowAudioDriverNotReadyFrom(const std::exception& caught);
[[noreturn]] void ThrowInvalidArgument();
[[noreturn]] void ThrowIllegalCallSequence();
[[noreturn]] void ThrowNotFoundFailure(const char* message); // no object type
[[noreturn]] void ThrowFormatViolation();
[[noreturn]] void ThrowDllNotFound();

bool IsAudioDriverNotReady(const std::exception& caught);
bool IsAudioDriverRuntimeError(const std::exception& caught);

// Installs a thread-safe exception-body storage in the library's copy of the base library
// for the life of a library object.
void InstallExceptionStorage();
void UninstallExceptionStorage() noexcept;
bool IsExceptionStorageInstalled() noexcept;

// A call scope of the base library, entered only while a storage is installed.
class CLjudraCallScope
{
public:
    CLjudraCallScope() noexcept;
    ~CLjudraCallScope();
    CLjudraCallScope(const CLjudraCallScope&) = delete;
    CLjudraCallScope& operator=(const CLjudraCallScope&) = delete;

private:
    bool fEntered{false};
};

} // namespace NSLjudra2
