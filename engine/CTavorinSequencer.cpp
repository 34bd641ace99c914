/*
 * Plays the slices of a recording at a chosen tempo, either in real time or block by block
 * offline. Interface calls take the state lock, pick a slice from the play list and post a
 * command; Render(), on the audio thread, merely tries the locks, runs the command and then, per
 * 64-frame block, updates the position, steps the loop and runs the sampler followed by the
 * equalizer. While looping, fLoopSlice is the slice last started, fStartPosition the one after it,
 * and fCountdown the output frames still between them. The play list is owned here and must be
 * sorted by start, because slices are found by binary search.
 */
#include "engine/CTavorinSequencer.h"

#include <algorithm>
#include <stdexcept>

#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "framework/FrameworkClock.h"

namespace {

uint32_t SampleRateOf(const CABCWaveSample* sample)
{
    // Without a sample the rate falls back to 44100, so the sampler and equalizer can be built
    // before a sample is set.
    return NSEngine::ClampSourceRate(sample ? sample->GetSampleRate() : 44100);
}

// Stands in for a null fPlayList so that PlayList() can return a reference; indexing still needs a
// check for an empty list first.
const TPlayList kEmptyList;

} // namespace

CTavorinSequencer::CTavorinSequencer(CABCWaveSample* sample)
    : fWaveSample(sample), fSampler(sample, SampleRateOf(sample)), fEqualizer(SampleRateOf(sample))
{
    const uint32_t loopTempo = CalcLoopTempo();
    // 0 means that no tempo could be derived, for example from an empty loop, and fTempo then
    // keeps its initial value.
    if (loopTempo != 0)
        fTempo = NSEngine::Clamp(loopTempo, kMinTempo, kMaxTempo);
}

CTavorinSequencer::CTavorinSequencer(const CTavorinSequencer& other)
    : fWaveSample(other.fWaveSample), fSliceSequence(other.fSliceSequence), fSampler(other.fSampler),
      fEqualizer(other.fEqualizer), fSilenceSelected(other.fSilenceSelected), fTempo(other.fTempo),
      fNumerator(other.fNumerator), fDenominator(other.fDenominator), fBars(other.fBars), fBeats(other.fBeats),
      fPreviewEnabled(other.fPreviewEnabled)
{
    // The play list is copied in depth because the destructor deletes it, while the sample and
    // slice sequence pointers are shared. The list must be in place before the start position is
    // derived from it; the source's own position is not taken over.
    if (other.fPlayList)
        InstallPlayList(new TPlayList(*other.fPlayList));
    ResetPlayPositionToLoop();
}

CTavorinSequencer::~CTavorinSequencer() { delete fPlayList; }

// The result is in thousandths of a beat per minute: 88200 frames at 44100 Hz last 1/30 minute, so
// 4 beats give 120 * 1000 = 120000.
uint32_t CTavorinSequencer::TempoFromLength(int64_t frames, uint32_t rate, uint32_t beats)
{
    const double minutes = static_cast<double>(frames) / (static_cast<double>(rate) * 60.0);
    // Written as a negation so that NaN (0 frames at rate 0) is caught along with zero and
    // negative lengths.
    if (!(minutes > 0.0))
        return 0;
    // The cap is applied while the value is still a double, since converting one that is too large
    // for uint32_t is undefined.
    return static_cast<uint32_t>(std::min(static_cast<double>(beats) / minutes * 1000.0 + 0.5, 999999.0));
}

uint32_t CTavorinSequencer::CalcLoopTempo() const
{
    // Two bars with a numerator of 4 plus 1 extra beat make 9 beats. The length below is taken in
    // 64 bits and turns negative if the loop end lies before its start, which yields tempo 0.
    const uint32_t beats = fBars * fNumerator + fBeats;
    return TempoFromLength(int64_t{LoopEnd()} - LoopStart(), GetSourceSampleRate(), beats);
}

// Tempo may come from a file; 0 would divide by zero on the audio thread.
void CTavorinSequencer::SetTempo(uint32_t tempo)
{
    NSEngine::CMutexLock lock(fStateLock);
    fTempo = NSEngine::Clamp(tempo, kMinTempo, kMaxTempo);
}

void CTavorinSequencer::SetTimeSignature(uint32_t numerator, uint32_t denominator)
{
    NSEngine::CMutexLock lock(fStateLock);
    fNumerator = numerator;
    fDenominator = denominator;
}

void CTavorinSequencer::SetBars(uint32_t bars)
{
    NSEngine::CMutexLock lock(fStateLock);
    fBars = bars;
}

