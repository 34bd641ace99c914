// Reads arbitrary bytes as a VEK2 file (every chunk class by id, the slice list, and the
// sample data decoded into a wave sample), and as the body of each chunk class. Failures
// must be exceptions; nothing may crash, hang or allocate more than the input justifies.
#include "formats/vek2/CVEK2CompressorDeviceChunk.h"
#include "formats/vek2/CVEK2CreatorInfoChunk.h"
#include "formats/vek2/CVEK2DecompressCallback.h"
#include "formats/vek2/CVEK2EqualizerDeviceChunk.h"
#include "formats/vek2/CVEK2GeneralInfoChunk.h"
#include "formats/vek2/CVEK2HeadChunk.h"
#include "formats/vek2/CVEK2SampleDataChunk.h"
#include "formats/vek2/CVEK2SampleInfoChunk.h"
#include "formats/vek2/CVEK2SliceChunk.h"
#include "formats/vek2/CVEK2TavorinExtraInfoChunk.h"
#include "formats/vek2/CVEK2TavorinInfoChunk.h"
#include "formats/vek2/CVEK2TransientShaperDeviceChunk.h"
#include "formats/vek2/VEK2ChunkIDs.h"

#include "fuzz/FuzzStartUp.h"
#include "engine/CABCWaveSample.h"
#include "framework/CIFFFileReader.h"
#include "framework/CMemoryMedia.h"
#include "framework/IFFChunkIDs.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Catches std::exception alone, so one refused part does not keep the parts after it from being
// read; an exception of another type goes on to the caller.
template <class F>
void Guarded(F&& function)
{
    try {
        function();
    } catch (const std::exception&) {}
}

// Returns with the reader at the level it had on entry, whether the constructor read the body or
// threw, so calls can follow one another on the same reader. A chunk for which EnterChunk returns
// false is passed over.
template <class TChunk>
void ReadChunk(NSTrasko::CIFFFileReader& reader, uint32_t id)
{
    Guarded([&] {
        if (!reader.EnterChunk(id))
            return;
        try {
            TChunk chunk(*reader.GetChunkMedia());
        } catch (...) {
            // Without this the next ReadChunk would look for its id inside the refused chunk and
            // not beside it.
            reader.LeaveChunk();
            throw;
        }
        reader.LeaveChunk();
    });
}

void ReadFile(NSTrasko::CMedia& media)
{
    NSTrasko::CIFFFileReader reader(media, NSTrasko::kIFFByteOrder_BigEndian);
    reader.RequireCat(kVEK2CatIFFType);
    ReadChunk<CVEK2HeadChunk>(reader, kVEK2HeadChunkID);
    ReadChunk<CVEK2CreatorInfoChunk>(reader, kVEK2CreatorInfoChunkID);
    ReadChunk<CVEK2GeneralInfoChunk>(reader, kVEK2GeneralInfoChunkID);
    ReadChunk<CVEK2TavorinInfoChunk>(reader, kVEK2TavorinInfoChunkID);
    ReadChunk<CVEK2TavorinExtraInfoChunk>(reader, kVEK2TavorinExtraInfoChunkID);
    Guarded([&] {
        if (!reader.EnterCat(kVEK2DeviceCatIFFType))
            return;
        ReadChunk<CVEK2TransientShaperDeviceChunk>(reader, kVEK2TransientShaperChunkID);
        ReadChunk<CVEK2EqualizerDeviceChunk>(reader, kVEK2EqualizerChunkID);
        ReadChunk<CVEK2CompressorDeviceChunk>(reader, kVEK2CompressorChunkID);
        // Reached even after a device chunk was refused, since each ReadChunk keeps its
        // std::exception to itself.
        reader.LeaveChunk();
    });
    Guarded([&] {
        if (!reader.EnterCat(kVEK2SliceCatIFFType))
            return;
        const size_t level = reader.GetLevelCount();
        if (reader.EnterFirstChunk()) {
            do {
                // Each slice has its own guard, so a bad slice body does not end the walk over its
                // siblings.
                Guarded([&] { CVEK2SliceChunk slice(*reader.GetChunkMedia()); });
            } while (reader.EnterNextChunk());
        }
        // The cat is left only if the walk ended at the level noted on entering it; from another
        // level LeaveChunk would leave something else.
        if (reader.GetLevelCount() == level)
            reader.LeaveChunk();
    });

    // Stays null when the chunk is absent or refused. The sample data is then not read, because
    // its channels, frame count, rate and bit depth come from here.
    std::unique_ptr<CVEK2SampleInfoChunk> info;
    Guarded([&] {
        if (!reader.EnterChunk(kVEK2SampleInfoChunkID))
            return;
        try {
            info = std::make_unique<CVEK2SampleInfoChunk>(*reader.GetChunkMedia());
        } catch (...) {
            reader.LeaveChunk();
            throw;
        }
        reader.LeaveChunk();
    });
    if (!info || !reader.EnterChunk(kVEK2SampleDataChunkID))
        return;
    NSTrasko::CMedia& data = *reader.GetChunkMedia();
    // The frame count is a number from the file and sets the size of the sample created next, so
    // it is held against the size of the data chunk first.
    CVEK2SampleDataChunk::CheckFrameCount(info->GetChannels(), info->GetFrameCount(), data.GetSize());
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(info->GetSampleRate(), int32_t(info->GetFrameCount()),
                                                                  info->GetChannels() == 2, info->GetBitDepth()));
    CVEK2DecompressCallback callback;
    CVEK2SampleDataChunk chunk(data, *sample, callback);
}

// Gives the class the whole input as its body, so its fields are reached without a valid file
// around them. A new medium each time keeps one class's read position from the next.
template <class TChunk>
void ReadBody(const std::vector<uint8_t>& bytes)
{
    Guarded([&] {
        NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        TChunk chunk(media);
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    Guarded([&] { ReadFile(media); });

    // CVEK2SampleDataChunk is absent, as its constructor also wants a sample and a callback; it is
    // reached through ReadFile alone.
    ReadBody<CVEK2HeadChunk>(bytes);
    ReadBody<CVEK2CreatorInfoChunk>(bytes);
    ReadBody<CVEK2GeneralInfoChunk>(bytes);
    ReadBody<CVEK2TavorinInfoChunk>(bytes);
    ReadBody<CVEK2TavorinExtraInfoChunk>(bytes);
    ReadBody<CVEK2TransientShaperDeviceChunk>(bytes);
    ReadBody<CVEK2EqualizerDeviceChunk>(bytes);
    ReadBody<CVEK2CompressorDeviceChunk>(bytes);
    ReadBody<CVEK2SliceChunk>(bytes);
    ReadBody<CVEK2SampleInfoChunk>(bytes);
    return 0;
}
