#include "bindings/vindel/VindelBinding.h"

#include "bindings/soundfile/SoundFileInfo.h"

namespace NSVindelUtils {

using namespace NSVindel;

namespace {

IVindel* gVindel = nullptr;

struct CFrameReaderDeleter
{
    void operator()(IFrameReader* reader) const { delete reader; }
};

} // namespace

IVindel* GetVindel()
{
    if (gVindel)
        return gVindel;
    try {
        uint32_t code = kVindelNoError;
        gVindel = Vindel_Create("IVindel", &code);
        ThrowIfVindelFailure(code);
        if (!gVindel)
            ThrowIfVindelFailure(kVindelUnknownError);
        return gVindel;
    } catch (...) {
        ReleaseVindel();
        throw;
    }
}

void ReleaseVindel()
{
    if (gVindel) {
        gVindel->Shutdown(0);
        delete gVindel;
    }
    gVindel = nullptr;
}

int64_t GetMediaSize(const CCMediaByteReader& reader) { return reader.IsValid() ? reader.GetMedia()->GetSize() : 0; }

void ReadWAVEHeader(NSTrasko::CMedia& media, CFormat& format, CAppChunkInfo& appChunk)
{
    IVindel* vindel = GetVindel();
    CCMediaByteReader reader(&media);
    uint32_t code = kVindelNoError;
    std::unique_ptr<IFrameReader, CFrameReaderDeleter> frames(
        vindel->CreateFrameReader(&reader, media.GetSize(), &format, &appChunk, &code));
    ThrowIfVindelFailure(code);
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
    if (appChunk.fData != 0)
        NSTempoMapUtils::FreeTempoMapBlock(appChunk.fData);
    appChunk.fData = 0;
    appChunk.fSize = 0;
}

void MakeTempoMapChunk(const NSTempoMap::CTempoMap& map, int32_t value, CAppChunk& appChunk)
{
    uint32_t size = 0;
    const uint64_t block = NSTempoMapUtils::MakeTempoMapBlock(map, value, size);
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
