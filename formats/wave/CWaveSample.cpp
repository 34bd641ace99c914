/*
 * Moves audio between callers' buffers and interleaved 16-bit frames on a media, converting on the
 * way. Float and 24-bit calls on CNative16BitAccessor run through block templates, which call its
 * 16-bit methods, and those end in ReadInt16Frames or WriteInt16Frames, where the media is
 * touched. CWaveSample is itself an accessor but forwards each transfer to the one it owns, and it
 * also owns the media beneath. Frame positions and counts are in frames, not in single values or
 * bytes.
 */
#include "formats/wave/CWaveSample.h"

#include "framework/CMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace NSTrasko {

namespace {

// The one-channel block is a 2048-byte stack array; the whole-frame block lives on the heap
// because its size depends on the channel count.
constexpr uint32_t kChannelBlockFrames = 1024;
constexpr uint32_t kFrameBlockFrames = 512;

// The result runs from -1.0 for -32768 to just under 1.0 for 32767, and each 16-bit value has its
// own exact float.
float Int16ToFloat(int16_t v) { return float(v) * (1.0f / 32768.0f); }

// Truncated toward zero and kept to 16 bits, so that 1.0 cannot wrap to -32768.
int16_t FloatToInt16(float x)
{
    const float scaled = x * 32768.0f;
    // Only NaN differs from itself. It must be caught before the cast, since clamp would let it
    // through and converting NaN to an integer is undefined.
    if (!(scaled == scaled))
        return 0;
    // 1.0 scales to 32768 and is stored as 32767, -1.0 gives exactly -32768, and infinities end at
    // the nearer limit.
    return int16_t(std::clamp(std::trunc(scaled), -32768.0f, 32767.0f));
}

// Multiplying keeps negative values well defined, where a left shift of them is not in older C++
// standards; -32768 becomes -8388608.
int32_t Int16ToInt24(int16_t v) { return int32_t(v) * 256; }

// The shift rounds down rather than toward zero: 255 gives 0 but -1 gives -1. Values made by
// Int16ToInt24 come back unchanged.
int16_t Int24ToInt16(int32_t v) { return int16_t(v >> 8); }

// Splits the request into blocks so that the temporary buffer stays small whatever the count: 2500
// frames go as 1024, 1024 and 452. A count of zero makes no call at all.
template <typename T, typename Convert>
void ReadChannelBlocks(CABCAudioAccessor& accessor, uint32_t first, uint32_t count, T* out, uint32_t channel,
                       Convert convert)
{
    int16_t block[kChannelBlockFrames];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(count - done, kChannelBlockFrames);
        accessor.ReadInt16Channel(first + done, n, block, channel);
        for (uint32_t i = 0; i < n; ++i)
            out[done + i] = convert(block[i]);
        done += n;
    }
}

// Converts each block first and then hands it to WriteInt16Channel, which on stereo data does its
// own read and write back so that the other channel survives.
template <typename T, typename Convert>
void WriteChannelBlocks(CABCAudioAccessor& accessor, uint32_t first, uint32_t count, const T* in, uint32_t channel,
                        Convert convert)
{
    int16_t block[kChannelBlockFrames];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(count - done, kChannelBlockFrames);
        for (uint32_t i = 0; i < n; ++i)
            block[i] = convert(in[done + i]);
        accessor.WriteInt16Channel(first + done, n, block, channel);
        done += n;
    }
}

// Whole frames: every channel of each frame, interleaved.
template <typename T, typename Convert>
void ReadFrameBlocks(CABCAudioAccessor& accessor, uint32_t first, uint32_t count, T* out, Convert convert)
{
    const size_t channels = accessor.GetChannelCount();
    // Sized for the largest block this call will use, so a short request allocates only what it
    // needs; n never exceeds that size in the loop below.
    std::vector<int16_t> block(size_t(std::min(count, kFrameBlockFrames)) * channels);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(count - done, kFrameBlockFrames);
        accessor.ReadInt16Frames(first + done, n, block.data());
        for (size_t i = 0; i < n * channels; ++i)
            out[done * channels + i] = convert(block[i]);
        done += n;
    }
}

