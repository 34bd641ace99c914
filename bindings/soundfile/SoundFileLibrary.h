// Opening, releasing and asking a sound-file library for a file's header: the AIFF and WAV
// libraries have the same root interface, so their bindings share these steps.
#pragma once

#include "framework/CMedia.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace NSSoundFileBindings {

constexpr uint32_t kLibrarySuccess = 991;
constexpr uint32_t kLibraryUnknownError = 1002;

template <typename Library>
void ReleaseLibrary(Library*& slot)
{
    if (slot) {
        slot->Shutdown(0);
        delete slot;
    }
    slot = nullptr;
}

// The library kept in slot, created on first use; a failure clears the slot and passes on.
template <typename Library, typename Create, typename Check>
Library* OpenLibrary(Library*& slot, Create create, const char* interfaceName, Check throwIfFailure)
{
    if (slot)
        return slot;
    try {
        uint32_t code = kLibrarySuccess;
        slot = create(interfaceName, &code);
        throwIfFailure(code);
        if (!slot)
            throwIfFailure(kLibraryUnknownError);
        return slot;
    } catch (...) {
        ReleaseLibrary(slot);
        throw;
    }
}

// Makes a frame reader over the medium to fill the records, and deletes it again.
template <typename Bridge, typename Library, typename Format, typename AppChunk, typename Check>
void ReadHeader(Library* library, NSTrasko::CMedia& media, Format& format, AppChunk& appChunk, Check throwIfFailure)
{
    Bridge reader(&media);
    uint32_t code = kLibrarySuccess;
    auto* frames = library->CreateFrameReader(&reader, media.GetSize(), &format, &appChunk, &code);
    const std::unique_ptr<std::remove_pointer_t<decltype(frames)>> owned(frames);
    throwIfFailure(code);
}

} // namespace NSSoundFileBindings