void CTavorinSequencer::SetBeats(uint32_t beats)
{
    NSEngine::CMutexLock lock(fStateLock);
    fBeats = beats;
}

void CTavorinSequencer::SetPreviewEnabled(bool enabled)
{
    NSEngine::CMutexLock lock(fStateLock);
    fPreviewEnabled = enabled;
}

void CTavorinSequencer::SetSilenceSelected(bool silence)
{
    NSEngine::CMutexLock lock(fStateLock);
    fSilenceSelected = silence;
}

void CTavorinSequencer::SetLoopStart(uint32_t frame)
{
    NSEngine::CMutexLock lock(fStateLock);
    if (fWaveSample)
        fWaveSample->SetLoopStart(frame);
}

void CTavorinSequencer::SetLoopEnd(uint32_t frame)
{
    NSEngine::CMutexLock lock(fStateLock);
    if (fWaveSample)
        fWaveSample->SetLoopEnd(frame);
}

void CTavorinSequencer::SetOutputSampleRate(uint32_t rate)
{
    fSampler.SetOutputSampleRate(rate);
    fEqualizer.SetSampleRate(rate);
}

uint32_t CTavorinSequencer::GetSourceSampleRate() const { return SampleRateOf(fWaveSample); }

// A negative count becomes 0 here, so it cannot turn into a huge limit in the unsigned comparisons
// of LoopStart() and LoopEnd().
int32_t CTavorinSequencer::FrameCount() const { return fWaveSample ? std::max(fWaveSample->GetFrameCount(), 0) : 0; }

// Locators are kept inside the sample whatever a file stored.
int32_t CTavorinSequencer::LoopStart() const
{
    // Comparing unsigned makes a locator above the int32_t range end up at the frame count instead
    // of going negative in the cast.
    return fWaveSample ? static_cast<int32_t>(std::min<uint32_t>(fWaveSample->GetLoopStart(), FrameCount())) : 0;
}

int32_t CTavorinSequencer::LoopEnd() const
{
    return fWaveSample ? static_cast<int32_t>(std::min<uint32_t>(fWaveSample->GetLoopEnd(), FrameCount())) : 0;
}

int32_t CTavorinSequencer::SourceToOutputFramesScaled(int64_t frames, bool scale) const
{
    // With a loop tempo of 120000 and fTempo at 60000, 1000 source frames become 2000 before the
    // rate conversion. A loop tempo of 0 makes every scaled length 0, which is one reason why the
    // scheduling code enforces a minimum of one block.
    double v = static_cast<double>(frames);
    if (scale)
        v = static_cast<double>(CalcLoopTempo()) * static_cast<double>(frames) / static_cast<double>(fTempo);
    // Kept well inside 32 bits so that timeline sums of a few terms cannot overflow.
    const int32_t limit = 1 << 30;
    return NSEngine::Clamp(
        NSEngine::SaturateToInt32(static_cast<double>(GetOutputSampleRate()) * v / GetSourceSampleRate() + 0.5), -limit,
        limit);
}

uint32_t CTavorinSequencer::SourceToOutputFrames(int32_t frames) const { return static_cast<uint32_t>(S(frames)); }

const TPlayList& CTavorinSequencer::PlayList() const { return fPlayList ? *fPlayList : kEmptyList; }

// Returns the last entry that starts at or before frame. With starts 0, 100 and 200, frame 150
// gives index 1, and a frame before the first start gives 0. An empty list also gives 0, which is
// no valid index, so callers must rule that out.
size_t CTavorinSequencer::FindEntryAt(const TPlayList& list, int32_t frame)
{
    auto it = std::upper_bound(list.begin(), list.end(), frame,
                               [](int32_t f, const TPlayListEntry& e) { return f < e.fStart; });
    const size_t after = static_cast<size_t>(it - list.begin());
    return after == 0 ? 0 : after - 1;
}

// Finds the first entry at or after the loop start. If there is none it returns the last entry,
// which then starts before the loop, so callers that need a slice inside the loop must compare its
// start themselves.
size_t CTavorinSequencer::FindFirstLoopEntry(const TPlayList& list) const
{
    const int32_t ls = LoopStart();
    size_t e = FindEntryAt(list, ls);
    if (list[e].fStart < ls && e + 1 < list.size())
        ++e;
    return e;
}

