/*
 * Holds the process-wide output devices and two software sinks: one drops its audio, the other
 * records it. Opening a sink's output gives a stream tied to the caller's source; a pacing thread
 * inside the stream then asks that source for blocks until the stream is destroyed. An unclocked
 * capture sink has no thread and moves only when Pump is called. Destroying a stream joins its
 * thread, so the source, and for a capture sink the sink too, must outlive the stream.
 */
#include "platform/winaudio/AudioDevice.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

namespace NSWinAudio {

namespace {

std::mutex gDevicesLock;
std::shared_ptr<IAudioDevices> gDevices;

// Pulls blocks from a source at real-time pace on a thread of its own.
class CPacedPuller
{
public:
    // A block size of 0 becomes 512 frames; the buffer holds two samples per frame. The rate must
    // not be 0, as Run divides by it. The thread starts in the body, once the members it uses are
    // initialised.
    CPacedPuller(uint32_t rate, uint32_t blockFrames, std::function<void(int16_t*, uint32_t)> pull)
        : fRate(rate), fBlock(blockFrames == 0 ? 512 : blockFrames), fPull(std::move(pull)),
          fBuffer(static_cast<size_t>(fBlock) * 2)
    {
        fThread = std::thread([this] { Run(); });
    }

    ~CPacedPuller()
    {
        {
            std::lock_guard<std::mutex> guard(fLock);
            fStop = true;
        }
        fWake.notify_all();
        // Waits for a pull in progress, so no callback runs after destruction.
        fThread.join();
    }

private:
    void Run()
    {
        using Clock = std::chrono::steady_clock;
        // The product is taken in 64 bits before the division: 512 frames at 44100 Hz give
        // 11609977 ns.
        const auto period = std::chrono::nanoseconds(static_cast<int64_t>(fBlock) * 1000000000 / fRate);
        auto due = Clock::now();
        std::unique_lock<std::mutex> lock(fLock);
        while (!fStop) {
            // The pull runs unlocked so the destructor can set fStop meanwhile; the wait below
            // then sees it and returns at once.
            lock.unlock();
            fPull(fBuffer.data(), fBlock);
            lock.lock();
            // Advancing the due time by a fixed step keeps the time spent in pulls from adding
            // drift. A thread that is 50 ms late does not sleep until it has caught up.
            due += period;
            // A sink that fell far behind restarts its schedule instead of bursting.
            if (Clock::now() - due > std::chrono::milliseconds(200)) {
                due = Clock::now();
            }
            fWake.wait_until(lock, due, [this] { return fStop; });
        }
    }

    uint32_t fRate;
    uint32_t fBlock;
    std::function<void(int16_t*, uint32_t)> fPull;
    std::vector<int16_t> fBuffer;
    std::mutex fLock;
    std::condition_variable fWake;
    bool fStop{false};
    std::thread fThread;
};

class CNullSinkStream : public IAudioStream
{
public:
    CNullSinkStream(uint32_t rate, uint32_t blockFrames, IAudioSource& source)
        : fPuller(rate, blockFrames, [&source](int16_t* p, uint32_t n) { source.Pull(p, n); })
    {}

private:
    CPacedPuller fPuller;
};

class CNullSinkDevices : public IAudioDevices
{
public:
    explicit CNullSinkDevices(std::u16string name) : fName(std::move(name)) {}

    std::vector<TAudioDeviceInfo> ListOutputs() override { return {TAudioDeviceInfo{fName, 2, 0x0100}}; }

    EFormatSupport QueryOutput(uint32_t index, uint32_t rate) override
    {
        return index == 0 && IsDeviceRate(rate) ? EFormatSupport::kSupported : EFormatSupport::kUnsupported;
    }

    std::unique_ptr<IAudioStream> OpenOutput(uint32_t index, uint32_t rate, uint32_t blockFrames, IAudioSource& source,
                                             EOpenResult* result) override
    {
        if (index != 0) {
            *result = EOpenResult::kBadDevice;
            return nullptr;
        }
        if (!IsDeviceRate(rate)) {
            *result = EOpenResult::kBadFormat;
            return nullptr;
        }
        *result = EOpenResult::kOpened;
        return std::make_unique<CNullSinkStream>(rate, blockFrames, source);
    }

private:
    std::u16string fName;
};

} // namespace

std::shared_ptr<IAudioDevices> GetAudioDevices()
{
    std::lock_guard<std::mutex> guard(gDevicesLock);
    // Built on first use, and again after SetAudioDevices was given null. The lock stays held, so
    // two threads cannot both build.
    if (!gDevices) {
        gDevices = MakeSDLAudioDevices();
    }
    return gDevices;
}

void SetAudioDevices(std::shared_ptr<IAudioDevices> devices)
{
    std::lock_guard<std::mutex> guard(gDevicesLock);
    gDevices = std::move(devices);
}

std::shared_ptr<IAudioDevices> MakeNullSinkDevices(const std::u16string& name)
{
    return std::make_shared<CNullSinkDevices>(name);
}

// Capture sink.

class CCaptureSink::CStream : public IAudioStream
{
public:
    CStream(CCaptureSink& sink, uint32_t rate, uint32_t blockFrames, IAudioSource& source)
        : fSink(sink), fSource(source)
    {
        if (sink.fClocked) {
            fPuller =
                std::make_unique<CPacedPuller>(rate, blockFrames, [this](int16_t* p, uint32_t n) { PullInto(p, n); });
        }
    }

