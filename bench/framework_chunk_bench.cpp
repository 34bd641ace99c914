// Writing and reading a large chunk tree over memory: FORM > LIST x 64 >
// chunks. Chunk parsing should cost nothing next to copying the bytes.
#include "base/ProcessStartUp.h"
#include "framework/CIFFFileReader.h"
#include "framework/CIFFFileWriter.h"
#include "framework/CIFFReader2.h"
#include "framework/CIFFWriter2.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/FourCharCode.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace NSTrasko;

namespace {

// WriteTree builds the nested tree and ReadTree walks it, copying each payload into one reused
// buffer. The write benchmark builds a new tree in each iteration, while the read benchmark builds
// one before its loop and walks it repeatedly. The search benchmark uses a flat level instead and
// looks for its last chunk. Throughput is taken from the size of the whole media, not from the
// payload alone.
constexpr int kLists = 64;

// Each Open call needs its own CloseLevel, innermost first, and payload must hold at least
// chunkSize bytes. With 16384-byte chunks, 64 to a list, the payload comes to 64 * 64 * 16384 =
// 67108864 bytes.
void WriteTree(COwnedMemoryMedia& media, int64_t chunkSize, int chunksPerList, const std::vector<uint8_t>& payload)
{
    CIFFFileWriter writer(media, kIFFByteOrder_BigEndian);
    writer.OpenForm(MakeFourCharCode("Tree"));
    for (int list = 0; list < kLists; ++list) {
        writer.OpenList(MakeFourCharCode("Lst "));
        for (int chunk = 0; chunk < chunksPerList; ++chunk) {
            writer.OpenChunk(MakeFourCharCode("Data"));
            writer.GetMedia()->Write(chunkSize, payload.data());
            writer.CloseLevel();
        }
        writer.CloseLevel();
    }
    writer.CloseLevel();
}

// The buffer must be as large as the largest chunk, because ReadCurrentChunk is given a pointer
// and no size. The result is the sum of the content sizes, 0 for a form without chunks.
int64_t ReadTree(COwnedMemoryMedia& media, std::vector<uint8_t>& buffer)
{
    int64_t total = 0;
    CIFFFileReader reader(media, kIFFByteOrder_BigEndian);
    reader.RequireForm(MakeFourCharCode("Tree"));
    if (!reader.EnterFirstChunk())
        return 0;
    // The walk relies on a failed inner EnterNextChunk leaving the reader at the level of the
    // lists, where the outer call goes on to the next one.
    do {
        if (reader.EnterFirstChunk()) {
            do {
                const int64_t size = reader.GetCurrentContentSize();
                reader.ReadCurrentChunk(buffer.data());
                total += size;
            } while (reader.EnterNextChunk());
        }
    } while (reader.EnterNextChunk());
    return total;
}

// (chunk size, chunks per list): 64 MB in 16 KB chunks, 16 MB in 64-byte chunks.
void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->Args({16384, 64})->Args({64, 4096})->Unit(benchmark::kMillisecond);
}

void BM_WriteChunkTree(benchmark::State& state)
{
    const int64_t chunkSize = state.range(0);
    const int chunks = int(state.range(1));
    const std::vector<uint8_t> payload(static_cast<size_t>(chunkSize), 0x5A);
    for (auto _ : state) {
        COwnedMemoryMedia media;
        WriteTree(media, chunkSize, chunks, payload);
        benchmark::DoNotOptimize(media.GetBuffer());
        // SetBytesProcessed replaces the value, so the earlier total is added in by hand.
        state.SetBytesProcessed(state.bytes_processed() + media.GetSize());
    }
}
BENCHMARK(BM_WriteChunkTree)->Apply(Sizes);

void BM_ReadChunkTree(benchmark::State& state)
{
    const int64_t chunkSize = state.range(0);
    const int chunks = int(state.range(1));
    const std::vector<uint8_t> payload(static_cast<size_t>(chunkSize), 0x5A);
    COwnedMemoryMedia media;
    WriteTree(media, chunkSize, chunks, payload);
    std::vector<uint8_t> buffer(static_cast<size_t>(chunkSize));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadTree(media, buffer));
        state.SetBytesProcessed(state.bytes_processed() + media.GetSize());
    }
}
BENCHMARK(BM_ReadChunkTree)->Apply(Sizes);

// Searching a flat level of many chunks, as format readers do.
void BM_FindChunkInLongLevel(benchmark::State& state)
{
    COwnedMemoryMedia media;
    {
        // The writer has a scope of its own so that it is destroyed before a reader is opened on
        // the same media.
        CIFFWriter2 writer(media, kIFFByteOrder_BigEndian);
        const uint8_t bytes[8] = {};
        for (int i = 0; i < 10000; ++i)
            writer.WriteChunk(MakeFourCharCode("Item"), 8, bytes);
        // The wanted chunk stands behind 10000 others, so a search from the front has to pass them
        // all.
        writer.WriteChunk(MakeFourCharCode("Last"), 8, bytes);
    }
    CIFFReader2 reader(media, kIFFByteOrder_BigEndian);
    for (auto _ : state) {
        CIFFChunkInfo chunk;
        benchmark::DoNotOptimize(reader.FindChunk(MakeFourCharCode("Last"), chunk));
        state.SetBytesProcessed(state.bytes_processed() + media.GetSize());
    }
}
BENCHMARK(BM_FindChunkInLongLevel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const NSCorvel::CProcessStartUp startUp;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