// Chooses what follows frame in loop playback. With starts 0, 100, 200, 300 and a loop of 100 to
// 300, 0 leads to 100 and 100 to 200, but 200 goes back to 100 because 300 is no longer inside.
// From 300, behind the loop, playback runs to the end of the list and wraps to entry 0.
size_t CTavorinSequencer::FindNextEntry(const TPlayList& list, int32_t frame) const
{
    const int32_t ls = LoopStart();
    const int32_t le = LoopEnd();
    const size_t e = FindEntryAt(list, frame);
    const bool hasNext = e + 1 < list.size();
    if (frame < le) {
        if (frame < list[e].fStart)
            return list[e].fStart >= le ? FindFirstLoopEntry(list) : e;
        if (!hasNext) {
            const size_t first = FindFirstLoopEntry(list);
            // The first loop entry may be the fallback that starts before the loop; in that case
            // the whole list starts over.
            return (frame >= ls && list[first].fStart >= ls) ? first : 0;
        }
        return list[e + 1].fStart >= le ? FindFirstLoopEntry(list) : e + 1;
    }
    if (frame >= list[e].fStart)
        return hasNext ? e + 1 : 0;
    return e;
}

// Recomputes fTime for a slice by walking the list from the origin, which is the loop start for
// slices at or behind it and the sample start for earlier ones. The walk applies the same
// one-block minimum as ScheduleNextSlice(), so both arrive at matching times.
void CTavorinSequencer::ResetTimeline(const TPlayList& list, int32_t slice)
{
    const int32_t ls = LoopStart();
    int32_t origin = 0;
    size_t first = 0;
    if (slice >= ls) {
        origin = ls;
        first = FindFirstLoopEntry(list);
    }
    fTime = R(S(int64_t{list[first].fStart} - origin));
    for (size_t i = first + 1; i < list.size() && list[i].fStart <= slice; ++i)
        fTime = std::max(R(S(int64_t{list[i].fStart} - origin)), fTime + kBlockFrames);
    // ScheduleNextSlice() begins by adding fDuration to fTime; an old value would move the fresh
    // timeline forward.
    fDuration = 0;
}

// Expects fLoopSlice to be the slice starting now and fStartPosition the one after it, and sets
// the countdown between them. Targets are absolute times, so a slice delayed by the one-block
// minimum is made up for later: from time 0, targets 40 and 200 give countdowns of 64 and then
// 136.
void CTavorinSequencer::ScheduleNextSlice()
{
    const int32_t cur = fLoopSlice;
    const int32_t next = fStartPosition;
    const int32_t ls = LoopStart();
    const int32_t le = LoopEnd();
    fTime += fDuration;
    if (next > cur) {
        if (cur < ls && ls <= next) {
            // Playback enters the loop here. The countdown is still measured from the sample
            // start, but afterwards time counts from the loop start, so fTime is set directly and
            // fDuration stays 0.
            fCountdown = std::max(R(S(next)), fTime + kBlockFrames) - fTime;
            fTime = R(S(int64_t{next} - ls));
            fDuration = 0;
        } else {
            const int32_t t = cur >= ls ? R(S(int64_t{next} - ls)) : R(S(next));
            fCountdown = std::max(t, fTime + kBlockFrames) - fTime;
            fDuration = fCountdown;
        }
    } else {
        // The next slice lies at or before the current one, so playback wraps. In a loop of 100 to
        // 300, going from 200 back to 100 takes 200 + 0 - 100 = 100 source frames; a single slice
        // that follows itself takes the full loop length. Outside the loop the way leads over the
        // end of the sample.
        int64_t c;
        if (cur >= ls && cur < le)
            c = int64_t{S(int64_t{le} - ls)} + S(next >= ls ? int64_t{next} - ls : next) - S(int64_t{cur} - ls);
        else
            c = int64_t{S(FrameCount())} + S(next) - S(cur);
        fCountdown = std::max(R(NSEngine::SaturateToInt32(static_cast<double>(c))), kBlockFrames);
        fTime = next >= ls ? R(S(int64_t{next} - ls)) : R(S(next));
        fDuration = 0;
    }
    // LoopStep() compares against these two tempos to rescale the times computed here when either
    // changes.
    fScheduledLoopTempo = static_cast<int32_t>(CalcLoopTempo());
    fScheduledTempo = static_cast<int32_t>(fTempo);
}

// ---- transport (user-interface thread) ----

void CTavorinSequencer::PlayLoop()
{
    NSEngine::CMutexLock lock(fStateLock);
    if (fState == kPlayingLoop)
        return;
    if (!HasSlicesToPlay())
        throw std::out_of_range("empty play list");
    const TPlayList& list = PlayList();
    // Nothing sounds yet: the entry is stored and the command posted last, and ExecuteCommand()
    // starts the voice on the audio thread.
    fCurrentEntry = list[FindEntryAt(list, fStartPosition)];
    fStartPosition = fReportedPosition = fCurrentEntry.fStart;
    fFollowsVoice = true;
    fCommand = kPlayLoopCommand;
}

