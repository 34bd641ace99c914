#include "bindings/pelvo/PelvoBinding.h"

#include "bindings/soundfile/SoundFileInfo.h"

namespace NSPelvoUtils {

using namespace NSPelvo;

namespace {

IPelvo* gPelvo = nullptr;

struct CFrameReaderDeleter
{
    void operator()(IFrameReader* reader) const { delete reader; }
};

} // namespace

IPelvo* GetPelvo()
{
    if (gPelvo)
        return gPelvo;
    try {
        uint32_t code = kPelvoNoError;
        gPelvo = Pelvo_Create("IPelvo", &code);
        ThrowIfPelvoFailure(code);
        if (!gPelvo)
            ThrowIfPelvoFailure(kPelvoUnknownError);
        return gPelvo;
    } catch (...) {
        ReleasePelvo();
        throw;
    }
}

void ReleasePelvo()
{
    if (gPelvo) {
        gPelvo->Shutdown(0);
        delete gPelvo;
    }
    gPelvo = nullptr;
}

int64_t GetMediaSize(const CCMediaByteReader& reader) { return reader.IsValid() ? reader.GetMedia()->GetSize() : 0; }

void ReadAIFFHeader(NSTrasko::CMedia& media, CFormat& format, CAppChunk& appChunk)
{
    IPelvo* pelvo = GetPelvo();
    CCMediaByteReader reader(&media);
    uint32_t code = kPelvoNoError;
    std::unique_ptr<IFrameReader, CFrameReaderDeleter> frames(
        pelvo->CreateFrameReader(&reader, media.GetSize(), &format, &appChunk, &code));
    ThrowIfPelvoFailure(code);
}

void ReadSoundFileInfo(NSTrasko::CMedia& media, CWaveSampleInfo& info)
{
    CFormat format{};
    CAppChunk appChunk{};
    ReadAIFFHeader(media, format, appChunk);
    info = NSSoundFileBindings::MakeSampleInfo(format, true);
}

void FreeAppChunk(CAppChunk& appChunk)
{
    if (appChunk.fData != 0)
        NSTempoMapUtils::FreeTempoMapBlock(appChunk.fData);
    appChunk.fData = 0;
    appChunk.fSize = 0;
    appChunk.fSignature = 0;
}

void MakeTempoMapAppChunk(const NSTempoMap::CTempoMap& map, int32_t value, CAppChunk& appChunk)
{
    uint32_t size = 0;
    const uint64_t block = NSTempoMapUtils::MakeTempoMapBlock(map, value, size);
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
