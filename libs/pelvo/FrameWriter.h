// Writing plain AIFF files: markers, instrument and application chunk up front, the samples,
// then the COMM chunk once the frame count is known.
#pragma once

#include <cstdint>

#include "libs/pelvo/ByteStreamMedia.h"
#include "libs/pelvo/IFFChunks.h"
#include "libs/pelvo/Pelvo.h"
#include "libs/pelvo/PelvoImpl.h"

namespace NSPelvoInternal {

// Files never grow past what the reader accepts as a source.
constexpr int64_t kMaxFileSize = 2147483647;

class CFrameWriterImpl final : public NSPelvo::IFrameWriter, public CPelvoObject
{
public:
    CFrameWriterImpl(NSPelvo::IByteWriter* sink, const NSPelvo::CFormat& format);

    bool IsValid() const override;
    uint32_t WriteFrames(uint32_t count, const float* frames) override;
    uint32_t Finish() override;

    // Writes everything up to the first sample; throws on failure.
    void Open(const NSPelvo::CAppChunk* appChunk);

private:
    void Write(uint32_t count, const float* frames);
    void Close();

    CMyWriteMedia fMedia;
    NSTrasko::CIFFWriter fWriter;
    NSPelvo::CFormat fFormat; // its frame count counts the frames written
    uint16_t fBitsPerSample;
    NSTrasko::CMedia* fOpenMedia = nullptr;
    int64_t fSoundDataStart = 0;
};

CFrameWriterImpl* OpenFrameWriter(NSPelvo::IByteWriter* sink, const NSPelvo::CFormat& format,
                                  const NSPelvo::CAppChunk* appChunk);

} // namespace NSPelvoInternal
