// Opens arbitrary bytes as a WAVE file through the program's binding, reads its frames (as
// floats and, where the file allows, as integers) and its tempo map, writes what it read as a new file and reads that back: every step must answer a
// code or throw the binding's exception, and a written file must read back as it was written.
#include "bindings/vindel/VindelBinding.h"

#include "framework/CMemoryMedia.h"

#include "fuzz/FuzzStartUp.h"
#include "base/SampleRounding.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

using namespace NSVindel;

namespace {

// Frames read per call, and the most a run reads: a header may claim far more than it holds.
constexpr uint32_t kBlockFrames = 4096;
constexpr uint64_t kMaxSamples = uint64_t(1) << 22;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool IsLibraryCode(uint32_t code)
{
    return (code >= kVindelNoError && code <= kVindelUnknownError) || code >= kVindelFirstApplicationCode;
}

struct TRead
{
    CFormat fFormat{};
    CAppChunkInfo fApp{};
    std::vector<float> fFrames;
};

bool Read(NSTrasko::CMedia& media, TRead& read)
{
    NSVindelUtils::CCMediaByteReader bridge(&media);
    uint32_t code = 0;
    std::unique_ptr<IFrameReader> reader(NSVindelUtils::GetVindel()->CreateFrameReader(
        &bridge, NSVindelUtils::GetMediaSize(bridge), &read.fFormat, &read.fApp, &code));
    Check(IsLibraryCode(code));
    Check((code == kVindelNoError) == (reader != nullptr));
    if (!reader)
        return false;
    const CFormat& format = read.fFormat;
    Check(format.fChannels >= 1 && format.fSampleRate >= 1);
    Check(format.fLoopKind == kLoopKindNone || format.fLoopEnd <= format.fFrameCount);
    const uint64_t samples = uint64_t(format.fFrameCount) * format.fChannels;
    if (samples > kMaxSamples)
        return false;
    read.fFrames.resize(size_t(samples));
    for (uint32_t first = 0; first < format.fFrameCount; first += kBlockFrames) {
        const uint32_t count = std::min(kBlockFrames, format.fFrameCount - first);
        Check(reader->ReadFrames(first, read.fFrames.data() + size_t(first) * format.fChannels, count) ==
              kVindelNoError);
    }
    Check(reader->ReadFrames(format.fFrameCount, read.fFrames.data(), 1) == kVindelInvalidArgument);

    // The integer reads, where the library gives them, hold the same values as the floats.
    std::vector<int16_t> as16(read.fFrames.size());
    std::vector<int32_t> as24(read.fFrames.size());
    const uint32_t code16 = reader->ReadFramesInt16(0, as16.data(), format.fFrameCount);
    const uint32_t code24 = reader->ReadFramesInt24(0, as24.data(), format.fFrameCount);
    Check(code16 == kVindelNoError || code16 == kVindelUnsupportedFormat);
    Check(code24 == kVindelNoError || code24 == kVindelUnsupportedFormat);
    Check(code16 != kVindelNoError || code24 == kVindelNoError);
    for (size_t i = 0; i < read.fFrames.size(); ++i) {
        Check(code16 != kVindelNoError || float(as16[i]) * 256.0f == read.fFrames[i]);
        Check(code24 != kVindelNoError || float(as24[i]) == read.fFrames[i]);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{

    NSTrasko::CMemoryMedia source(int64_t(size), data);
    TRead first;
    if (!Read(source, first))
        return 0;
    try {
        // Whatever the tempo chunk holds, reading it throws or gives a map.
        NSVindelUtils::ReadTempoMapChunk(source, first.fFormat.fSampleRate, first.fApp);
    } catch (const std::exception&) {}

    NSTrasko::CMemoryMedia copy(0);
    {
        NSVindelUtils::CCMediaByteWriter bridge(&copy);
        const CAppChunk app{first.fApp.fSize ? uint64_t(reinterpret_cast<uintptr_t>(data + first.fApp.fPosition)) : 0,
                            first.fApp.fSize};
        uint32_t code = 0;
        std::unique_ptr<IFrameWriter> writer(
            NSVindelUtils::GetVindel()->CreateFrameWriter(&bridge, &first.fFormat, &app, &code));
        Check(code == kVindelNoError);
        Check(writer->WriteFrames(first.fFormat.fFrameCount, first.fFrames.data()) == kVindelNoError);
        Check(writer->Finish() == kVindelNoError);
    }
    TRead second;
    Check(Read(copy, second));
    const CFormat& a = first.fFormat;
    const CFormat& b = second.fFormat;
    Check(a.fChannels == b.fChannels && a.fFormatCode == b.fFormatCode && a.fSampleRate == b.fSampleRate &&
          a.fFrameCount == b.fFrameCount && a.fLoopKind == b.fLoopKind && a.fLoopStart == b.fLoopStart &&
          a.fLoopEnd == b.fLoopEnd && a.fLoopDirection == b.fLoopDirection && a.fHasInstrument == b.fHasInstrument);
    Check(!a.fHasInstrument || (a.fBaseNote == b.fBaseNote && a.fDetune == b.fDetune && a.fLowNote == b.fLowNote &&
                                a.fHighNote == b.fHighNote));
    Check(second.fApp.fSize == first.fApp.fSize);
    // Depths of 20 and 22 bits clear low bits the source may have set; the others keep every
    // value as rounded on the 24-bit scale.
    if (a.fFormatCode != kFormat20Bit && a.fFormatCode != kFormat22Bit) {
        for (size_t i = 0; i < first.fFrames.size(); ++i)
            Check(second.fFrames[i] == float(NSCorvel::FloatToSample24(first.fFrames[i])));
    }
    return 0;
}