// The mirror of ReadFrameBlocks. Because whole frames are replaced, nothing has to be read from
// the media first.
template <typename T, typename Convert>
void WriteFrameBlocks(CABCAudioAccessor& accessor, uint32_t first, uint32_t count, const T* in, Convert convert)
{
    const size_t channels = accessor.GetChannelCount();
    std::vector<int16_t> block(size_t(std::min(count, kFrameBlockFrames)) * channels);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(count - done, kFrameBlockFrames);
        for (size_t i = 0; i < n * channels; ++i)
            block[i] = convert(in[done * channels + i]);
        accessor.WriteInt16Frames(first + done, n, block.data());
        done += n;
    }
}

} // namespace

// Keeps the media pointer without owning it; whoever creates the accessor must keep the media
// alive as long as it is used.
CABCAudioAccessor::CABCAudioAccessor(CMedia* media, uint32_t frameCount, uint16_t channelCount)
    : fMedia(media), fFrameCount(frameCount), fChannelCount(channelCount)
{}

CNative16BitAccessor::CNative16BitAccessor(CMedia* media, uint32_t bytesPerFrame, uint16_t channelCount,
                                           uint32_t frameCount)
    : CABCAudioAccessor(media, frameCount, channelCount), fBytesPerFrame(bytesPerFrame)
{}

void CNative16BitAccessor::ReadFloatChannel(uint32_t first, uint32_t count, float* out, uint32_t channel)
{
    ReadChannelBlocks(*this, first, count, out, channel, Int16ToFloat);
}

void CNative16BitAccessor::WriteFloatChannel(uint32_t first, uint32_t count, const float* in, uint32_t channel)
{
    WriteChannelBlocks(*this, first, count, in, channel, FloatToInt16);
}

void CNative16BitAccessor::ReadFloatFrames(uint32_t first, uint32_t count, float* out)
{
    ReadFrameBlocks(*this, first, count, out, Int16ToFloat);
}

void CNative16BitAccessor::WriteFloatFrames(uint32_t first, uint32_t count, const float* in)
{
    WriteFrameBlocks(*this, first, count, in, FloatToInt16);
}

void CNative16BitAccessor::ReadInt24Channel(uint32_t first, uint32_t count, int32_t* out, uint32_t channel)
{
    ReadChannelBlocks(*this, first, count, out, channel, Int16ToInt24);
}

void CNative16BitAccessor::WriteInt24Channel(uint32_t first, uint32_t count, const int32_t* in, uint32_t channel)
{
    WriteChannelBlocks(*this, first, count, in, channel, Int24ToInt16);
}

void CNative16BitAccessor::ReadInt24Frames(uint32_t first, uint32_t count, int32_t* out)
{
    ReadFrameBlocks(*this, first, count, out, Int16ToInt24);
}

void CNative16BitAccessor::WriteInt24Frames(uint32_t first, uint32_t count, const int32_t* in)
{
    WriteFrameBlocks(*this, first, count, in, Int24ToInt16);
}

void CNative16BitAccessor::ReadInt16Frames(uint32_t first, uint32_t count, int16_t* out)
{
    // Widening before the multiplication keeps large positions exact: frame 1,500,000,000 at 4
    // bytes per frame starts at byte 6,000,000,000, beyond 32 bits.
    GetMedia()->ReadAt(int64_t(first) * fBytesPerFrame, int64_t(count) * fBytesPerFrame, out);
}

void CNative16BitAccessor::WriteInt16Frames(uint32_t first, uint32_t count, const int16_t* in)
{
    GetMedia()->WriteAt(int64_t(first) * fBytesPerFrame, int64_t(count) * fBytesPerFrame, in);
}

void CNative16BitAccessor::ReadInt16Channel(uint32_t first, uint32_t count, int16_t* out, uint32_t channel)
{
    const uint32_t channels = GetChannelCount();
    // Mono frames are already one channel, so they go straight to the caller's buffer and the
    // selector is not looked at.
    if (channels < 2) {
        ReadInt16Frames(first, count, out);
        return;
    }
    // Just the value kLeftChannel picks offset 0. An index such as 0 is not a selector and would
    // pick the second channel.
    const uint32_t offset = channel == kLeftChannel ? 0 : 1;
    std::vector<int16_t> block(size_t(std::min(count, kFrameBlockFrames)) * channels);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(count - done, kFrameBlockFrames);
        ReadInt16Frames(first + done, n, block.data());
        // Steps one whole frame at a time; in stereo with offset 1 the values taken are block[1],
        // block[3], block[5] and so on.
        for (uint32_t i = 0; i < n; ++i)
            out[done + i] = block[size_t(i) * channels + offset];
        done += n;
    }
}

