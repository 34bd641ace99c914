/*
 * Keeps one library object in gVindel and uses it to read WAVE headers and tempo maps. Reading a
 * header opens the library on demand through GetVindel, and the chunk record it fills tells
 * ReadTempoMapChunk where the map lies and how long it is. A tempo block made here belongs to the
 * CAppChunk holding it until FreeAppChunk.
 */
#include "bindings/vindel/VindelBinding.h"

#include "bindings/soundfile/SoundFileInfo.h"
#include "bindings/soundfile/SoundFileLibrary.h"

#include "framework/services/ProgramLibraries.h"

namespace NSVindelUtils {

using namespace NSVindel;

namespace {

IVindel* gVindel = nullptr;

IVindel* CreateVindel(const char* interfaceName, uint32_t* code)
{
    // The function is looked up at run time; decltype takes its signature from the declaration.
    const auto create = NSProgramLibraries::OpenLibraryFunction<decltype(&Vindel_Create)>(
        "libvindel.so", "Vindel_Create", "Failed to open WAVE support library");
    return create(interfaceName, code);
}

} // namespace

IVindel* GetVindel()
{
    return NSSoundFileBindings::OpenLibrary(gVindel, CreateVindel, "IVindel", ThrowIfVindelFailure);
}

void ReleaseVindel() { NSSoundFileBindings::ReleaseLibrary(gVindel); }

int64_t GetMediaSize(const CCMediaByteReader& reader) { return reader.IsValid() ? reader.GetMedia()->GetSize() : 0; }

void ReadWAVEHeader(NSTrasko::CMedia& media, CFormat& format, CAppChunkInfo& appChunk)
{
    NSSoundFileBindings::ReadHeader<CCMediaByteReader>(GetVindel(), media, format, appChunk, ThrowIfVindelFailure);
}

void ReadSoundFileInfo(NSTrasko::CMedia& media, CWaveSampleInfo& info)
{
    CFormat format{};
    CAppChunkInfo appChunk{};
    ReadWAVEHeader(media, format, appChunk);
    info = NSSoundFileBindings::MakeSampleInfo(format, false);
}

void FreeAppChunk(CAppChunk& appChunk)
{
    // Zero means no block, so clearing both fields below makes a second call harmless.
    if (appChunk.fData != 0)
        NSTempoMapUtils::FreeTempoMapBlock(appChunk.fData);
    appChunk.fData = 0;
    appChunk.fSize = 0;
}

void MakeTempoMapChunk(const NSTempoMap::CTempoMap& map, int32_t value, CAppChunk& appChunk)
{
    uint32_t size = 0;
    const uint64_t block = NSTempoMapUtils::MakeTempoMapBlock(map, value, size);
    // Overwrites the record without freeing it: one that still owns a block must go through
    // FreeAppChunk first.
    appChunk = {block, size};
}

std::shared_ptr<NSTempoMapUtils::CTempoMapWithValue> ReadTempoMapChunk(NSTrasko::CMedia& media, uint32_t sampleRate,
                                                                       const CAppChunkInfo& appChunk)
{
    if (appChunk.fSize == 0)
        return nullptr;
    return NSTempoMapUtils::ReadTempoMapAt(media, appChunk.fPosition, appChunk.fSize, sampleRate);
}

} // namespace NSVindelUtils