void CTavorinSequencer::PlaySliceAt(int32_t frame)
{
    NSEngine::CMutexLock lock(fStateLock);
    if (!HasSlicesToPlay())
        throw std::out_of_range("empty play list");
    const TPlayList& list = PlayList();
    fCurrentEntry = list[FindEntryAt(list, frame)];
    fStartPosition = fReportedPosition = fCurrentEntry.fStart;
    fFollowsVoice = true;
    fCommand = kPlaySliceCommand;
}

void CTavorinSequencer::PlayPreviousSlice()
{
    NSEngine::CMutexLock lock(fStateLock);
    if (!HasSlicesToPlay())
        throw std::out_of_range("empty play list");
    const TPlayList& list = PlayList();
    const int32_t ls = LoopStart();
    const int32_t le = LoopEnd();
    const size_t n = list.size();
    const size_t e = FindEntryAt(list, fStartPosition);
    auto previous = [&](size_t i) { return i > 0 ? i - 1 : (n > 1 ? n - 1 : i); };
    size_t target = previous(e);
    // Stepping back from the first slice of the loop goes to the slice that holds the loop's last
    // frame. With slices at 0, 100, 200, 300 and a loop of 100 to 300, 100 is followed by 200, not
    // 0.
    if (list[e].fStart >= ls && list[e].fStart < le && list[target].fStart < ls)
        target = FindEntryAt(list, le - 1);
    fCurrentEntry = list[target];
    fStartPosition = fReportedPosition = fCurrentEntry.fStart;
    fFollowsVoice = true;
    fCommand = kPlaySliceCommand;
}

void CTavorinSequencer::PlayCurrentSliceAndMoveToNext()
{
    NSEngine::CMutexLock lock(fStateLock);
    if (!HasSlicesToPlay())
        throw std::out_of_range("empty play list");
    const TPlayList& list = PlayList();
    fCurrentEntry = list[FindEntryAt(list, fStartPosition)];
    fCommand = kPlaySliceCommand;
    // The position of the slice being played must be reported before fStartPosition moves on to
    // the next one.
    fReportedPosition = fStartPosition;
    fFollowsVoice = true;
    fStartPosition = list[FindNextEntry(list, fStartPosition)].fStart;
}

void CTavorinSequencer::Stop()
{
    fStateLock.Lock();
    fCommand = kStopCommand;
    const int64_t t0 = NSTrasko::GetCurrentTimeMS();
    for (;;) {
        // The lock has to be free while sleeping, because Render() only tries it and could
        // otherwise neither take the stop command nor report kIdle once the voices have faded.
        fStateLock.Unlock();
        NSTrasko::SleepForClockTicks(5);
        const bool timedOut = NSTrasko::GetCurrentTimeMS() > t0 + 4000;
        fStateLock.Lock();
        if (timedOut)
            break;
        if (fState == kIdle) {
            fStateLock.Unlock();
            return;
        }
    }
    // No audio thread answered: force the idle state.
    fState = kIdle;
    fSampler.ResetVoices();
    // A stop command left pending would put a later Render() call back into kStopping.
    fCommand = kNoCommand;
    fStateLock.Unlock();
}

void CTavorinSequencer::StopTransport()
{
    if (fState != kIdle) {
        Stop();
        return;
    }
    NSEngine::CMutexLock lock(fStateLock);
    if (!HasSlicesToPlay()) {
        fStartPosition = fReportedPosition = 0;
        return;
    }
    const TPlayList& list = PlayList();
    // When already idle, each call steps further back: from behind the first loop slice to that
    // slice, and from there to the first slice of the list.
    const TPlayListEntry& first = list[FindFirstLoopEntry(list)];
    const bool inside = first.fStart >= LoopStart() && first.fStart < LoopEnd();
    fStartPosition = (inside && fStartPosition > first.fStart) ? first.fStart : list.front().fStart;
    fReportedPosition = fStartPosition;
}

bool CTavorinSequencer::IsActive()
{
    NSEngine::CMutexLock lock(fStateLock);
    // A posted command counts as active, so a caller asking right after PlayLoop() gets true
    // before the audio thread has run.
    return fState != kIdle || fCommand != kNoCommand;
}

bool CTavorinSequencer::IsStopped() const
{
    // Read once, since the audio thread may change the state between the two comparisons. A stop
    // that is pending or still fading counts as stopped, so the position can already be moved.
    const int32_t state = fState;
    return state == kIdle || state == kStopping || fCommand == kStopCommand;
}