void CNative16BitAccessor::WriteInt16Channel(uint32_t first, uint32_t count, const int16_t* in, uint32_t channel)
{
    const uint32_t channels = GetChannelCount();
    // With a single channel there is no neighbour to preserve, so the read before the write can be
    // skipped.
    if (channels < 2) {
        WriteInt16Frames(first, count, in);
        return;
    }
    // Read, replace one channel, write back: the other channel keeps its values.
    const uint32_t offset = channel == kLeftChannel ? 0 : 1;
    std::vector<int16_t> block(size_t(std::min(count, kFrameBlockFrames)) * channels);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(count - done, kFrameBlockFrames);
        // Fills the block with the present frames; without this the other channel would be written
        // back as the zeros of a new vector.
        ReadInt16Frames(first + done, n, block.data());
        for (uint32_t i = 0; i < n; ++i)
            block[size_t(i) * channels + offset] = in[done + i];
        WriteInt16Frames(first + done, n, block.data());
        done += n;
    }
}

CABCAudioAccessor* CreateNative16BitAccessor(CMedia* media, uint32_t sampleSize, uint16_t channelCount,
                                             uint32_t frameCount)
{
    // Callers must test for null before use. A returned accessor belongs to the caller, while the
    // media stays with its owner.
    if (sampleSize != 16)
        return nullptr;
    return new CNative16BitAccessor(media, uint32_t(channelCount) * 2, channelCount, frameCount);
}

namespace {

// Gives the caller an owned buffer sized for all frames: 2 channels of 44100 frames take 176400
// bytes. The smart pointer frees the media if reserving throws, and the 64-bit cast comes first so
// the product does not wrap at 32 bits.
CMedia* NewSampleMemory(const TWaveFormatBlock& format)
{
    auto media = std::make_unique<COwnedMemoryMedia>();
    media->ReserveForWrite(int64_t(format.fChannels) * format.fFrameCount * 2);
    return media.release();
}

} // namespace

// The base is initialised before the members, so GetMedia() already returns the new memory when
// fOwnedMedia copies the pointer.
CWaveSample::CWaveSample(const TWaveFormatBlock& format)
    : CABCAudioAccessor(NewSampleMemory(format), format.fFrameCount, format.fChannels), fSampleRate(format.fSampleRate),
      fFormat(format.fFormat), fAccessor(nullptr), fOwnedMedia(GetMedia())
{
    // A constructor that throws never reaches its destructor, so the memory has to be released by
    // hand here.
    try {
        fAccessor =
            new CNative16BitAccessor(fOwnedMedia, uint32_t(format.fChannels) * 2, format.fChannels, format.fFrameCount);
    } catch (...) {
        delete fOwnedMedia;
        throw;
    }
}

// The counts reported by this object come from format while transfers go through accessor, so both
// must describe the same layout. The two pointers are deleted separately, so the accessor must not
// delete the media itself.
CWaveSample::CWaveSample(const TWaveFormatBlock& format, CMedia* media, CABCAudioAccessor* accessor)
    : CABCAudioAccessor(media, format.fFrameCount, format.fChannels), fSampleRate(format.fSampleRate),
      fFormat(format.fFormat), fAccessor(accessor), fOwnedMedia(media)
{}

CWaveSample::~CWaveSample()
{
    // The accessor goes first because it may still refer to the media.
    delete fAccessor;
    delete fOwnedMedia;
}

// This and the transfers below hand their arguments on unchanged; conversion, blocking and channel
// choice are left to the accessor.
void CWaveSample::ReadFloatChannel(uint32_t first, uint32_t count, float* out, uint32_t channel)
{
    fAccessor->ReadFloatChannel(first, count, out, channel);
}

