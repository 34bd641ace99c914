// The audio threads neither allocate nor wait on a lock. Every allocation (malloc and its kin,
// which operator new uses) and every blocking mutex lock made on a thread after it has called
// the host's renderer, or inside a device's pull, is counted, for every driver family (the null
// driver, ASIO, DirectSound and MME over a clocked sink) and for the silent fallback. A
// renderer that throws in the MME driver is reported once, like any driver failure.
#include "TestSupport.h"

#include "Ljudra.h"
#include "platform/winaudio/AudioDevice.h"

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdlib>

namespace {

thread_local bool tOnAudioThread = false;
std::atomic<uint64_t> gAudioAllocations{0};
std::atomic<uint64_t> gAudioBlockingLocks{0};

void CountAllocation()
{
    if (tOnAudioThread) {
        gAudioAllocations.fetch_add(1, std::memory_order_relaxed);
    }
}

void CountBlockingLock()
{
    if (tOnAudioThread) {
        gAudioBlockingLocks.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizer's allocator reports every allocation, operator new's included.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void MallocHook(const volatile void*, size_t) { CountAllocation(); }
void FreeHook(const volatile void*) {}
[[maybe_unused]] const int gHooks = __sanitizer_install_malloc_and_free_hooks(&MallocHook, &FreeHook);

} // namespace

#else

// The C library's allocator under the replaceable names; operator new calls malloc.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

void* malloc(size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    CountAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    CountAllocation();
    return __libc_realloc(p, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size)
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    CountAllocation();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}

#endif

// Every way to wait for a mutex, passed on to the next definition (the C library's, or the
// sanitizer's).
namespace {

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using TLock = int (*)(pthread_mutex_t*);
using TTimedLock = int (*)(pthread_mutex_t*, const timespec*);
using TClockLock = int (*)(pthread_mutex_t*, clockid_t, const timespec*);
std::atomic<TLock> gNextLock{nullptr};
std::atomic<TTimedLock> gNextTimedLock{nullptr};
std::atomic<TClockLock> gNextClockLock{nullptr};

// Resolved before any other thread runs.
[[maybe_unused]] const bool gResolved = [] {
    gNextLock = Next<TLock>("pthread_mutex_lock");
    gNextTimedLock = Next<TTimedLock>("pthread_mutex_timedlock");
    gNextClockLock = Next<TClockLock>("pthread_mutex_clocklock");
    return true;
}();

} // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    CountBlockingLock();
    TLock next = gNextLock.load(std::memory_order_relaxed);
    if (next == nullptr) {
        next = Next<TLock>("pthread_mutex_lock");
        gNextLock = next;
    }
    return next(mutex);
}
int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* deadline)
{
    CountBlockingLock();
    return gNextTimedLock.load()(mutex, deadline);
}
int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline)
{
    CountBlockingLock();
    return gNextClockLock.load()(mutex, clock, deadline);
}
}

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

// The clocked sink, with every pull of a device marked as audio-thread work (the sink's own
// recording of what it pulled is not the driver's).
class CMarkingDevices : public NSWinAudio::IAudioDevices
{
public:
    CMarkingDevices() : fSink(std::make_shared<NSWinAudio::CCaptureSink>(u"Clocked", true)) {}

    std::vector<NSWinAudio::TAudioDeviceInfo> ListOutputs() override { return fSink->ListOutputs(); }
    NSWinAudio::EFormatSupport QueryOutput(uint32_t index, uint32_t rate) override
    {
        return fSink->QueryOutput(index, rate);
    }
    std::unique_ptr<NSWinAudio::IAudioStream> OpenOutput(uint32_t index, uint32_t rate, uint32_t blockFrames,
                                                         NSWinAudio::IAudioSource& source,
                                                         NSWinAudio::EOpenResult* result) override
    {
        auto stream = std::make_unique<CStream>(source);
        stream->fInner = fSink->OpenOutput(index, rate, blockFrames, stream->fMarking, result);
        return stream->fInner ? std::move(stream) : nullptr;
    }

private:
    class CMarkingSource : public NSWinAudio::IAudioSource
    {
    public:
        explicit CMarkingSource(NSWinAudio::IAudioSource& source) : fSource(source) {}
        void Pull(int16_t* interleaved, uint32_t frames) override
        {
            tOnAudioThread = true;
            fSource.Pull(interleaved, frames);
            tOnAudioThread = false;
        }

    private:
        NSWinAudio::IAudioSource& fSource;
    };

    struct CStream : NSWinAudio::IAudioStream
    {
        explicit CStream(NSWinAudio::IAudioSource& source) : fMarking(source) {}
        ~CStream() override { fInner.reset(); }
        CMarkingSource fMarking;
        std::unique_ptr<NSWinAudio::IAudioStream> fInner;
    };

