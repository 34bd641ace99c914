#pragma once
#include <atomic>
#include <cstdint>

#include "engine/EngineSupport.h"
#include "libs/ljudra/Ljudra.h"

namespace NSTavorin {

// The program's render callback: on the driver's thread it fills the driver's outputs from the
// wave player, pulling 256 frames at a time whatever the driver's buffer size. The
// user-interface thread suspends it around sample edits; it then renders silence.
class CAudioRenderer : public NSLjudra2::IRenderer
{
public:
    static constexpr uint32_t kPullFrames = 256;
    static constexpr uint32_t kSuspendWaitMs = 2000;

    CAudioRenderer() = default;
    virtual ~CAudioRenderer();
    CAudioRenderer(const CAudioRenderer&) = delete;
    CAudioRenderer& operator=(const CAudioRenderer&) = delete;

    // Never allocates, waits or throws: a disabled renderer or a busy lock gives silence.
    // Even output channels get the left signal, odd ones the right; null channels are skipped.
    void Render(NSLjudra2::IClient* client, uint32_t frames, float** inputs, uint32_t inputCount,
                const NSLjudra2::CTimeInfo* inputTime, float** outputs, uint32_t outputCount,
                const NSLjudra2::CTimeInfo* outputTime) override;
    // Marks the driver broken, follows its rate and shows an alert.
    void OnDriverFailed(NSLjudra2::IClient* client) override;
    void OnDriverFormatChanged(NSLjudra2::IClient* client, const NSLjudra2::CDriverSettings* settings) override;
    void OnDriverListChanged(NSLjudra2::IClient* client) override;

    void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool IsEnabled() const { return fEnabled; }
    bool IsSuspended() const { return fSuspendCount > 0; }
    // The first suspension stops the wave player and takes the render lock (waiting at most
    // 2000 ms, else a runtime error "no mutex"); the matching last Resume gives it back.
    void Suspend();
    void Resume();

    // Forgets the frames left over from the last pull (tests start from a clean buffer).
    static void ResetSharedBuffer();

private:
    int32_t fSuspendCount{0};
    NSEngine::CMutexOwner fRenderLock;
    bool fHoldsRenderLock{false};
    std::atomic<bool> fEnabled{false};
};

} // namespace NSTavorin