void CWaveSample::WriteFloatChannel(uint32_t first, uint32_t count, const float* in, uint32_t channel)
{
    fAccessor->WriteFloatChannel(first, count, in, channel);
}

void CWaveSample::ReadFloatFrames(uint32_t first, uint32_t count, float* out)
{
    fAccessor->ReadFloatFrames(first, count, out);
}

void CWaveSample::WriteFloatFrames(uint32_t first, uint32_t count, const float* in)
{
    fAccessor->WriteFloatFrames(first, count, in);
}

void CWaveSample::ReadInt24Channel(uint32_t first, uint32_t count, int32_t* out, uint32_t channel)
{
    fAccessor->ReadInt24Channel(first, count, out, channel);
}

void CWaveSample::WriteInt24Channel(uint32_t first, uint32_t count, const int32_t* in, uint32_t channel)
{
    fAccessor->WriteInt24Channel(first, count, in, channel);
}

void CWaveSample::ReadInt24Frames(uint32_t first, uint32_t count, int32_t* out)
{
    fAccessor->ReadInt24Frames(first, count, out);
}

void CWaveSample::WriteInt24Frames(uint32_t first, uint32_t count, const int32_t* in)
{
    fAccessor->WriteInt24Frames(first, count, in);
}

void CWaveSample::ReadInt16Channel(uint32_t first, uint32_t count, int16_t* out, uint32_t channel)
{
    fAccessor->ReadInt16Channel(first, count, out, channel);
}

void CWaveSample::WriteInt16Channel(uint32_t first, uint32_t count, const int16_t* in, uint32_t channel)
{
    fAccessor->WriteInt16Channel(first, count, in, channel);
}

void CWaveSample::ReadInt16Frames(uint32_t first, uint32_t count, int16_t* out)
{
    fAccessor->ReadInt16Frames(first, count, out);
}

void CWaveSample::WriteInt16Frames(uint32_t first, uint32_t count, const int16_t* in)
{
    fAccessor->WriteInt16Frames(first, count, in);
}

int16_t* CWaveSample::GetSampleData() const
{
    // The cast yields null for any other kind of media, which is how callers learn that there is
    // no direct buffer.
    auto* memory = dynamic_cast<COwnedMemoryMedia*>(fOwnedMedia);
    return memory ? reinterpret_cast<int16_t*>(memory->GetBuffer()) : nullptr;
}

// Compares the descriptions first and then the content as floats, block by block, stopping at the
// first difference. Going through floats lets samples with different accessors be compared, and
// 16-bit values lose nothing by it.
bool CWaveSample::IsEqual(CWaveSample& a, CWaveSample& b)
{
    if (a.GetChannelCount() != b.GetChannelCount() || a.GetFrameCount() != b.GetFrameCount() ||
        a.GetSampleRate() != b.GetSampleRate() || a.GetFormat() != b.GetFormat())
        return false;
    const uint32_t frames = a.GetFrameCount();
    const bool stereo = a.GetChannelCount() == 2;
    // A value that is not a number compares unequal, as == already does.
    auto same = [](const float* x, const float* y, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (!(x[i] == y[i]))
                return false;
        return true;
    };
    if (stereo) {
        float x[512], y[512];
        for (uint32_t done = 0; done < frames;) {
            // 256 stereo frames make 512 floats, exactly filling x and y.
            const uint32_t n = std::min(frames - done, 256u);
            a.ReadFloatFrames(done, n, x);
            b.ReadFloatFrames(done, n, y);
            if (!same(x, y, size_t(n) * 2))
                return false;
            done += n;
        }
        return true;
    }
    float x[512], y[512];
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(frames - done, 512u);
        a.ReadFloatChannel(done, n, x, kLeftChannel);
        b.ReadFloatChannel(done, n, y, kLeftChannel);
        if (!same(x, y, n))
            return false;
        done += n;
    }
    return true;
}

void SwapBytes16(uint16_t* values, uint32_t count)
{
    // The shifts work on promoted integers and the cast drops the bits above 16, so 0x1234 becomes
    // 0x3412.
    for (uint32_t i = 0; i < count; ++i)
        values[i] = uint16_t((values[i] >> 8) | (values[i] << 8));
}

} // namespace NSTrasko
