// The render path allocates nothing: every allocation made on a thread after it has called
// the host's renderer is counted, for the null driver, the MME driver (service thread and the
// waveOut queue) and the silent fallback. A renderer that throws in the MME driver is
// reported once, like any driver failure.
#include "TestSupport.h"

#include "Ljudra.h"
#include "platform/winaudio/AudioDevice.h"

#include <cstdlib>
#include <new>

// The replaced allocation functions pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

thread_local bool tOnAudioThread = false;
std::atomic<uint64_t> gAudioAllocations{0};

} // namespace

namespace {

void* CountedAllocation(size_t size) noexcept
{
    if (tOnAudioThread) {
        gAudioAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

// Every replaceable form, so that all of them pair with free.
void* operator new(size_t size)
{
    void* p = CountedAllocation(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace NSLjudraTest;
using namespace NSLjudra2;

namespace {

class CMarkingRenderer : public IRenderer
{
public:
    void Render(IClient*, uint32_t frames, float**, uint32_t, const CTimeInfo*, float** outputs, uint32_t outputCount,
                const CTimeInfo*) override
    {
        tOnAudioThread = true;
        for (uint32_t c = 0; c < outputCount; ++c) {
            if (outputs[c] != nullptr) {
                for (uint32_t i = 0; i < frames; ++i) {
                    outputs[c][i] = 0.1f;
                }
            }
        }
        fFrames.fetch_add(frames);
        if (fThrowAfter.load() > 0 && fFrames.load() > fThrowAfter.load()) {
            throw std::runtime_error("render failed");
        }
    }
    void OnDriverFailed(IClient*) override { ++fFailed; }
    void OnDriverFormatChanged(IClient*, const CDriverSettings*) override {}
    void OnDriverListChanged(IClient*) override {}

    std::atomic<uint64_t> fFrames{0};
    std::atomic<uint64_t> fThrowAfter{0};
    int fFailed{0};
};

class Realtime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fSink = std::make_shared<NSWinAudio::CCaptureSink>(u"Clocked", true);
        NSWinAudio::SetAudioDevices(fSink);
        uint32_t code = 0;
        fLibrary.reset(Ljudra_Create("ILjudra2", nullptr, &code));
        ASSERT_EQ(code, kLjudraSuccess);
        fSpecs.reset(fLibrary->GetDriverSpecs(&code));
        ASSERT_EQ(fSpecs->GetCount(), 2u);
    }
    void TearDown() override
    {
        fSpecs.reset();
        fLibrary.reset();
        NSWinAudio::SetAudioDevices(nullptr);
    }

    std::shared_ptr<NSWinAudio::CCaptureSink> fSink;
    std::unique_ptr<ILjudra> fLibrary;
    std::unique_ptr<IVector<const IDriverSpec*>> fSpecs;
};

} // namespace

TEST_F(Realtime, NoDriverAllocatesOnItsAudioThread)
{
    for (uint32_t index : {0u, 1u}) {
        CMarkingRenderer renderer;
        uint32_t code = 0;
        uint32_t working = 0;
        CDriverSettings settings{};
        settings.fSampleRate = 48000;
        settings.fBufferSize = 1024;
        settings.fInputEnables[0] = 1;
        settings.fOutputEnables[0] = 1;
        std::unique_ptr<IClient> client(
            fLibrary->OpenClientWithSettings(&renderer, nullptr, fSpecs->GetData()[index], &settings, &working, &code));
        ASSERT_EQ(code, kLjudraSuccess);
        ASSERT_EQ(working, 1u);
        tOnAudioThread = false; // the MME prefill ran on this thread
        // Warm up, then count.
        ASSERT_TRUE(WaitFor([&] { return renderer.fFrames.load() >= 3 * 48000 / 10; }));
        const uint64_t before = gAudioAllocations.load();
        const uint64_t frames = renderer.fFrames.load();
        ASSERT_TRUE(WaitFor([&] { return renderer.fFrames.load() >= frames + 48000 / 2; }));
        EXPECT_EQ(gAudioAllocations.load(), before) << "driver " << index;
    }
}

TEST_F(Realtime, MMERendererThatThrowsIsReportedOnceAndTheFallbackTakesOver)
{
    CMarkingRenderer renderer;
    renderer.fThrowAfter = 44100;
    uint32_t code = 0;
    uint32_t working = 0;
    std::unique_ptr<IClient> client(fLibrary->OpenClient(&renderer, nullptr, fSpecs->GetData()[1], &working, &code));
    ASSERT_EQ(code, kLjudraSuccess);
    tOnAudioThread = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            EXPECT_EQ(client->Idle(), kLjudraSuccess);
            return renderer.fFailed > 0;
        },
        5000));
    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    EXPECT_EQ(renderer.fFailed, 1);
    // The fallback renders silence-only blocks of 5120 frames from its own thread.
    const uint64_t frames = renderer.fFrames.load();
    ASSERT_TRUE(WaitFor([&] { return renderer.fFrames.load() >= frames + 5120; }));
    CDriverSettings settings{};
    ASSERT_EQ(client->GetSettings(&settings), kLjudraSuccess);
    EXPECT_EQ(settings.fSampleRate, 44100u);
    EXPECT_EQ(settings.fBufferSize, 8192u); // the cache of the driver that failed
}
