// The playback path on the main thread's side and the renderer's delivery: the wave player's
// sources, limiting and listeners; the renderer's 256-frame pulls, channel mapping and
// suspension; the audio card manager over the real library (SDL's dummy device); the knob times.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "SyntheticLoop.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "engine/CAudioCardManager.h"
#include "engine/CAudioRenderer.h"
#include "engine/CDSPTables.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSampler.h"
#include "engine/CTavorinSequencer.h"
#include "engine/CWavePlayer.h"
#include "framework/tests/FakeProgramServices.h"

using namespace NSTavorin;

namespace {

// A loop object that plays a ramp (one step per frame) or a constant, and counts its pulls.
class CRampLoop : public IPlayableLoopObject
{
public:
    void SetOutputSampleRate(uint32_t rate) override { fRate = rate; }
    void StartPlaying() override { fStarted = true; }
    void StopPlaying() override { fStarted = false; }
    void Render(int32_t frames, float* const buffers[2]) noexcept override
    {
        fPulls.push_back(frames);
        fRendering = true;
        if (fBlockFor.count() > 0)
            std::this_thread::sleep_for(fBlockFor);
        // Held until the test lets go (bounded, so a wrong wait ends instead of hanging).
        for (int waited = 0; fHold && waited < 10000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int32_t i = 0; i < frames; ++i, ++fFrame) {
            buffers[0][i] = fConstant != 0.0f ? fConstant : static_cast<float>(fFrame) * 1e-4f;
            buffers[1][i] = -buffers[0][i];
        }
    }

    uint32_t fRate{0};
    bool fStarted{false};
    int64_t fFrame{0};
    float fConstant{0.0f};
    std::chrono::milliseconds fBlockFor{0};
    std::atomic<bool> fHold{false};
    std::vector<int32_t> fPulls;
    std::atomic<bool> fRendering{false};
};

class CListener : public IWavePlayerListener
{
public:
    CListener(std::string name, std::vector<std::string>& log) : fName(std::move(name)), fLog(log) {}
    void PlaybackStopped() override { fLog.push_back(fName + " stopped"); }
    void PlaybackStarted() override { fLog.push_back(fName + " started"); }

private:
    std::string fName;
    std::vector<std::string>& fLog;
};

// The player without an audio card manager: no driver runs, so nothing stops a source; each
// test starts and ends with a fresh player.
class PlayerWithoutCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CAudioCardManager::DestroyInstance();
        CWavePlayer::DestroyInstance();
        CAudioRenderer::ResetSharedBuffer();
    }
    void TearDown() override { CWavePlayer::DestroyInstance(); }

    void RenderHost(CAudioRenderer& renderer, uint32_t frames, std::vector<std::vector<float>>& channels,
                    bool skipSecond = false)
    {
        std::vector<float*> pointers;
        for (auto& channel : channels) {
            channel.assign(frames, 99.0f);
            pointers.push_back(channel.data());
        }
        if (skipSecond)
            pointers[1] = nullptr;
        renderer.Render(nullptr, frames, nullptr, 0, nullptr, pointers.data(), static_cast<uint32_t>(pointers.size()),
                        nullptr);
    }
};

TEST_F(PlayerWithoutCard, TheRendererPullsInBlocksOf256AndMapsChannelsByParity)
{
    CRampLoop loop;
    CWavePlayer::GetInstance().PlayLoopObject(&loop, nullptr);
    EXPECT_EQ(loop.fRate, 44100u);
    EXPECT_TRUE(loop.fStarted);
    CAudioRenderer renderer;
    renderer.SetEnabled(true);

    std::vector<std::vector<float>> channels(4);
    std::vector<float> delivered;
    for (int call = 0; call < 3; ++call) {
        RenderHost(renderer, 100, channels, call == 1);
        delivered.insert(delivered.end(), channels[0].begin(), channels[0].end());
        EXPECT_EQ(channels[2], channels[0]);
        EXPECT_EQ(channels[3][7], -channels[0][7]);
        if (call == 1) {
            EXPECT_EQ(channels[1][0], 99.0f); // a null channel is skipped, the others filled
        }
    }
    EXPECT_EQ(loop.fPulls, (std::vector<int32_t>{256, 256})); // 100, 100, 56 + 44
    for (size_t i = 0; i < delivered.size(); ++i)
        ASSERT_FLOAT_EQ(delivered[i], static_cast<float>(i) * 1e-4f) << i;

    renderer.SetEnabled(false);
    RenderHost(renderer, 10, channels);
    EXPECT_EQ(channels[0], std::vector<float>(10, 0.0f));
}

