// Text conversion throughput: UTF-8 <-> UTF-16 and the 1252 code page, bytes per second; and the
// cost of a call scope on the thread-safe storage, which the audio thread pays once per buffer.

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/CallScopes.h"
#include "base/IExceptionBodyStorage.h"
#include "base/ProcessStartUp.h"
#include "base/TextConversion.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <memory>
#include <string>

using namespace NSTextPackage;

namespace {

// Mixed text: ASCII with Latin accents, Greek, CJK and an emoji now and then.
std::u16string SampleText(size_t units)
{
    // The pieces need one to four bytes a character in UTF-8. The emoji is a surrogate pair: two
    // units in UTF-16, four bytes in UTF-8.
    const std::u16string pieces[] = {u"Loop 01 ", u"caf\u00E9 ", u"\u03A9\u03BC ", u"\u97F3\u697D ", u"\U0001F941 "};
    std::u16string text;
    // Whole pieces are added until the length is reached, so a surrogate pair is never cut and the
    // text may run over: asking for 64 units gives 66.
    for (size_t i = 0; text.size() < units; ++i)
        text += pieces[i % 5];
    return text;
}

void UTF16ToUTF8(benchmark::State& state)
{
    std::u16string text = SampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(UnicodeToUTF8(text, false));
    // Counts the input, two bytes a unit. UTF8ToUTF16 counts UTF-8 bytes instead, so the two rates
    // are not in the same measure.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}

void UTF8ToUTF16(benchmark::State& state)
{
    // The argument is a length in UTF-16 units, so the UTF-8 input is longer than that number in
    // bytes.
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
    // Runs through the byte values 32 to 255 and starts again, leaving out the control codes below
    // 32.
    for (int64_t i = 0; i < state.range(0); ++i)
        bytes.push_back(static_cast<char>(32 + i % 224));
    for (auto _ : state)
        benchmark::DoNotOptimize(UnicodeToCP1252(CP1252ToUnicode(bytes), '?'));
    // Each byte is converted both ways but counted once.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Unicode to 1252 alone, on text that is mostly Latin letters with accents, curly quotes and
// the euro sign: ours next to the C library's iconv on the same text.
std::u16string Latin1252Text(size_t units)
{
    // Every character here exists in code page 1252, so the '?' replacement is not used and iconv
    // meets nothing it cannot convert.
    const std::u16string pieces[] = {u"Loop ", u"caf\u00E9 ", u"\u201Cna\u00EFve\u201D ", u"\u20AC12 ",
                                     u"\u00C5ngstr\u00F6m "};
    std::u16string text;
    for (size_t i = 0; text.size() < units; ++i)
        text += pieces[i % 5];
    return text;
}

void UnicodeTo1252(benchmark::State& state)
{
    const std::u16string text = Latin1252Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(UnicodeToCP1252(text, '?'));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}

void UnicodeTo1252Iconv(benchmark::State& state)
{
    const std::u16string text = Latin1252Text(static_cast<size_t>(state.range(0)));
    // Naming the byte order keeps iconv from looking for a byte order mark; it matches char16_t in
    // memory on a little-endian machine.
    iconv_t cd = iconv_open("CP1252", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv lacks CP1252");
        return;
    }
    for (auto _ : state) {
        // Sized and returned like ours: a new string per call.
        std::string out(text.size(), '\0');
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
        char* outPtr = out.data();
        // iconv counts in bytes: two for each input unit, and one for each output character, as
        // every unit of this text becomes a single byte.
        size_t inLeft = text.size() * 2, outLeft = out.size();
        // A call with null buffers puts the descriptor back in its initial state, so one
        // descriptor serves all iterations.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            state.SkipWithError("iconv failed");
            // Leaves the loop rather than the function, so that iconv_close still runs.
            break;
        }
        out.resize(out.size() - outLeft);
        benchmark::DoNotOptimize(out);
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}

void CallScopeEnterLeave(benchmark::State& state)
{
    // The storage below is local, so the previous one must be put back before this function
    // returns, or the global pointer would be left dangling.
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

// The short text shows the fixed cost of a call, the one of 65536 units the steady throughput.
BENCHMARK(UTF16ToUTF8)->Arg(64)->Arg(64 << 10);
BENCHMARK(UTF8ToUTF16)->Arg(64)->Arg(64 << 10);
BENCHMARK(ASCIIUTF8ToUTF16)->Arg(64 << 10);
BENCHMARK(CP1252RoundTrip)->Arg(64 << 10);
BENCHMARK(UnicodeTo1252)->Arg(64 << 10);
BENCHMARK(UnicodeTo1252Iconv)->Arg(64 << 10);
BENCHMARK(CallScopeEnterLeave);

int main(int argc, char** argv)
{
    const NSCorvel::CProcessStartUp startUp;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
