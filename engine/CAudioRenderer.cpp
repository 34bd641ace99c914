/*
 * Carries audio from the wave player to the driver in fixed pulls and passes the driver's notices
 * on to the card manager. A static stereo buffer sits between the two, so the player's block size
 * does not depend on the driver's. Suspend and Resume are called in pairs and hold the render lock
 * between them, while Render merely tries that lock and writes silence when it is taken. The
 * enabled flag gates both the sound and the manager calls in the notice handlers.
 */
#include "engine/CAudioRenderer.h"

#include <algorithm>
#include <stdexcept>

#include "base/CExceptionBodyBuilder.h"
#include "base/CExceptionBodyRef.h"
#include "base/FailureCodes.h"
#include "bindings/codes/LjudraFailureCodes.h"
#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

namespace {

// Shared by every renderer: what the last pull left for the next call.
float gLeft[CAudioRenderer::kPullFrames];
float gRight[CAudioRenderer::kPullFrames];
// Index of the next undelivered frame; kPullFrames means the buffer is used up, so the first
// Render starts with a pull.
uint32_t gReadPosition = CAudioRenderer::kPullFrames;

const NSTrasko::TResourceID kDriverStoppedAlert = NSTrasko::AlertResourceID(129, 1120);
const NSTrasko::TResourceID kDriverBrokenAlert = NSTrasko::AlertResourceID(129, 1121);

void Silence(float** outputs, uint32_t outputCount, uint32_t frames)
{
    for (uint32_t c = 0; c < outputCount; ++c)
        if (outputs[c] != nullptr)
            std::fill(outputs[c], outputs[c] + frames, 0.0f);
}

} // namespace

// A renderer destroyed while still suspended gives its lock back before the mutex member goes.
CAudioRenderer::~CAudioRenderer()
{
    if (fHoldsRenderLock)
        fRenderLock.Unlock();
}

void CAudioRenderer::ResetSharedBuffer() { gReadPosition = kPullFrames; }

void CAudioRenderer::Render(NSLjudra2::IClient*, uint32_t frames, float**, uint32_t, const NSLjudra2::CTimeInfo*,
                            float** outputs, uint32_t outputCount, const NSLjudra2::CTimeInfo*)
{
    // Without output pointers the loop below still runs, with no channels to fill, so the player
    // advances as usual.
    if (outputs == nullptr)
        outputCount = 0;
    NSEngine::CMutexTryLock lock(fRenderLock);
    CWavePlayer* player = CWavePlayer::GetExistingInstance();
    if (!fEnabled || !lock.IsLocked() || player == nullptr) {
        Silence(outputs, outputCount, frames);
        return;
    }
    float* const pulled[2] = {gLeft, gRight};
    uint32_t offset = 0;
    // With an empty buffer, a request for 300 frames pulls twice, copies 256 + 44 and leaves the
    // read position at 44; the next 300 take the remaining 212 first, then 88 from a new pull.
    while (offset < frames) {
        if (gReadPosition == kPullFrames) {
            player->Render(pulled, kPullFrames);
            gReadPosition = 0;
        }
        const uint32_t n = std::min(frames - offset, kPullFrames - gReadPosition);
        for (uint32_t c = 0; c < outputCount; ++c)
            if (outputs[c] != nullptr)
                std::copy_n((c % 2 == 0 ? gLeft : gRight) + gReadPosition, n, outputs[c] + offset);
        gReadPosition += n;
        offset += n;
    }
}

void CAudioRenderer::Suspend()
{
    if (fSuspendCount == 0) {
        if (CWavePlayer* player = CWavePlayer::GetExistingInstance())
            player->Stop();
        if (!fHoldsRenderLock)
            fHoldsRenderLock = NSEngine::TryLockFor(fRenderLock, kSuspendWaitMs);
        // Thrown before the count goes up, so a failed Suspend must not be matched by a Resume.
        if (!fHoldsRenderLock) {
            NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
            builder.AttachException(std::runtime_error("no mutex"));
            NSCorvel::ThrowException(builder);
        }
    }
    ++fSuspendCount;
}

void CAudioRenderer::Resume()
{
    if (--fSuspendCount == 0 && fHoldsRenderLock) {
        fHoldsRenderLock = false;
        fRenderLock.Unlock();
    }
}

void CAudioRenderer::OnDriverFailed(NSLjudra2::IClient*)
{
    NSTrasko::TResourceID alert = kDriverStoppedAlert;
    try {
        if (fEnabled) {
            CAudioCardManager* manager = CAudioCardManager::GetExistingInstance();
            // A driver already marked as not working returns here, so repeated notices raise no
            // further alert. A disabled renderer skips this block and still shows the alert.
            if (manager == nullptr || !manager->GetClient().IsDriverWorking())
                return;
            // Marked before the rate is synchronised, so the mark stays even if that call throws.
            manager->GetClient().SetDriverWorking(false);
            manager->SyncSampleRate();
        }
    } catch (const std::exception& caught) {
        if (NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&caught), NSLjudraUtils::kAudioDriverTargetType))
            alert = kDriverBrokenAlert;
    } catch (...) {}
    try {
        NSTrasko::GetProgramServices().ShowAlert(alert, false);
    } catch (...) {}
}

void CAudioRenderer::OnDriverFormatChanged(NSLjudra2::IClient*, const NSLjudra2::CDriverSettings*)
{
    if (!fEnabled)
        return;
    if (CAudioCardManager* manager = CAudioCardManager::GetExistingInstance())
        manager->SyncSampleRate();
}

void CAudioRenderer::OnDriverListChanged(NSLjudra2::IClient*)
{
    if (!fEnabled)
        return;
    if (CAudioCardManager* manager = CAudioCardManager::GetExistingInstance())
        manager->OnDriverListChanged();
}

} // namespace NSTavorin