TEST_F(PlayerWithoutCard, ALoudSourceIsLimitedAndTheMeterSeesTheClip)
{
    CRampLoop loop;
    loop.fConstant = 1.5f;
    CWavePlayer& player = CWavePlayer::GetInstance();
    player.PlayLoopObject(&loop, nullptr);
    std::vector<float> left(64), right(64);
    float* buffers[2] = {left.data(), right.data()};
    player.Render(buffers, 64);
    EXPECT_EQ(left[0], 1.0f);
    EXPECT_EQ(right[63], -1.0f);
    CWavePlayer::DestroyInstance();

    // A sequencer's output meter gets the limited peaks and the clip flag.
    CSyntheticLoop drums = MakeDrumLoop(1);
    CSliceSequence sequence(drums.sample.get());
    sequence.Reanalyze();
    CTavorinSequencer sequencer(drums.sample.get());
    sequencer.SetBars(1);
    sequencer.SetPreviewEnabled(true);
    sequencer.SetSliceSequence(&sequence);
    sequencer.SetGain(8000);
    sequencer.PlayLoop();
    CWavePlayer::GetInstance().PlaySequencer(&sequencer, nullptr);
    std::vector<float> l(4096), r(4096);
    float* pair[2] = {l.data(), r.data()};
    bool clipped = false;
    for (int block = 0; block < 40 && !clipped; ++block) {
        CWavePlayer::GetInstance().Render(pair, 4096);
        for (float v : l)
            ASSERT_LE(std::fabs(v), 1.0f);
        clipped = sequencer.GetOutputMeter().TakeClip();
    }
    EXPECT_TRUE(clipped);
    CWavePlayer::GetInstance().Render(pair, 4096);
    EXPECT_EQ(sequencer.GetOutputMeter().TakePeakLeft(), 1.0f);
}

TEST_F(PlayerWithoutCard, APlainSampleAtHalfTheRatePlaysEachFrameTwiceAndEnds)
{
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(22050, 3, false, 16));
    const int16_t values[3] = {1000, 3000, -2000};
    sample->WriteInt16Run(0, 3, values, 1);
    std::vector<std::string> log;
    CListener listener("doc", log);
    CWavePlayer& player = CWavePlayer::GetInstance();
    player.PlaySample(sample.get(), &listener);
    EXPECT_TRUE(player.IsPlayingSample(sample.get()));
    std::vector<float> left(8, 5.0f), right(8, 5.0f);
    float* buffers[2] = {left.data(), right.data()};
    player.Render(buffers, 8);
    // The last frame interpolates towards 0; the mono sample feeds both sides.
    const int expected[8] = {1000, 2000, 3000, 500, -2000, -1000, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(left[i], expected[i] * 0.000030518509f) << i;
        EXPECT_EQ(right[i], left[i]);
    }
    EXPECT_EQ(player.GetState(), CWavePlayer::kSampleFinished);
    EXPECT_EQ(log, (std::vector<std::string>{"doc started"}));
}

TEST_F(PlayerWithoutCard, ANewListenerOfThePlayingSequencerTakesOverWithoutARestart)
{
    CSyntheticLoop drums = MakeDrumLoop(1);
    CTavorinSequencer sequencer(drums.sample.get());
    std::vector<std::string> log;
    CListener first("first", log), second("second", log);
    CWavePlayer& player = CWavePlayer::GetInstance();
    player.PlaySequencer(&sequencer, &first);
    player.PlaySequencer(&sequencer, &first);
    player.PlaySequencer(&sequencer, &second);
    ASSERT_EQ(log, (std::vector<std::string>{"first started", "first stopped", "second started"}));
    EXPECT_TRUE(player.IsPlayingSequencer(&sequencer));
    EXPECT_EQ(player.GetState(), CWavePlayer::kPlayingSequencer);
    // No driver runs: Stop does not wait for the sequencer but still detaches it.
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(log.back(), "second stopped");
}