    ~CStream() override
    {
        // Joins the pacing thread before taking the lock: its Append needs the same lock, so
        // joining with it held could deadlock.
        fPuller.reset();
        std::lock_guard<std::mutex> guard(fSink.fLock);
        fSink.fStream = nullptr;
    }

    // Called with the sink's lock held (Pump) or from the pacing thread.
    void PullInto(int16_t* buffer, uint32_t frames)
    {
        fSource.Pull(buffer, frames);
        fSink.Append(buffer, static_cast<size_t>(frames) * 2);
    }

    IAudioSource& Source() { return fSource; }

private:
    CCaptureSink& fSink;
    IAudioSource& fSource;
    std::unique_ptr<CPacedPuller> fPuller;
};

CCaptureSink::CCaptureSink(std::u16string name, bool clocked, std::vector<uint32_t> rates)
    : fName(std::move(name)), fClocked(clocked), fRates(std::move(rates))
{}

CCaptureSink::~CCaptureSink() = default;

std::vector<TAudioDeviceInfo> CCaptureSink::ListOutputs() { return {TAudioDeviceInfo{fName, 2, 0x0100}}; }

EFormatSupport CCaptureSink::QueryOutput(uint32_t index, uint32_t rate)
{
    if (index != 0) {
        return EFormatSupport::kUnsupported;
    }
    // Busy wins over the rate check, so an unsupported rate also answers kBusy while the flag is
    // set.
    if (fBusy) {
        return EFormatSupport::kBusy;
    }
    if (fRates.empty()) {
        return IsDeviceRate(rate) ? EFormatSupport::kSupported : EFormatSupport::kUnsupported;
    }
    for (uint32_t r : fRates) {
        if (r == rate) {
            return EFormatSupport::kSupported;
        }
    }
    return EFormatSupport::kUnsupported;
}

std::unique_ptr<IAudioStream> CCaptureSink::OpenOutput(uint32_t index, uint32_t rate, uint32_t blockFrames,
                                                       IAudioSource& source, EOpenResult* result)
{
    if (index != 0) {
        *result = EOpenResult::kBadDevice;
        return nullptr;
    }
    switch (QueryOutput(index, rate)) {
    case EFormatSupport::kBusy:
        *result = EOpenResult::kBusy;
        return nullptr;
    case EFormatSupport::kUnsupported:
        *result = EOpenResult::kBadFormat;
        return nullptr;
    case EFormatSupport::kSupported:
        break;
    }
    std::lock_guard<std::mutex> guard(fLock);
    // QueryOutput looks at the busy flag alone; an already open stream is found here, under the
    // lock.
    if (fStream != nullptr) {
        *result = EOpenResult::kBusy;
        return nullptr;
    }
    // A clocked stream may start pulling before this function returns; its Append then waits until
    // the lock is released.
    auto stream = std::make_unique<CStream>(*this, rate, blockFrames, source);
    fStream = stream.get();
    fOpenRate = rate;
    fOpenCount.fetch_add(1);
    *result = EOpenResult::kOpened;
    return stream;
}

bool CCaptureSink::Pump(uint32_t frames)
{
    std::vector<int16_t> buffer(static_cast<size_t>(frames) * 2);
    // Held through the pull so the stream cannot finish closing meanwhile. The source must
    // therefore not close the stream or call TakeCaptured from Pull, as the mutex is not
    // recursive.
    std::lock_guard<std::mutex> guard(fLock);
    if (fStream == nullptr) {
        return false;
    }
    fStream->Source().Pull(buffer.data(), frames);
    // Inserted directly, since Append would lock fLock a second time.
    fCaptured.insert(fCaptured.end(), buffer.begin(), buffer.end());
    return true;
}

void CCaptureSink::Append(const int16_t* samples, size_t count)
{
    std::lock_guard<std::mutex> guard(fLock);
    fCaptured.insert(fCaptured.end(), samples, samples + count);
}

std::vector<int16_t> CCaptureSink::TakeCaptured()
{
    std::lock_guard<std::mutex> guard(fLock);
    std::vector<int16_t> out;
    // The swap leaves fCaptured empty, so each sample is handed out once.
    out.swap(fCaptured);
    return out;
}

} // namespace NSWinAudio
