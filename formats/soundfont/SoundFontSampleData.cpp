/*
 * Finds the sample chunk by going down through form, list and chunk, and returns its points as
 * 16-bit values or as wave samples. OpenSoundFontSampleData makes the window that the other
 * readers work through; sample headers give point positions from that window's start, which are
 * doubled to get bytes. Files and headers that break the format end in the exception raised by
 * Require.
 */
#include "formats/soundfont/SoundFontSampleData.h"

#include "formats/soundfont/SoundFontBankFiles.h"
#include "framework/CIFFReader2.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/CPartialMedia.h"

namespace NSTrasko {

namespace {

constexpr uint32_t kLeftChannel = 99;
constexpr uint32_t kRightChannel = 100;

void Require(bool condition)
{
    if (!condition)
        ThrowSoundFontFormatViolation();
}

uint32_t PointCount(const TSoundFontSampleHeader& header)
{
    // Without this the unsigned difference would wrap: start 5 and end 3 would give 4294967294
    // points.
    Require(header.fStart <= header.fEnd);
    return header.fEnd - header.fStart;
}

std::vector<int16_t> ReadPoints(CMedia& sampleData, const TSoundFontSampleHeader& header)
{
    std::vector<int16_t> points;
    ReadSoundFontSamplePoints(points, sampleData, header);
    // Callers pass these points on with the header's frame count, so a shorter vector would be
    // read past its end.
    Require(points.size() == PointCount(header));
    return points;
}

} // namespace

std::unique_ptr<CMedia> OpenSoundFontSampleData(CMedia& media)
{
    CRIFFReader2 file(media);
    CIFFChunkInfo form;
    Require(file.FindForm(kSoundFontFormType, form));
    CRIFFReader2 bank(file, form);
    CIFFChunkInfo list;
    Require(bank.FindList(kSoundFontSampleDataListType, list));
    CRIFFReader2 samples(bank, list);
    CIFFChunkInfo chunk;
    // A missing form or list is an error, but a missing chunk gives an empty medium, on which
    // ReadSoundFontSamplePoints accepts only headers from 0 to 0.
    if (!samples.FindChunk(kSoundFontSampleChunkID, chunk))
        return std::make_unique<COwnedMemoryMedia>();
    Require(chunk.GetContentSize() % 2 == 0);
    {
        // Carries the content's start up to the file's own media.
        std::unique_ptr<CPartialMedia> content(samples.CreateContentMedia(chunk));
        content->SetPosition(0);
        content->SyncParentPosition(true);
    }
    // Built on the caller's media, because the readers above are gone on return. Its start is the
    // position the synchronisation has just left there, so nothing may move the media in between.
    return std::make_unique<CPartialMedia>(static_cast<const CMedia&>(media), media.GetPosition(),
                                           chunk.GetContentSize());
}

std::vector<int16_t> ReadSoundFontSampleData(CMedia& media)
{
    const std::unique_ptr<CMedia> data = OpenSoundFontSampleData(media);
    const int64_t size = data->GetSize();
    if (size < 2)
        return {};
    std::vector<uint8_t> bytes(size_t(size & ~int64_t(1)));
    data->SeekAndRead(0, int64_t(bytes.size()), bytes.data());
    return DecodeSoundFontPoints(bytes.data(), bytes.size() / 2);
}

void ReadSoundFontSamplePoints(std::vector<int16_t>& points, CMedia& sampleData, const TSoundFontSampleHeader& header)
{
    // Header positions have 32 bits, so the point count is capped to match. The end is exclusive
    // and may equal the count: with 200 bytes, or 100 points, a header from 40 to 100 reads 120
    // bytes at offset 80, while an end of 101 is refused before anything is allocated.
    const int64_t available = sampleData.GetSize() / 2;
    const uint32_t n = available > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(available);
    Require(header.fStart <= n && header.fEnd <= n);
    const uint32_t count = PointCount(header);
    points.clear();
    if (count == 0)
        return;
    std::vector<uint8_t> bytes(size_t(count) * 2);
    sampleData.SeekAndRead(int64_t(header.fStart) * 2, int64_t(bytes.size()), bytes.data());
    points = DecodeSoundFontPoints(bytes.data(), count);
}

// The header's loop and key are not put into the returned sample, which gets only format and
// points. An empty header gives a sample without frames.
std::unique_ptr<CWaveSample> ExtractSoundFontSample(CMedia& media, const TSoundFontSampleHeader& header,
                                                    uint32_t formatCode)
{
    const uint32_t frames = PointCount(header);
    std::vector<int16_t> points;
    {
        const std::unique_ptr<CMedia> data = OpenSoundFontSampleData(media);
        points = ReadPoints(*data, header);
    }
    TWaveFormatBlock format{1, formatCode, header.fSampleRate, frames};
    auto sample = std::make_unique<CWaveSample>(format);
    if (frames > 0)
        sample->WriteInt16Channel(0, frames, points.data(), kLeftChannel);
    return sample;
}

std::unique_ptr<CWaveSample> ExtractSoundFontStereoSample(CMedia& media, const TSoundFontSampleHeader& left,
                                                          const TSoundFontSampleHeader& right, uint32_t formatCode)
{
    TWaveLoopBlock leftLoop, rightLoop;
    TWaveKeyBlock leftKey, rightKey;
    GetSampleLoopAndKey(left, leftLoop, leftKey);
    GetSampleLoopAndKey(right, rightLoop, rightKey);
    const uint32_t frames = PointCount(left);
    // One format block and one frame count serve both channels, so a pair that differs is refused
    // before the file is touched. Loop and key are only compared here, not stored in the sample.
    Require(left.fSampleRate == right.fSampleRate && leftLoop.fLoopKind == rightLoop.fLoopKind &&
            leftLoop.fLoopMode == rightLoop.fLoopMode && leftLoop.fLoopStart == rightLoop.fLoopStart &&
            leftLoop.fLoopEnd == rightLoop.fLoopEnd && left.fOriginalPitch == right.fOriginalPitch &&
            left.fPitchCorrection == right.fPitchCorrection && PointCount(right) == frames);
    std::vector<int16_t> leftPoints, rightPoints;
    {
        // One window serves both channels, as each read seeks to its own header's start.
        const std::unique_ptr<CMedia> data = OpenSoundFontSampleData(media);
        leftPoints = ReadPoints(*data, left);
        rightPoints = ReadPoints(*data, right);
    }
    TWaveFormatBlock format{2, formatCode, left.fSampleRate, frames};
    auto sample = std::make_unique<CWaveSample>(format);
    if (frames > 0) {
        sample->WriteInt16Channel(0, frames, leftPoints.data(), kLeftChannel);
        sample->WriteInt16Channel(0, frames, rightPoints.data(), kRightChannel);
    }
    return sample;
}

} // namespace NSTrasko