TEST_F(PlayerWithoutCard, ASuspendedRendererIsSilentAtOnceAndNestsOnce)
{
    CRampLoop loop;
    loop.fConstant = 0.5f;
    CWavePlayer::GetInstance().PlayLoopObject(&loop, nullptr);
    CAudioRenderer renderer;
    renderer.SetEnabled(true);
    auto renderOnAudioThread = [&] {
        std::vector<float> left(512, 9.0f), right(512, 9.0f);
        float* outputs[2] = {left.data(), right.data()};
        const auto start = std::chrono::steady_clock::now();
        std::thread audio([&] { renderer.Render(nullptr, 512, nullptr, 0, nullptr, outputs, 2, nullptr); });
        audio.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        return left[511];
    };
    EXPECT_EQ(renderOnAudioThread(), 0.5f);
    renderer.Suspend();
    renderer.Suspend();
    EXPECT_TRUE(renderer.IsSuspended());
    EXPECT_EQ(renderOnAudioThread(), 0.0f);
    renderer.Resume();
    EXPECT_EQ(renderOnAudioThread(), 0.0f);
    renderer.Resume();
    EXPECT_FALSE(renderer.IsSuspended());
    EXPECT_EQ(renderOnAudioThread(), 0.0f); // the suspension stopped playback
    CWavePlayer::GetInstance().PlayLoopObject(&loop, nullptr);
    EXPECT_EQ(renderOnAudioThread(), 0.5f);
}

TEST_F(PlayerWithoutCard, ARenderThatFindsThePlayerLockedReturnsSilenceWithoutWaiting)
{
    CRampLoop loop;
    loop.fConstant = 0.5f;
    loop.fHold = true;
    CWavePlayer& player = CWavePlayer::GetInstance();
    player.PlayLoopObject(&loop, nullptr);
    std::thread holder([&] {
        std::vector<float> left(64), right(64);
        float* buffers[2] = {left.data(), right.data()};
        player.Render(buffers, 64);
    });
    while (!loop.fRendering)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The other thread keeps the lock until this render has returned: waiting for it would
    // render the loop's 0.5 once it let go.
    std::vector<float> left(64, 9.0f), right(64, 9.0f);
    float* buffers[2] = {left.data(), right.data()};
    player.Render(buffers, 64);
    loop.fHold = false;
    holder.join();
    EXPECT_EQ(left, std::vector<float>(64, 0.0f));
    EXPECT_EQ(right, std::vector<float>(64, 0.0f));
    EXPECT_EQ(loop.fPulls.size(), 1u);
}

TEST_F(PlayerWithoutCard, SuspendingFailsWithNoMutexWhenTheAudioThreadKeepsTheLock)
{
    // Stuck for longer than the player's stop and the suspension wait together.
    CRampLoop loop;
    loop.fBlockFor = std::chrono::milliseconds(4500);
    CWavePlayer::GetInstance().PlayLoopObject(&loop, nullptr);
    CAudioRenderer renderer;
    renderer.SetEnabled(true);
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        renderer.Render(nullptr, 256, nullptr, 0, nullptr, outputs, 2, nullptr);
    });
    while (!loop.fRendering)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try {
        renderer.Suspend();
        ADD_FAILURE() << "suspended";
    } catch (const std::runtime_error& caught) {
        EXPECT_STREQ(caught.what(), "no mutex");
    }
    EXPECT_FALSE(renderer.IsSuspended());
    audio.join();
    loop.fBlockFor = std::chrono::milliseconds(0);
    renderer.Suspend(); // the lock is free again
    renderer.Resume();
}

// The audio card manager over the real library; SDL's dummy device stands for a card.
class AudioCardManager : public ::testing::Test
{
protected:
    void SetUp() override { CWavePlayer::DestroyInstance(); }
    void TearDown() override
    {
        CAudioCardManager::DestroyInstance();
        CWavePlayer::DestroyInstance();
    }
    static NSLjudraUtils::TDriverSpecPtr MMESpec()
    {
        for (const auto& spec : NSLjudraUtils::GetSelectableDriverSpecs())
            if (NSLjudraUtils::GetSpecFamily(*spec) == u"MME")
                return spec;
        return {};
    }
    // Lets the library deliver its notices, as the idle path does.
    static void Idle(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            CAudioCardManager::GetInstance().OnIdle();
        }
    }

    NSTestSupport::CFakeProgramServices fServices;
};

class CCountingListener : public IAudioCardManagerListener
{
public:
    void AudioCardChanged() override
    {
        ++fCalls;
        if (fThrow)
            throw std::runtime_error("listener");
    }
    int fCalls{0};
    bool fThrow{false};
};

