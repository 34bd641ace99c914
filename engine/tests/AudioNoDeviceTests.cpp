// With no usable audio device (SDL has no driver): no driver the program may choose works, the
// manager stays on the silent fallback and says that no driver runs; a failed reopen after the
// program comes back shows its alert.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SyntheticLoop.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "engine/CAudioCardManager.h"
#include "engine/CTavorinSequencer.h"
#include "engine/CWavePlayer.h"
#include "framework/tests/FakeProgramServices.h"

using namespace NSTavorin;

namespace {

TEST(AudioWithoutDevice, NoDriverRunsAndPlaybackStaysSilent)
{
    NSTestSupport::CFakeProgramServices services;
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    // What the program does at start-up: try each selectable driver in the offered order.
    NSLjudraUtils::TDriverSpecList specs = NSLjudraUtils::GetSelectableDriverSpecs();
    NSLjudraUtils::SortDriverSpecsByFamily(specs);
    for (const auto& spec : specs) {
        try {
            manager.SelectDriver(*spec);
        } catch (...) {}
        EXPECT_FALSE(manager.GetClient().IsDriverWorking()) << "a driver plays without a device";
        EXPECT_FALSE(manager.IsDriverRunning());
        manager.OnIdle();
    }
    EXPECT_TRUE(manager.IsAudioUnavailable());

    // Coming back to a driver that cannot open: alert 2402 unless the null driver was set.
    if (!specs.empty()) {
        manager.ReleaseAudio();
        manager.ReacquireAudio();
        ASSERT_FALSE(services.GetShownAlerts().empty());
        EXPECT_EQ(services.GetShownAlerts().back(), NSTrasko::AlertResourceID(129, 2402));
    }

    // The null driver renders silently and counts as no driver running; a stop still detaches
    // the sequencer, which the null driver's thread would otherwise go on rendering.
    services.ClearShownAlerts();
    ASSERT_TRUE(manager.SelectDriver(*NSLjudraUtils::GetDefaultDriverSpec()));
    EXPECT_TRUE(manager.GetClient().IsDriverWorking());
    EXPECT_FALSE(manager.IsDriverRunning());
    CSyntheticLoop drums = MakeDrumLoop(1);
    CTavorinSequencer sequencer(drums.sample.get());
    CWavePlayer::GetInstance().PlaySequencer(&sequencer, nullptr);
    CWavePlayer::GetInstance().Stop();
    EXPECT_FALSE(CWavePlayer::GetInstance().IsPlaying());
    manager.OnIdle();
    EXPECT_TRUE(services.GetShownAlerts().empty());
    CAudioCardManager::DestroyInstance();
    CWavePlayer::DestroyInstance();
}

} // namespace