int32_t CTavorinSequencer::GetPlayPosition()
{
    NSEngine::CMutexLock lock(fStateLock);
    return fReportedPosition;
}

void CTavorinSequencer::FollowIdlePosition()
{
    // While voices are still fading, Render() supplies the reported position, so it is left alone
    // here.
    if (fState == kIdle)
        fReportedPosition = fStartPosition;
}

void CTavorinSequencer::SetPlayPosition(int32_t frame)
{
    NSEngine::CMutexLock lock(fStateLock);
    if (!IsStopped())
        return;
    fStartPosition = frame;
    FollowIdlePosition();
}

void CTavorinSequencer::MoveToNextSlice()
{
    NSEngine::CMutexLock lock(fStateLock);
    if (!IsStopped() || !HasSlicesToPlay())
        return;
    const TPlayList& list = PlayList();
    auto it = std::upper_bound(list.begin(), list.end(), fStartPosition,
                               [](int32_t f, const TPlayListEntry& e) { return f < e.fStart; });
    fStartPosition = it != list.end() ? it->fStart : list.front().fStart;
    FollowIdlePosition();
}

void CTavorinSequencer::MoveToPreviousSlice()
{
    NSEngine::CMutexLock lock(fStateLock);
    if (!IsStopped() || !HasSlicesToPlay())
        return;
    const TPlayList& list = PlayList();
    // From the middle of a slice this goes to that slice's own start, and from a start to the one
    // before: with 0, 100 and 200, 150 gives 100, 100 gives 0, and 0 wraps to 200.
    auto it = std::lower_bound(list.begin(), list.end(), fStartPosition,
                               [](const TPlayListEntry& e, int32_t f) { return e.fStart < f; });
    fStartPosition = it != list.begin() ? (it - 1)->fStart : list.back().fStart;
    FollowIdlePosition();
}

void CTavorinSequencer::MoveToLoopStart()
{
    NSEngine::CMutexLock lock(fStateLock);
    if (!IsStopped() || !HasSlicesToPlay())
        return;
    const TPlayList& list = PlayList();
    size_t f = FindFirstLoopEntry(list);
    // No slice starts inside the loop, so the one before is taken, which the loop start falls
    // into.
    if (list[f].fStart >= LoopEnd() && f > 0)
        --f;
    fStartPosition = list[f].fStart;
    FollowIdlePosition();
}

void CTavorinSequencer::MoveToLoopEnd()
{
    NSEngine::CMutexLock lock(fStateLock);
    if (!IsStopped() || !HasSlicesToPlay())
        return;
    const TPlayList& list = PlayList();
    const int32_t le = LoopEnd();
    const size_t e = FindEntryAt(list, le);
    fStartPosition = (list[e].fStart < le && e + 1 < list.size()) ? list[e + 1].fStart : list[e].fStart;
    FollowIdlePosition();
}

void CTavorinSequencer::SnapPlayPosition()
{
    NSEngine::CMutexLock lock(fStateLock);
    if (!IsStopped())
        return;
    const TPlayList& list = PlayList();
    fStartPosition = list.empty() ? 0 : list[FindEntryAt(list, fStartPosition)].fStart;
    FollowIdlePosition();
}

void CTavorinSequencer::ResetPlayPositionToLoop()
{
    NSEngine::CMutexLock lock(fStateLock);
    const TPlayList& list = PlayList();
    if (list.empty()) {
        fStartPosition = 0;
        return;
    }
    const TPlayListEntry& first = list[FindFirstLoopEntry(list)];
    // FindFirstLoopEntry() may return a slice before or behind the loop; neither is accepted, and
    // the list's first slice is used instead.
    const bool inside = first.fStart >= LoopStart() && first.fStart < LoopEnd();
    fStartPosition = inside ? first.fStart : list.front().fStart;
}

int32_t CTavorinSequencer::GetSliceStartAt(int32_t frame) const
{
    if (!HasSlicesToPlay())
        throw std::out_of_range("empty play list");
    const TPlayList& list = PlayList();
    return list[FindEntryAt(list, frame)].fStart;
}

// ---- play list ----

void CTavorinSequencer::RebuildPlayList()
{
    if (!fWaveSample)
        return;
    // InstallPlayList() takes ownership of the new list. Slice starts may have moved, so the
    // position is snapped afterwards.
    InstallPlayList(BuildSlicePlayList(*fWaveSample, fSliceSequence, fSilenceSelected, IsPreviewActive()));
    SnapPlayPosition();
}

