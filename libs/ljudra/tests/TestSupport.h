// Shared pieces of the white-box tests: a renderer that records its calls, a driver whose
// behaviour a test sets, and a fixture that keeps the library's storage and registry alive.
#pragma once

#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/SoundDriver.h"
#include "libs/ljudra/SoundDriverRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace NSLjudraTest {

// One Render call with its arguments in the order given, held as members so that a test can look
// at it after the call has returned.
struct TRenderCall
{
    uint32_t fFrames;
    NSTrasko::CBufferList fInputs;
    NSTrasko::CBufferList fOutputs;
    // Input time, input position, output time and output position, in that order.
    uint64_t fTimes[4];
    std::chrono::steady_clock::time_point fWhen;
};

// Render may run on a driver's thread while the test asks for the results, so fCalls is touched
// only under fLock.
class CRecordingRenderer : public NSTrasko::MSoundRenderer
{
public:
    void Render(uint32_t frames, const NSTrasko::CBufferList& inputs, const NSTrasko::CBufferList& outputs,
                uint64_t inputTime, uint64_t inputPosition, uint64_t outputTime, uint64_t outputPosition) override
    {
        std::lock_guard<std::mutex> guard(fLock);
        fCalls.push_back(TRenderCall{frames,
                                     inputs,
                                     outputs,
                                     {inputTime, inputPosition, outputTime, outputPosition},
                                     std::chrono::steady_clock::now()});
        // The call is recorded before this throw, so a failing call still shows in Count and
        // Calls. The guard frees the lock as the exception leaves.
        if (fThrow) {
            throw std::runtime_error("renderer failed");
        }
    }

    // Answers a copy made under the lock, so the test can walk through it while more calls come
    // in.
    std::vector<TRenderCall> Calls()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fCalls;
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fCalls.size();
    }

    // Atomic because a test sets it without taking fLock, possibly while Render is running.
    std::atomic<bool> fThrow{false};

private:
    std::mutex fLock;
    std::vector<TRenderCall> fCalls;
};