TEST_F(AudioCardManager, StartsOnTheNullDriverAt44100AndNotifiesItsListeners)
{
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    EXPECT_EQ(manager.GetSampleRate(), 44100u);
    EXPECT_FALSE(manager.IsDriverRunning());
    EXPECT_TRUE(manager.IsAudioUnavailable());
    EXPECT_TRUE(manager.GetRenderer().IsEnabled());
    EXPECT_EQ(NSTrasko::CIdleScheduler::GetInstance().GetBucket(24).fClients.size(), 1u);

    CCountingListener throwing, twice;
    throwing.fThrow = true;
    manager.AddListener(&throwing);
    manager.AddListener(&twice);
    manager.AddListener(&twice);
    manager.NotifyListeners();
    EXPECT_EQ(throwing.fCalls, 1);
    EXPECT_EQ(twice.fCalls, 2);
    manager.RemoveListener(&twice);
    manager.RemoveListener(&throwing);
    manager.NotifyListeners();
    EXPECT_EQ(twice.fCalls, 3); // only the first entry went
    manager.RemoveListener(&twice);
    CAudioCardManager::DestroyInstance();
    EXPECT_TRUE(NSTrasko::CIdleScheduler::GetInstance().GetBucket(24).fClients.empty());
}

TEST_F(AudioCardManager, ARunningDriverPlaysTheLoopAndStopsThroughTheIdlePath)
{
    const auto mme = MMESpec();
    ASSERT_TRUE(mme) << "SDL's dummy device lists one output";
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    ASSERT_TRUE(manager.SelectDriver(*mme));
    EXPECT_TRUE(manager.IsDriverRunning());
    EXPECT_FALSE(manager.IsAudioUnavailable());
    Idle();

    CSyntheticLoop drums = MakeDrumLoop(1);
    CSliceSequence sequence(drums.sample.get());
    sequence.Reanalyze();
    CTavorinSequencer sequencer(drums.sample.get());
    sequencer.SetSliceSequence(&sequence);
    std::vector<std::string> log;
    CListener document("doc", log);
    sequencer.PlayLoop();
    CWavePlayer& player = CWavePlayer::GetInstance();
    player.PlaySequencer(&sequencer, &document);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(sequencer.IsActive());
    // Going to the background while something plays keeps the card.
    manager.ReleaseAudio();
    EXPECT_FALSE(manager.IsAudioUnavailable());
    EXPECT_TRUE(player.IsPlaying());

    // A suspension stops playback first (the document then changes its sample).
    {
        CAudioSuspender outer;
        CAudioSuspender inner;
        EXPECT_TRUE(manager.IsAudioUnavailable());
        EXPECT_FALSE(player.IsPlaying());
    }
    EXPECT_FALSE(manager.IsAudioUnavailable());
    ASSERT_EQ(log, (std::vector<std::string>{"doc started", "doc stopped"}));

    // A sequencer that ends by itself is stopped from the player's idle call.
    sequencer.PlaySliceAt(0);
    player.PlaySequencer(&sequencer, &document);
    for (int i = 0; i < 200 && player.IsPlaying(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        player.OnIdle();
    }
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(log.back(), "doc stopped");

    // Background: released only while nothing plays, then reopened.
    manager.ReleaseAudio();
    EXPECT_TRUE(manager.IsAudioUnavailable());
    manager.ReacquireAudio();
    EXPECT_TRUE(manager.IsDriverRunning());
    EXPECT_TRUE(fServices.GetShownAlerts().empty());
}

TEST_F(AudioCardManager, AFailedDriverShowsTheAlertAndAReturningOneIsSwitchedToLater)
{
    const auto mme = MMESpec();
    ASSERT_TRUE(mme);
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    ASSERT_TRUE(manager.SelectDriver(*mme));
    // The library's failure notice, as its idle call delivers it.
    manager.GetRenderer().OnDriverFailed(nullptr);
    EXPECT_FALSE(manager.IsDriverRunning());
    ASSERT_EQ(fServices.GetShownAlerts().size(), 1u);
    EXPECT_EQ(fServices.GetShownAlerts()[0], NSTrasko::AlertResourceID(129, 1120));
    // A second notice for a driver already marked broken changes nothing.
    manager.GetRenderer().OnDriverFailed(nullptr);
    EXPECT_EQ(fServices.GetShownAlerts().size(), 1u);

    const auto waitForTheDriver = [&] {
        const auto start = std::chrono::steady_clock::now();
        while (!manager.IsDriverRunning() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            Idle();
        EXPECT_TRUE(manager.IsDriverRunning());
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    };
    // The failed driver is in the list the library announces (the first one the manager hears
    // of): the manager goes back to it after the delay, and tells its handler of the list.
    int listChanges = 0;
    manager.SetDriverListChangedHandler([&] { ++listChanges; });
    manager.GetRenderer().OnDriverListChanged(nullptr);
    EXPECT_EQ(listChanges, 1);
    EXPECT_FALSE(manager.IsDriverRunning());
    waitForTheDriver();
    manager.SetDriverListChangedHandler(nullptr);

    manager.SelectDriver(*NSLjudraUtils::GetDefaultDriverSpec());
    manager.ScheduleDriverSwitch(mme, 200);
    waitForTheDriver();
}

// After a failure only a driver new to the list brings the switch back: the driver that failed
// when it is new (the list was not seen before), not when the list seen last held it already,
// and nothing when what is new is not the driver that was set (the null driver).
TEST_F(AudioCardManager, OnlyADriverNewToTheListIsSwitchedBackTo)
{
    struct Case
    {
        const char* what;
        bool nullDriver;    // the driver set when it fails
        bool listSeenFirst; // a list notice while it still works
        bool comesBack;
    };
    const Case cases[] = {
        {"the failed driver is new to the list", false, false, true},
        {"the failed driver was in the list seen last", false, true, false},
        {"new drivers, but the one set is not among them", true, false, false},
    };
    const auto mme = MMESpec();
    ASSERT_TRUE(mme);
    for (const Case& c : cases) {
        CAudioCardManager::DestroyInstance();
        CWavePlayer::DestroyInstance();
        CAudioCardManager& manager = CAudioCardManager::GetInstance();
        ASSERT_TRUE(manager.SelectDriver(c.nullDriver ? *NSLjudraUtils::GetDefaultDriverSpec() : *mme)) << c.what;
        if (c.listSeenFirst)
            manager.GetRenderer().OnDriverListChanged(nullptr);
        manager.GetRenderer().OnDriverFailed(nullptr);
        ASSERT_FALSE(manager.GetClient().IsDriverWorking()) << c.what;
        manager.GetRenderer().OnDriverListChanged(nullptr);
        // Past the switch's delay, the idle path takes any switch that was scheduled.
        const auto noticed = std::chrono::steady_clock::now();
        do
            Idle();
        while (std::chrono::steady_clock::now() - noticed < std::chrono::milliseconds(300));
        EXPECT_EQ(manager.GetClient().IsDriverWorking(), c.comesBack) << c.what;
    }
}

TEST_F(AudioCardManager, KnobTimesFollowTheCardsRate)
{
    EXPECT_EQ(CTavorinSampler::GetEnvelopeTimeMs(0), 0.0f);
    EXPECT_EQ(CTavorinSampler::GetEnvelopeTimeMs(-5), 0.0f);
    const float decay = CTavorinSampler::GetEnvelopeDecayTimeMs(1023);
    EXPECT_TRUE(std::isinf(decay) && decay < 0.0f);

    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    const float at44100 = CTavorinSampler::GetEnvelopeTimeMs(500);
    const float decayAt44100 = CTavorinSampler::GetEnvelopeDecayTimeMs(500);
    EXPECT_EQ(at44100, CDSPTables(44100).GetTimeMs(500));
    // The shown decay time is when the level, falling by the index's factor each 64-frame
    // block, reaches 6.25e-5 (about -84 dB), to within a block.
    const float factor = CDSPTables(44100).GetDecayFactorTable()[500];
    ASSERT_LT(factor, 1.0f);
    double level = 1.0;
    int32_t blocks = 0;
    for (; level > 6.25e-5; ++blocks)
        level *= factor;
    const double blockMs = 64 * 1000.0 / 44100;
    EXPECT_NEAR(decayAt44100, blocks * blockMs, blockMs);
    const auto mme = MMESpec();
    ASSERT_TRUE(mme);
    NSLjudraUtils::CDriverSettings settings;
    settings.SetSampleRate(48000);
    ASSERT_TRUE(manager.SelectDriverWithSettings(*mme, settings));
    for (int i = 0; i < 50 && manager.GetSampleRate() != 48000; ++i)
        Idle();
    ASSERT_EQ(manager.GetSampleRate(), 48000u);
    EXPECT_EQ(CTavorinSampler::GetEnvelopeTimeMs(500), CDSPTables(48000).GetTimeMs(500));
    EXPECT_NE(CTavorinSampler::GetEnvelopeDecayTimeMs(500), decayAt44100);
}

} // namespace