void CTavorinSequencer::InstallPlayList(TPlayList* list)
{
    TPlayList* old;
    {
        // The lock covers just the pointer swap, which keeps the time short in which the audio
        // thread's try-lock fails. That thread reads the list under this lock, so after the swap
        // the old one can be deleted outside it.
        NSEngine::CMutexLock lock(fPlayListLock);
        old = fPlayList;
        fPlayList = list;
    }
    delete old;
}

void CTavorinSequencer::SetSliceSequence(CSliceSequence* sequence)
{
    fSliceSequence = sequence;
    RebuildPlayList();
}

void CTavorinSequencer::SetWaveSample(CABCWaveSample* sample) { SetWaveSampleAndSliceSequence(sample, fSliceSequence); }

void CTavorinSequencer::SetWaveSampleAndSliceSequence(CABCWaveSample* sample, CSliceSequence* sequence)
{
    fWaveSample = sample;
    fSliceSequence = sequence;
    fSampler.SetWaveSample(sample);
    {
        NSEngine::CMutexLock lock(fStateLock);
        fStartPosition = 0;
    }
    RebuildPlayList();
    ResetPlayPositionToLoop();
}

TPlayListEntry CTavorinSequencer::GetPlayListEntry(int32_t index) const
{
    return PlayList().at(static_cast<size_t>(index));
}

void CTavorinSequencer::ResetEffects()
{
    fSampler.ResetVoices();
    fEqualizer.Reset();
    fEqualizer.SetActive(IsPreviewActive());
}

// ---- offline ----

bool CTavorinSequencer::StartEntryOffline(int32_t index)
{
    // Offline rendering uses the preview voice even if preview is off; the equalizer alone follows
    // the setting, which is also returned.
    fSampler.StartPreviewVoice(PlayList().at(static_cast<size_t>(index)));
    const bool active = IsPreviewActive();
    fEqualizer.SetActive(active);
    return active;
}

void CTavorinSequencer::RenderOfflineBlock(float* buffers[2])
{
    thread_local float discard[kBlockFrames];
    const bool mono = buffers[1] == nullptr;
    // A mono caller passes a null right channel. It is pointed at a scratch buffer for the two
    // calls and then reset, so the caller's array still says mono for the next block.
    if (mono)
        buffers[1] = discard;
    fSampler.Render(buffers);
    fEqualizer.Process(buffers);
    if (mono)
        buffers[1] = nullptr;
}

// ---- real time ----

void CTavorinSequencer::EndLoopOnEmptyList()
{
    // Not kIdle, because voices may still sound; Render() changes to kIdle once the sampler is
    // silent.
    fState = kPlayingSlice;
    fStartPosition = fReportedPosition = 0;
    fFollowsVoice = false;
    fSampler.EndVoiceLoops();
}

// Runs at the start of each Render() call that gets the state lock, which must be held here. A
// play command is dropped if the list has become empty, but stays pending while the list is
// locked.
void CTavorinSequencer::ExecuteCommand()
{
    switch (fCommand) {
    case kStopCommand:
        fState = kStopping;
        fSampler.ReleaseAllVoices();
        fCommand = kNoCommand;
        break;
    case kPlaySliceCommand: {
        NSEngine::CMutexTryLock listLock(fPlayListLock);
        if (!listLock.IsLocked())
            break; // stays pending for the next call
        if (HasSlicesToPlay()) {
            fState = kPlayingSlice;
            if (IsPreviewActive())
                fSampler.StartPreviewVoice(fCurrentEntry);
            else
                fSampler.StartEntryVoice(fCurrentEntry);
            fEqualizer.SetActive(IsPreviewActive());
        }
        fCommand = kNoCommand;
        break;
    }
    case kPlayLoopCommand: {
        NSEngine::CMutexTryLock listLock(fPlayListLock);
        if (!listLock.IsLocked())
            break;
        if (HasSlicesToPlay()) {
            const TPlayList& list = *fPlayList;
            fState = kPlayingLoop;
            // The order matters: the timeline is built for the current slice, the next slice is
            // looked up from it, and ScheduleNextSlice() then reads both.
            fLoopSlice = fCurrentEntry.fStart;
            ResetTimeline(list, fLoopSlice);
            fStartPosition = list[FindNextEntry(list, fLoopSlice)].fStart;
            ScheduleNextSlice();
            // The loop step of this call's first block counts that block down, but the first
            // slice starts on it: the countdown to the next slice begins after it, as it does
            // for every later slice (and as the export places them).
            fCountdown += kBlockFrames;
            if (IsPreviewActive()) {
                fSampler.StartPreviewVoice(fCurrentEntry);
                fEnvelopeVoice = true;
            } else {
                // Without preview a single voice is started and runs on by itself; LoopStep() then
                // starts no further voices and just keeps the schedule.
                fSampler.StartVoiceAt(fLoopSlice);
                fEnvelopeVoice = false;
            }
            fSwitchPending = false;
            fSeenLoopStart = LoopStart();
            fSeenLoopEnd = LoopEnd();
            fEqualizer.SetActive(IsPreviewActive());
        }
        fCommand = kNoCommand;
        break;
    }
    default:
        fCommand = kNoCommand;
        break;
    }
    if (fState == kPlayingLoop) {
        // The try-locks of the cases above have gone out of scope by now, so the lock can be taken
        // again.
        NSEngine::CMutexTryLock listLock(fPlayListLock);
        if (listLock.IsLocked() && !HasSlicesToPlay())
            EndLoopOnEmptyList();
    }
}

