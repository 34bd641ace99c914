// Text conversion throughput: UTF-8 <-> UTF-16 and the 1252 code page, bytes per second; and the
// cost of a call scope on the thread-safe storage, which the audio thread pays once per buffer.

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/CallScopes.h"
#include "base/IExceptionBodyStorage.h"
#include "base/TextConversion.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace NSTextPackage;

namespace {

// Mixed text: ASCII with Latin accents, Greek, CJK and an emoji now and then.
std::u16string SampleText(size_t units)
{
    const std::u16string pieces[] = {u"Loop 01 ", u"caf\u00E9 ", u"\u03A9\u03BC ", u"\u97F3\u697D ", u"\U0001F941 "};
    std::u16string text;
    for (size_t i = 0; text.size() < units; ++i)
        text += pieces[i % 5];
    return text;
}

void UTF16ToUTF8(benchmark::State& state)
{
    std::u16string text = SampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(UnicodeToUTF8(text, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}

void UTF8ToUTF16(benchmark::State& state)
{
    std::string bytes = UnicodeToUTF8(SampleText(static_cast<size_t>(state.range(0))), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(UTF8ToUnicode(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void ASCIIUTF8ToUTF16(benchmark::State& state)
{
    std::string bytes(static_cast<size_t>(state.range(0)), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(UTF8ToUnicode(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void CP1252RoundTrip(benchmark::State& state)
{
    std::string bytes;
    for (int64_t i = 0; i < state.range(0); ++i)
        bytes.push_back(static_cast<char>(32 + i % 224));
    for (auto _ : state)
        benchmark::DoNotOptimize(UnicodeToCP1252(CP1252ToUnicode(bytes), '?'));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void CallScopeEnterLeave(benchmark::State& state)
{
    NSCorvel::IExceptionBodyStorage* previous = NSCorvel::GetExceptionBodyStorage();
    CThreadSafeExceptionBodyStorage storage;
    NSCorvel::SetExceptionBodyStorage(&storage);
    for (auto _ : state) {
        NSCorvel::EnterCallScope();
        NSCorvel::LeaveCallScope();
    }
    NSCorvel::SetExceptionBodyStorage(previous);
}

} // namespace

BENCHMARK(UTF16ToUTF8)->Arg(64)->Arg(64 << 10);
BENCHMARK(UTF8ToUTF16)->Arg(64)->Arg(64 << 10);
BENCHMARK(ASCIIUTF8ToUTF16)->Arg(64 << 10);
BENCHMARK(CP1252RoundTrip)->Arg(64 << 10);
BENCHMARK(CallScopeEnterLeave);

int main(int argc, char** argv)
{
    std::unique_ptr<NSCorvel::IExceptionBodyStorage> storage(NSCorvel::CreateBuiltInBasicExceptionBodyStorage());
    NSCorvel::SetExceptionBodyStorage(storage.get());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    NSCorvel::SetExceptionBodyStorage(nullptr);
    return 0;
}
