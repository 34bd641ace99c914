/*
 * Creates PNG library instances and feeds them bytes from a medium through readers that answer
 * exceptions as result codes. Two instances are kept apart: the decoder's lives until exit, the
 * shared one until ReleaseLumso. DecodePNG joins the decoder instance, a reader and the caller's
 * sink, and throws when the library answers a failure code.
 */
#include "bindings/lumso/LumsoBinding.h"

#include "framework/services/ProgramLibraries.h"

#include <memory>

namespace NSLumsoUtils {

using namespace NSLumso;

namespace {

ILumso* gLumso = nullptr;

} // namespace

ILumso* CreateLumso()
{
    const auto create = NSProgramLibraries::OpenLibraryFunction<decltype(&Lumso_Create)>(
        "liblumso.so", "Lumso_Create", "Failed to open PNG support library");
    uint32_t code = kLumsoOK;
    // Owned before the code is checked, so an object that comes with a failure code is deleted by
    // the throw.
    std::unique_ptr<ILumso> lumso(create("ILumso", &code));
    ThrowIfLumsoFailure(code);
    if (!lumso)
        ThrowIfLumsoFailure(kLumsoRuntimeError);
    return lumso.release();
}

ILumso* GetDecoderInstance()
{
    // Made on first use, deleted at exit; a throwing first use leaves it to the next call.
    static const std::unique_ptr<ILumso> decoder(CreateLumso());
    return decoder.get();
}

ILumso* GetLumso()
{
    if (gLumso)
        return gLumso;
    try {
        gLumso = CreateLumso();
        return gLumso;
    } catch (...) {
        ReleaseLumso();
        throw;
    }
}

void ReleaseLumso()
{
    delete gLumso;
    gLumso = nullptr;
}

void DecodePNG(NSTrasko::CMedia& media, IPixelWriter& sink)
{
    ILumso* lumso = GetDecoderInstance();
    CPNGMediaByteReader reader(media);
    // A medium of 1000 bytes at position 200 offers 800; a position past the end offers 0, not a
    // negative count.
    const int64_t available = media.GetSize() - media.GetPosition();
    ThrowIfLumsoFailure(lumso->Decode(&reader, available > 0 ? available : 0, &sink));
}

uint32_t CPNGMediaByteReader::ReadAt(int64_t position, int64_t count, void* buffer)
{
    return AnswerLumsoCode([&] { fMedia.ReadAt(fBase + position, count, buffer); });
}

uint32_t CCMediaByteReader::ReadAt(int64_t position, int64_t count, void* buffer)
{
    if (!fMedia)
        return kLumsoLogicError;
    if (position < 0 || count < 0 || !buffer)
        return kLumsoInvalidArgument;
    if (count == 0)
        return kLumsoOK;
    return AnswerLumsoCode([&] { fMedia->SeekAndRead(position, count, buffer); });
}

} // namespace NSLumsoUtils
