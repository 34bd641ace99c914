/*
 * Opens the AIFF library when first needed, turns a file's header into the program's sample
 * description, and carries tempo maps in application chunks. Shared sound-file templates do the
 * opening and header reading, given this library's creator and failure thrower. A chunk's fData
 * has two meanings: a memory block in a chunk made here, a position in the medium in one read from
 * a file. Only the first kind may go to FreeAppChunk.
 */
#include "bindings/pelvo/PelvoBinding.h"

#include "bindings/soundfile/SoundFileInfo.h"
#include "bindings/soundfile/SoundFileLibrary.h"

#include "framework/services/ProgramLibraries.h"

namespace NSPelvoUtils {

using namespace NSPelvo;

namespace {

IPelvo* gPelvo = nullptr;

IPelvo* CreatePelvo(const char* interfaceName, uint32_t* code)
{
    const auto create = NSProgramLibraries::OpenLibraryFunction<decltype(&Pelvo_Create)>(
        "libpelvo.so", "Pelvo_Create", "Failed to open AIFF support library");
    return create(interfaceName, code);
}

} // namespace

IPelvo* GetPelvo() { return NSSoundFileBindings::OpenLibrary(gPelvo, CreatePelvo, "IPelvo", ThrowIfPelvoFailure); }

void ReleasePelvo() { NSSoundFileBindings::ReleaseLibrary(gPelvo); }

int64_t GetMediaSize(const CCMediaByteReader& reader) { return reader.IsValid() ? reader.GetMedia()->GetSize() : 0; }

void ReadAIFFHeader(NSTrasko::CMedia& media, CFormat& format, CAppChunk& appChunk)
{
    NSSoundFileBindings::ReadHeader<CCMediaByteReader>(GetPelvo(), media, format, appChunk, ThrowIfPelvoFailure);
}

void ReadSoundFileInfo(NSTrasko::CMedia& media, CWaveSampleInfo& info)
{
    CFormat format{};
    CAppChunk appChunk{};
    ReadAIFFHeader(media, format, appChunk);
    // Assigned only after the header is read and converted, so a throw leaves the caller's info
    // unchanged.
    info = NSSoundFileBindings::MakeSampleInfo(format, true);
}

void FreeAppChunk(CAppChunk& appChunk)
{
    if (appChunk.fData != 0)
        NSTempoMapUtils::FreeTempoMapBlock(appChunk.fData);
    // Clearing fData keeps a second call from freeing the same block again.
    appChunk.fData = 0;
    appChunk.fSize = 0;
    appChunk.fSignature = 0;
}

void MakeTempoMapAppChunk(const NSTempoMap::CTempoMap& map, int32_t value, CAppChunk& appChunk)
{
    uint32_t size = 0;
    const uint64_t block = NSTempoMapUtils::MakeTempoMapBlock(map, value, size);
    // Overwrites the record without freeing a block it already holds, so free an earlier chunk
    // first.
    appChunk = {kTempoMapSignature, block, size};
}

std::shared_ptr<NSTempoMapUtils::CTempoMapWithValue> ReadTempoMapAppChunk(NSTrasko::CMedia& media, uint32_t sampleRate,
                                                                          const CAppChunk& appChunk)
{
    if (appChunk.fSize == 0 || appChunk.fSignature != kTempoMapSignature)
        return nullptr;
    return NSTempoMapUtils::ReadTempoMapAt(media, appChunk.fData, appChunk.fSize, sampleRate);
}

} // namespace NSPelvoUtils
