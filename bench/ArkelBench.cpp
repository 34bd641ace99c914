// Reads go to the system one positioned call each, with no buffer in the library: small reads
// cost a system call apiece. Safe replacement costs two flushes (file and folder).
#include "bench/BenchFolder.h"
#include "libs/arkel/Arkel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace NSArkel;

// Holds the library, an 8 MiB file of data and the specs that lead to it. The folder object is a
// member with its own initializer, so it exists before the constructor body writes into it.
struct CSetup
{
    CSetup()
    {
        int result = 0;
        fArkel = Arkel_Create("IArkel", &result);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before it is looked up.
        std::ofstream(fFolder.Slashed() + "data.bin", std::ios::binary) << std::string(8 << 20, 'x');
        const std::string text = fFolder.Path();
        const std::u16string path(text.begin(), text.end());
        fDir = fArkel->GetWinExtensions()->CreateDirSpec(path.c_str(), &result);
        fFile = fArkel->GetChildFile(fDir, u"data.bin", &result);
    }
    // The specs go before the library that made them. The folder is removed after this body, when
    // the members are destroyed.
    ~CSetup()
    {
        delete fFile;
        delete fDir;
        delete fArkel;
    }
    IArkel* fArkel = nullptr;
    IDirSpec* fDir = nullptr;
    IFileSpec* fFile = nullptr;
    const CBenchFolder fFolder{"arkel-bench"};
};

// Built on the first call and then shared by the benchmarks, so the data file is written once.
CSetup& Setup()
{
    static CSetup setup;
    return setup;
}

void BM_PositionedRead(benchmark::State& state)
{
    int result = 0;
    IOpenReadFile* file = Setup().fArkel->OpenReadFile(Setup().fFile, &result);
    const int64_t count = state.range(0);
    std::vector<char> buffer(static_cast<size_t>(count));
    int64_t position = 0;
    for (auto _ : state) {
        if (file->GetByteReader()->Read(position, count, buffer.data()) != kArkelSuccess)
            state.SkipWithError("read failed");
        // Keeps the position below the file size minus the count, so each read lies wholly inside
        // the file. With 65536 bytes the position wraps at 8323072.
        position = (position + count) % ((8 << 20) - count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * count);
    delete file;
}
BENCHMARK(BM_PositionedRead)->Arg(16)->Arg(4096)->Arg(65536);

void BM_SafeReplace(benchmark::State& state)
{
    const std::string bytes(size_t(state.range(0)), 'y');
    for (auto _ : state) {
        int result = 0;
        // Opening, writing, committing and closing are all timed; every pass replaces the same
        // out.bin.
        ISafeOpenReadWriteFile* file = Setup().fArkel->OpenSafeReadWriteFile(Setup().fDir, u"out.bin", 0, 0, &result);
        file->GetByteWriter()->Write(0, int64_t(bytes.size()), bytes.data());
        if (file->Commit() != kArkelSuccess)
            state.SkipWithError("commit failed");
        delete file;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SafeReplace)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