// Waits (up to a limit) until the predicate holds.
inline bool WaitFor(const std::function<bool()>& predicate, int limitMs = 3000)
{
    // The predicate is tested before the time is, so even a limit of 0 tests it once. A predicate
    // that blocks can hold the wait beyond the limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// An open driver that calls the renderer only when the test says so; its answers and failures are
// set by the test.
class CTestOpenDriver : public NSTrasko::CABCOpenSoundDriver
{
public:
    explicit CTestOpenDriver(uint32_t rate = 48000, NSTrasko::MSoundRenderer* renderer = nullptr)
        : fRate(rate), fRenderer(renderer)
    {}
    // One empty buffer, as a driver's audio thread would deliver it.
    void CallBack() { fRenderer->Render(0, {}, {}, 0, 0, 0, 0); }
    // Only the sample rate follows the driver's state; the other settings are fixed. SetSettings
    // likewise keeps nothing but the rate, so other changes do not come back from here.
    NSTrasko::CSoundDriverSettings GetSettings() override
    {
        return NSTrasko::CSoundDriverSettings(fRate, 256, {true}, {true}, 0, false,
                                              std::vector<NSTrasko::CDirectMonitorSetting>(2));
    }
    void SetSettings(const NSTrasko::CSoundDriverSettings& settings) override { fRate = settings.fSampleRate; }
    bool TakeFormatChanged() override { return false; }
    NSTrasko::COpenSoundDriverInfo GetInfo() override
    {
        NSTrasko::COpenSoundDriverInfo info;
        info.fSampleRates = {48000};
        info.fBufferSizes = {256};
        return info;
    }
    uint64_t GetInputLatency() override { return fInputLatency; }
    // Differs from the default input latency of 1111, so a test can tell when the two are mixed
    // up.
    uint64_t GetOutputLatency() override { return 2222; }
    bool CanMonitorInputs() override { return false; }
    void GetInputMonitor(uint32_t, NSTrasko::CDirectMonitorSetting&) override {}
    void SetInputMonitor(uint32_t, const NSTrasko::CDirectMonitorSetting&) override {}
    bool HasControlPanel() override { return true; }
    bool HasHardwareControls() override { return false; }
    NSTrasko::IHardwareDevice* GetHardwareDevice() override { return nullptr; }
    // The hook runs on the calling thread before this returns. An unset hook must be skipped,
    // since calling an empty std::function throws.
    bool ShowControlPanel() override
    {
        if (fOnPanel) {
            fOnPanel();
        }
        return true;
    }
    void Idle() override
    {
        if (fIdleThrows) {
            throw std::runtime_error("device vanished");
        }
    }

    uint32_t fRate;
    // Not deleted here. CallBack goes through it without a null check, so a test that uses
    // CallBack must pass a renderer.
    NSTrasko::MSoundRenderer* fRenderer;
    uint64_t fInputLatency{1111};
    bool fIdleThrows{false};
    std::function<void()> fOnPanel;
};

// A registry entry that makes a CTestOpenDriver on each successful open and keeps a pointer to the
// latest, through which the test can steer it.
class CTestRegisteredDriver : public NSTrasko::CABCRegisteredSoundDriver
{
public:
    CTestRegisteredDriver(std::u16string key, std::u16string name) : fKey(std::move(key)), fName(std::move(name)) {}

    // The settings are ignored: this way of opening also gives 48000 and counts in fOpenCount.
    NSTrasko::CABCOpenSoundDriver* OpenWithSettings(const NSTrasko::CSoundDriverSettings&,
                                                    NSTrasko::MSoundRenderer* renderer,
                                                    NSTrasko::IHardwareGlue* glue) override
    {
        return Open(renderer, glue);
    }
    NSTrasko::CABCOpenSoundDriver* Open(NSTrasko::MSoundRenderer* renderer, NSTrasko::IHardwareGlue*) override
    {
        // Counted before the failure check, so refused attempts count too.
        ++fOpenCount;
        if (fOpenThrows) {
            NSLjudra2::ThrowAudioDriverOpenFailure();
        }
        // Nothing here deletes the new driver. fLastOpened is usable only while whoever received
        // the driver keeps it alive.
        fLastOpened = new CTestOpenDriver(48000, renderer);
        // The hook is copied at this moment; changing fOnPanel later affects only drivers opened
        // afterwards.
        fLastOpened->fOnPanel = fOnPanel;
        return fLastOpened;
    }
    NSTrasko::CRegisteredSoundDriverInfo GetInfo() override
    {
        return {fKey, u"Test", fName, u"1.0", u"Maker", true, false, false, false};
    }

    std::u16string fKey;
    std::u16string fName;
    bool fOpenThrows{false};
    int fOpenCount{0};
    CTestOpenDriver* fLastOpened{nullptr};
    std::function<void()> fOnPanel;
};

// Keeps an exception storage installed and the registry alive for one test.
class CLjudraFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The storage goes in before the registry user is made, and TearDown takes them away in
        // the reverse order.
        NSLjudra2::InstallExceptionStorage();
        fUser = std::make_unique<NSTrasko::CSoundDriverRegistryUser>();
        (void)Registry().TakeListChanged();
    }
    void TearDown() override
    {
        // Drops a clock source that the test may have set, so that it does not carry over into the
        // next test.
        NSTrasko::SetClockSource(nullptr);
        fUser.reset();
        NSLjudra2::UninstallExceptionStorage();
    }
    // Usable only between SetUp and TearDown, while fUser is set.
    NSTrasko::CInternalSoundDriverRegistry& Registry() { return fUser->Registry(); }

    // Registers a test driver and answers its shared pointer.
    std::shared_ptr<NSTrasko::CABCRegisteredSoundDriver>
    AddTestDriver(CTestRegisteredDriver*& out, const std::u16string& key, const std::u16string& name)
    {
        auto driver = std::make_unique<CTestRegisteredDriver>(key, name);
        // Taken before the move below, which leaves the unique pointer null.
        out = driver.get();
        EXPECT_TRUE(Registry().RegisterDriver(std::move(driver)));
        // Looks the driver up by address, so another entry with the same key or name is not
        // mistaken for it.
        for (auto& driver : Registry().GetDrivers()) {
            if (driver.get() == out) {
                return driver;
            }
        }
        // EXPECT_TRUE does not end the test, so a refused registration can arrive here and the
        // caller gets null.
        return nullptr;
    }

    std::unique_ptr<NSTrasko::CSoundDriverRegistryUser> fUser;
};

} // namespace NSLjudraTest