void CTavorinSequencer::LoopStep()
{
    const bool preview = IsPreviewActive();
    if (preview) {
        const int32_t tempo = static_cast<int32_t>(fTempo);
        if (tempo != fScheduledTempo && fScheduledTempo > 0) {
            // Remaining times grow as the tempo falls: 6400 frames at 120000 become 12800 at
            // 60000.
            fCountdown = R(NSEngine::MulDiv(fCountdown, fScheduledTempo, tempo));
            fDuration = R(NSEngine::MulDiv(fDuration, fScheduledTempo, tempo));
            fTime = R(NSEngine::MulDiv(fTime, fScheduledTempo, tempo));
            fScheduledTempo = tempo;
        }
        const int32_t loopTempo = static_cast<int32_t>(CalcLoopTempo());
        // The loop tempo works the other way round, as it is the numerator in
        // SourceToOutputFramesScaled(). While it is 0 nothing is rescaled, and the last usable
        // value is kept for the next comparison.
        if (loopTempo != fScheduledLoopTempo && loopTempo > 0 && fScheduledLoopTempo > 0) {
            fCountdown = R(NSEngine::MulDiv(fCountdown, loopTempo, fScheduledLoopTempo));
            fDuration = R(NSEngine::MulDiv(fDuration, loopTempo, fScheduledLoopTempo));
            fTime = R(NSEngine::MulDiv(fTime, loopTempo, fScheduledLoopTempo));
            fScheduledLoopTempo = loopTempo;
        }
    }

    const int32_t ls = LoopStart();
    const int32_t le = LoopEnd();
    if (preview && !fEnvelopeVoice) {
        // Switching to tempo playback: aim for the slice that comes next in the recorded voice.
        NSEngine::CMutexTryLock listLock(fPlayListLock);
        if (listLock.IsLocked() && HasSlicesToPlay()) {
            const TPlayList& list = *fPlayList;
            // This repeats each block until the switch happens, so the countdown follows the
            // position the recorded voice has really reached.
            fLoopSlice = list[FindNextEntry(list, fReportedPosition)].fStart;
            ResetTimeline(list, fLoopSlice);
            fStartPosition = list[FindNextEntry(list, fLoopSlice)].fStart;
            const int32_t position = fReportedPosition;
            int64_t d;
            if (fLoopSlice > position)
                d = int64_t{fLoopSlice} - position;
            else if (position >= le)
                d = int64_t{FrameCount()} - position + fLoopSlice;
            else
                d = int64_t{le} - position + (fLoopSlice >= ls ? int64_t{fLoopSlice} - ls : fLoopSlice);
            // Not scaled by tempo, because the voice still sounding plays as recorded. At position
            // 8500 in a loop of 1000 to 9000, with the next slice at 1000, the distance is 500
            // source frames.
            fCountdown = R(SourceToOutputFramesScaled(d, false));
            fScheduledLoopTempo = static_cast<int32_t>(CalcLoopTempo());
            fScheduledTempo = static_cast<int32_t>(fTempo);
            fSwitchPending = true;
        }
    }

    fCountdown -= kBlockFrames;
    if (fCountdown > 0)
        return;
    NSEngine::CMutexTryLock listLock(fPlayListLock);
    if (!listLock.IsLocked())
        return; // try again next block
    if (!HasSlicesToPlay()) {
        EndLoopOnEmptyList();
        return;
    }
    const TPlayList& list = *fPlayList;
    if (fSwitchPending) {
        if (preview) {
            ScheduleNextSlice();
            fSampler.StartPreviewVoice(list[FindEntryAt(list, fLoopSlice)]);
            fEqualizer.SetActive(true);
            fEnvelopeVoice = true;
        } else {
            fEnvelopeVoice = false;
        }
        fSwitchPending = false;
    } else {
        // fStartPosition was chosen with the old loop end. If the end moves from 400 to 200 while
        // slice 100 plays, the planned slice 200 now lies outside and a new one is chosen.
        if (le < fSeenLoopEnd) {
            if (fLoopSlice < fStartPosition && fStartPosition == le) {
                fStartPosition = list[FindNextEntry(list, fLoopSlice)].fStart;
            } else if (fLoopSlice >= fStartPosition && fLoopSlice >= le) {
                fStartPosition = list[FindNextEntry(list, fLoopSlice)].fStart;
                ResetTimeline(list, fStartPosition);
            }
        } else if (le > fSeenLoopEnd) {
            // The planned slice was a jump back to the loop's beginning; with the end further
            // away, playback may go on to the following slice instead.
            if (fStartPosition <= fLoopSlice)
                fStartPosition = list[FindNextEntry(list, fLoopSlice)].fStart;
        }
        fLoopSlice = fStartPosition;
        // Times inside the loop count from its start, so moving the start requires a new timeline
        // before the next slice is scheduled.
        if (ls != fSeenLoopStart)
            ResetTimeline(list, fLoopSlice);
        fStartPosition = list[FindNextEntry(list, fLoopSlice)].fStart;
        ScheduleNextSlice();
        const TPlayListEntry& entry = list[FindEntryAt(list, fLoopSlice)];
        // The list may have been rebuilt since this slice was planned. If no slice starts there
        // any more, no voice is started, but the schedule continues.
        if (entry.fStart == fLoopSlice) {
            if (preview) {
                fSampler.StartPreviewVoice(entry);
                fEqualizer.SetActive(true);
            } else if (fEnvelopeVoice) {
                // Preview was turned off: from this slice on, one recorded voice takes over and
                // runs through the following ones.
                fSampler.StartVoiceAt(fLoopSlice);
                fEqualizer.SetActive(false);
                fEnvelopeVoice = false;
            }
        }
    }
    fSeenLoopStart = ls;
    fSeenLoopEnd = le;
}