    std::shared_ptr<NSWinAudio::CCaptureSink> fSink;
};

class Realtime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int window = 0;
        NSWinAudio::SetAudioDevices(std::make_shared<CMarkingDevices>());
        CCreateParams params{&window, 0};
        uint32_t code = 0;
        fLibrary.reset(Ljudra_Create("ILjudra2", &params, &code));
        ASSERT_EQ(code, kLjudraSuccess);
        fSpecs.reset(fLibrary->GetDriverSpecs(&code));
        ASSERT_EQ(fSpecs->GetCount(), 5u); // Off, ASIO, two DirectSound, MME
    }
    void TearDown() override
    {
        fSpecs.reset();
        fLibrary.reset();
        NSWinAudio::SetAudioDevices(nullptr);
    }

    std::u16string FamilyAt(uint32_t index)
    {
        CDriverSpecRecord record;
        fSpecs->GetData()[index]->GetRecord(&record);
        return record.fFamily;
    }

    // Lets the audio threads run for half a second after a warm-up, counting what they do.
    void ExpectNoAllocationOrWait(CMarkingRenderer& renderer, uint32_t rate, const std::string& what)
    {
        ASSERT_TRUE(WaitFor([&] { return renderer.fFrames.load() >= 3 * rate / 10; })) << what;
        const uint64_t allocations = gAudioAllocations.load();
        const uint64_t locks = gAudioBlockingLocks.load();
        const uint64_t frames = renderer.fFrames.load();
        ASSERT_TRUE(WaitFor([&] { return renderer.fFrames.load() >= frames + rate / 2; })) << what;
        EXPECT_EQ(gAudioAllocations.load(), allocations) << what << ": allocations";
        EXPECT_EQ(gAudioBlockingLocks.load(), locks) << what << ": blocking locks";
    }

    std::unique_ptr<ILjudra> fLibrary;
    std::unique_ptr<IVector<const IDriverSpec*>> fSpecs;
};

} // namespace

TEST_F(Realtime, NoDriverAllocatesOrWaitsOnItsAudioThreads)
{
    for (uint32_t index = 0; index < fSpecs->GetCount(); ++index) {
        const std::string what = "driver " + std::to_string(index);
        CMarkingRenderer renderer;
        uint32_t code = 0;
        uint32_t working = 0;
        CDriverSettings settings{};
        settings.fSampleRate = 48000;
        settings.fBufferSize = 1024;
        settings.fOutputEnables[0] = 1;
        if (FamilyAt(index) == u"Off") {
            settings.fInputEnables[0] = 1;
        }
        std::unique_ptr<IClient> client(
            fLibrary->OpenClientWithSettings(&renderer, nullptr, fSpecs->GetData()[index], &settings, &working, &code));
        ASSERT_EQ(code, kLjudraSuccess) << what;
        ASSERT_EQ(working, 1u) << what;
        tOnAudioThread = false; // a prefill may have run on this thread
        ExpectNoAllocationOrWait(renderer, 48000, what);
        tOnAudioThread = false;
    }
}

TEST_F(Realtime, MMERendererThatThrowsIsReportedOnceAndTheFallbackTakesOver)
{
    CMarkingRenderer renderer;
    renderer.fThrowAfter = 44100;
    uint32_t code = 0;
    uint32_t working = 0;
    std::unique_ptr<IClient> client(fLibrary->OpenClient(&renderer, nullptr, fSpecs->GetData()[4], &working, &code));
    ASSERT_EQ(code, kLjudraSuccess);
    ASSERT_EQ(FamilyAt(4), u"MME");
    tOnAudioThread = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            EXPECT_EQ(client->Idle(), kLjudraSuccess);
            return renderer.fFailed > 0;
        },
        5000));
    EXPECT_EQ(client->Idle(), kLjudraSuccess);
    EXPECT_EQ(renderer.fFailed, 1);
    // The fallback renders silence-only blocks of 5120 frames from its own thread, neither
    // allocating nor waiting there (once the renderer no longer throws).
    renderer.fThrowAfter = 0;
    const uint64_t frames = renderer.fFrames.load();
    ASSERT_TRUE(WaitFor([&] { return renderer.fFrames.load() >= frames + 5120; }));
    ExpectNoAllocationOrWait(renderer, 41000, "fallback");
    CDriverSettings settings{};
    ASSERT_EQ(client->GetSettings(&settings), kLjudraSuccess);
    EXPECT_EQ(settings.fSampleRate, 44100u);
    EXPECT_EQ(settings.fBufferSize, 8192u); // the cache of the driver that failed
}
