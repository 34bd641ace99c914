// Opens arbitrary bytes as an AIFF file, reads its frames, writes what it read as a new file
// and reads that back: every step must answer a code, and a written file must read back the same.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "libs/pelvo/PelvoImpl.h"

using namespace NSPelvo;

namespace {

class CSource : public IByteReader
{
public:
    CSource(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override
    {
        // Negative values are refused before the casts; two non-negative 64-bit numbers cannot
        // overflow an unsigned sum, so the comparison with fSize holds.
        if (position < 0 || count < 0 || uint64_t(position) + uint64_t(count) > fSize)
            return kPelvoReadError;
        // A count of 0 may come with a null pointer, which memcpy must not be given.
        if (count)
            std::memcpy(buffer, fData + position, size_t(count));
        return kPelvoNoError;
    }

private:
    const uint8_t* fData;
    size_t fSize;
};

// Keeps the written file in memory. It grows to the furthest byte written, and a write inside it
// replaces bytes without shortening it, so a writer can return to earlier positions.
class CSink : public IByteWriter
{
public:
    uint32_t WriteAt(int64_t position, int64_t count, const void* data) override
    {
        if (position < 0 || count < 0 || position + count > (int64_t(1) << 26))
            return kPelvoDiskFull;
        if (size_t(position + count) > fBytes.size())
            fBytes.resize(size_t(position + count));
        if (count)
            std::memcpy(fBytes.data() + position, data, size_t(count));
        return kPelvoNoError;
    }
    uint32_t GetSize(int64_t* size) override
    {
        *size = int64_t(fBytes.size());
        return kPelvoNoError;
    }
    std::vector<uint8_t> fBytes;
};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Counts on the library's codes forming one unbroken range.
bool IsLibraryCode(uint32_t code) { return code >= kPelvoNoError && code <= kPelvoUnknownError; }

// Frames read from one input at most, so that memory stays small.
constexpr uint64_t kMaxSamples = 1 << 18;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<IPelvo> pelvo(NSPelvoInternal::CreatePelvo("IPelvo", nullptr));
    CSource source(data, size);
    CFormat format;
    CAppChunk app;
    uint32_t code = 0;
    std::unique_ptr<IFrameReader> reader(pelvo->CreateFrameReader(&source, int64_t(size), &format, &app, &code));
    Check(IsLibraryCode(code));
    if (!reader)
        return 0;

    // A reader was handed out, so its format must hold together. At least one channel also matters
    // here, as the frame limit below divides by fChannels.
    Check(format.fChannels >= 1 && format.fChannels <= 32767 && format.fSampleRate != 0);
    Check(app.fSize == 0 || app.fData + app.fSize <= size);
    if (format.fLoopKind != kLoopKindNone)
        Check(format.fLoopStart < format.fLoopEnd && format.fLoopEnd <= format.fFrameCount);

    // Multiplied in 64 bits, as the product may not fit in 32. The limit keeps whole frames:
    // 200000 stereo frames are 400000 samples, over 262144, so 131072 frames are read. Even 32767
    // channels leave 8 frames.
    const uint64_t samples = uint64_t(format.fFrameCount) * format.fChannels;
    const uint32_t frames = samples <= kMaxSamples ? format.fFrameCount : uint32_t(kMaxSamples / format.fChannels);
    std::vector<float> buffer(size_t(frames) * format.fChannels);
    code = reader->ReadFrames(0, buffer.data(), frames);
    Check(IsLibraryCode(code));
    if (format.fFrameCount > 0) {
        // The last frame is read over the first one in buffer. The buffer is written below in that
        // state, and the final comparison is made against the same buffer.
        float* last = buffer.empty() ? nullptr : buffer.data();
        if (last)
            Check(IsLibraryCode(reader->ReadFrames(format.fFrameCount - 1, last, 1)));
    }
    // fFrameCount goes into the new file's format, so the round trip needs every frame read
    // without an error.
    if (code != kPelvoNoError || frames != format.fFrameCount)
        return 0;

    // Write what was read and read it back.
    CSink sink;
    // fData is an offset into the file when read but a memory address when written.
    const CAppChunk appOut = {app.fSignature, uint64_t(uintptr_t(data + app.fData)), app.fSize};
    const bool hasApp = app.fData != 0;
    std::unique_ptr<IFrameWriter> writer(pelvo->CreateFrameWriter(&sink, &format, hasApp ? &appOut : nullptr, &code));
    Check(IsLibraryCode(code));
    if (!writer)
        return 0;
    Check(writer->WriteFrames(frames, buffer.data()) == kPelvoNoError);
    Check(writer->Finish() == kPelvoNoError);
    writer.reset();

    // Taken only after Finish, when the sink no longer grows: a resize could move fBytes and leave
    // the pointer dangling.
    CSource written(sink.fBytes.data(), sink.fBytes.size());
    CFormat again;
    CAppChunk appAgain;
    std::unique_ptr<IFrameReader> back(
        pelvo->CreateFrameReader(&written, int64_t(sink.fBytes.size()), &again, &appAgain, &code));
    Check(back && code == kPelvoNoError);
    Check(again.fChannels == format.fChannels && again.fSampleRate == format.fSampleRate &&
          again.fFrameCount == format.fFrameCount && again.fLoopKind == format.fLoopKind);
    // Without a loop the points are not stored.
    if (format.fLoopKind != kLoopKindNone)
        Check(again.fLoopStart == format.fLoopStart && again.fLoopEnd == format.fLoopEnd);
    Check(appAgain.fSignature == app.fSignature && appAgain.fSize == app.fSize);
    // The two offsets belong to different files and may differ; the bytes are what must match.
    if (hasApp)
        Check(app.fSize == 0 || std::memcmp(sink.fBytes.data() + appAgain.fData, data + app.fData, app.fSize) == 0);
    std::vector<float> reread(buffer.size());
    Check(back->ReadFrames(0, reread.data(), frames) == kPelvoNoError);
    // 20- and 22-bit files may hold low bits that the writer clears.
    if (format.fFormatCode == kFormat8Bit || format.fFormatCode == kFormat16Bit || format.fFormatCode == kFormat24Bit)
        Check(reread == buffer);
    return 0;
}