void CTavorinSequencer::RenderBlock(float* left, float* right)
{
    float* buffers[2] = {left, right};
    fSampler.Render(buffers);
    fEqualizer.Process(buffers);
}

void CTavorinSequencer::Render(float* const buffers[2], int32_t frames) noexcept
{
    float* left = buffers[0];
    float* right = buffers[1];
    {
        NSEngine::CMutexTryLock stateLock(fStateLock);
        if (stateLock.IsLocked())
            ExecuteCommand();
    }
    int32_t done = 0;
    // Frames left from the last block go out first. A request for 100 frames renders one full
    // block and takes 36 frames of a second; the other 28 wait, and the next call reads them from
    // offset 64 - 28 = 36.
    if (fLeftover > 0 && frames > 0) {
        const int32_t n = std::min(fLeftover, frames);
        const int32_t from = kBlockFrames - fLeftover;
        std::copy_n(fBlockLeft + from, n, left);
        std::copy_n(fBlockRight + from, n, right);
        fLeftover -= n;
        done = n;
    }
    while (done < frames) {
        {
            NSEngine::CMutexTryLock stateLock(fStateLock);
            if (stateLock.IsLocked()) {
                // In a stretch loop the voice moves back and forth, so its position is no use for
                // display and the start position is reported instead.
                if (!fSampler.IsSilent() && !fSampler.IsInStretchLoop()) {
                    fReportedPosition = fSampler.GetVoicePosition();
                    fFollowsVoice = true;
                } else {
                    fReportedPosition = fStartPosition;
                    fFollowsVoice = false;
                }
                const int32_t state = fState;
                // This change to kIdle is what Stop() waits for. It and the loop step come before
                // the block is rendered, so a slice that is due begins on the block's first frame.
                if ((state == kStopping || state == kPlayingSlice) && fSampler.IsSilent())
                    fState = kIdle;
                else if (state == kPlayingLoop)
                    LoopStep();
            }
        }
        const int32_t remaining = frames - done;
        if (remaining >= kBlockFrames) {
            RenderBlock(left + done, right + done);
            done += kBlockFrames;
        } else {
            RenderBlock(fBlockLeft, fBlockRight);
            std::copy_n(fBlockLeft, remaining, left + done);
            std::copy_n(fBlockRight, remaining, right + done);
            fLeftover = kBlockFrames - remaining;
            done = frames;
        }
    }
}
