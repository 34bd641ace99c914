/*
 * Plays a sound renderer through an ASIO driver, converting between the driver's sample formats
 * and the renderer's floats at each buffer switch. The driver's callbacks carry no context
 * pointer, so they find the engine through one global, which Start sets and Stop clears. Opening
 * goes from loading the driver through Configure to Start, and an exception on the way unwinds
 * through Stop. The control side holds the engine lock while it opens or closes the driver; the
 * driver's thread only tries that lock. Reset requests and render failures on the driver's thread
 * are left as flags for Idle.
 */
#include "libs/ljudra/AsioEngine.h"

#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/SampleConversion.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace NSTrasko {

using namespace NSWinAudio;

namespace {

// Marks a channel that has no entry in fInfos. SetInputMonitor narrows it to int16_t, where 65535
// becomes -1.
constexpr uint16_t kNoSlot = 65535;
constexpr uint32_t kNoType = 666;
constexpr int32_t kRatePollMs = 3000;

std::atomic<CASIOEngine*> gCurrentEngine{nullptr};
// Counts the starts of all engines, so that ShowControlPanel can tell whether one happened while
// the panel was open.
std::atomic<uint32_t> gStartGeneration{0};

void BufferSwitchCallback(int32_t half, int32_t directProcess)
{
    if (CASIOEngine* engine = gCurrentEngine.load()) {
        engine->BufferSwitch(half, directProcess);
    }
}

void SampleRateDidChangeCallback(double rate)
{
    if (CASIOEngine* engine = gCurrentEngine.load()) {
        // Casting a double outside the range of uint32_t is undefined, so such a rate becomes 0,
        // which SetCurrentSampleRate takes as unknown. NaN fails both comparisons and ends up as 0
        // too.
        engine->SetCurrentSampleRate(rate >= 0.0 && rate <= 4294967295.0 ? static_cast<uint32_t>(rate) : 0);
    }
}

int32_t MessageCallback(int32_t selector, int32_t value, void* message, double* options)
{
    if (CASIOEngine* engine = gCurrentEngine.load()) {
        return engine->HandleMessage(selector, value, message, options);
    }
    // While no engine is current, which includes the time before Start publishes it, each selector
    // gets this answer.
    return 0;
}

ASIOTimeInfo* BufferSwitchTimeInfoCallback(ASIOTimeInfo* info, int32_t half, int32_t directProcess)
{
    if (CASIOEngine* engine = gCurrentEngine.load()) {
        return engine->BufferSwitchTimeInfo(info, half, directProcess);
    }
    return nullptr;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// With hi = 1 and lo = 2 the result is 4294967298.
uint64_t Join(const ASIOSamples& value) { return static_cast<uint64_t>(value.hi) << 32 | value.lo; }

// A pair beyond the mask counts as disabled. With five inputs the mask has two pairs, so channel 4
// asks for pair 2 and gets false.
bool IsEnabled(const CPairMask& mask, size_t pair) { return pair < mask.size() && mask[pair]; }

} // namespace

// Polls instead of blocking, so the driver's thread has nobody to wake when it unlocks.
void CEngineLock::Lock()
{
    // The driver's thread holds the lock for at most one buffer period and never waits.
    while (!TryLock()) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Buffer set

CASIOBufferSet::CASIOBufferSet(CASIOEngine& engine, int32_t frames, const CPairMask& inputPairs,
                               const CPairMask& outputPairs)
    : fFrames(frames)
{
    // This check stands before the try block, so a bad frame count throws without disposing of any
    // driver buffers.
    if (frames < 1 || frames > kMaxASIOFrames) {
        ThrowPlainException();
    }
    try {
        fSilence.assign(static_cast<size_t>(frames), 0.0f);
        auto addBuffers = [&](const CPairMask& pairs, CBufferList& list) {
            for (bool enabled : pairs) {
                for (int side = 0; side < 2; ++side) {
                    if (enabled) {
                        // Each channel has its own heap array, so the raw pointers in the lists
                        // stay valid while fOwned grows.
                        fOwned.emplace_back(new float[static_cast<size_t>(frames)]);
                        list.push_back(fOwned.back().get());
                    } else {
                        // Disabled channels keep a null entry, so the list index is still the
                        // driver's channel number.
                        list.push_back(nullptr);
                    }
                }
            }
        };
        addBuffers(inputPairs, fInputs);
        addBuffers(outputPairs, fOutputs);
        int32_t inputs = 0, outputs = 0;
        GetASIOChannelCounts(&inputs, &outputs);
        // The masks never hold more pairs than the driver has channels.
        if (inputPairs.size() * 2 > static_cast<size_t>(inputs) ||
            outputPairs.size() * 2 > static_cast<size_t>(outputs)) {
            ThrowPlainException();
        }
        const size_t enabled = static_cast<size_t>(std::count(inputPairs.begin(), inputPairs.end(), true) +
                                                   std::count(outputPairs.begin(), outputPairs.end(), true));
        fInfos.reserve(enabled * 2);
        // Builds the compact array the driver wants, with enabled channels only, and a slot table
        // leading from channel number to array index. Input pairs {off, on} and output pairs {on}
        // give input slots {65535, 65535, 0, 1} and output slots {2, 3}.
        auto addInfos = [&](const CPairMask& pairs, bool isInput, std::vector<uint16_t>& slots,
                            std::vector<uint32_t>& types) {
            for (size_t c = 0; c < pairs.size() * 2; ++c) {
                if (!pairs[c / 2]) {
                    slots.push_back(kNoSlot);
                    types.push_back(kNoType);
                    continue;
                }
                const ASIOChannelInfo info = GetASIOChannelInfo(static_cast<int32_t>(c), isInput);
                // The slot is the size before the push below, which is the index the new entry
                // will get.
                slots.push_back(static_cast<uint16_t>(fInfos.size()));
                types.push_back(info.type);
                fInfos.push_back(ASIOBufferInfo{isInput ? 1 : 0, static_cast<int32_t>(c), {nullptr, nullptr}});
            }
        };
        addInfos(inputPairs, true, fInputSlots, fInputTypes);
        addInfos(outputPairs, false, fOutputSlots, fOutputTypes);
        // Inputs must come before outputs in fInfos, because OutputOrdinal subtracts the number of
        // inputs. The driver fills in both half pointers of each entry, which the conversions read
        // later.
        CreateASIOBuffers(fInfos.data(), static_cast<int32_t>(fInfos.size()), frames, &engine.Callbacks());
    } catch (...) {
        // The destructor doesn't run for an object whose constructor threw, so the cleanup has to
        // happen here.
        Release();
        throw;
    }
}

CASIOBufferSet::~CASIOBufferSet() { Release(); }

// Runs once however often it is called: Stop calls it explicitly and the destructor calls it
// again. A second disposal could otherwise hit buffers that a newer set has created.
void CASIOBufferSet::Release() noexcept
{
    if (fReleased) {
        return;
    }
    fReleased = true;
    try {
        DisposeASIOBuffers();
    } catch (...) {}
    fSilence.clear();
    // The lists are nulled, not emptied, so the conversion loops skip each channel and never index
    // the cleared fInfos.
    std::fill(fInputs.begin(), fInputs.end(), nullptr);
    std::fill(fOutputs.begin(), fOutputs.end(), nullptr);
    fOwned.clear();
    fInfos.clear();
}

void CASIOBufferSet::ConvertInputs(uint32_t half, uint32_t frames)
{
    for (size_t c = 0; c < fInputs.size(); ++c) {
        if (fInputs[c] != nullptr) {
            // A non-null float buffer implies a valid slot, since both come from the same pair
            // mask; kNoSlot is therefore never used as an index.
            ConvertASIOToFloat(fInfos[fInputSlots[c]].buffers[half], fInputTypes[c], fInputs[c], frames);
        }
    }
}

void CASIOBufferSet::ConvertOutputs(uint32_t half, uint32_t frames)
{
    for (size_t c = 0; c < fOutputs.size(); ++c) {
        if (fOutputs[c] != nullptr) {
            ConvertFloatToASIO(fOutputs[c], fInfos[fOutputSlots[c]].buffers[half], fOutputTypes[c], frames);
        }
    }
}

void CASIOBufferSet::SilenceOutputs(uint32_t half)
{
    for (size_t c = 0; c < fOutputs.size(); ++c) {
        if (fOutputs[c] != nullptr) {
            // Silence goes through the converter because the driver's buffer is in its own sample
            // type. It covers the full period, which is the length of fSilence.
            ConvertFloatToASIO(fSilence.data(), fInfos[fOutputSlots[c]].buffers[half], fOutputTypes[c],
                               static_cast<uint32_t>(fFrames));
        }
    }
}

void CASIOBufferSet::PrefillOutputs()
{
    SilenceOutputs(0);
    SilenceOutputs(1);
}

uint16_t CASIOBufferSet::InputSlot(uint32_t channel) const
{
    return channel < fInputSlots.size() ? fInputSlots[channel] : kNoSlot;
}

// Gives an enabled output's position among the enabled outputs, as direct monitoring numbers them.
// With two enabled inputs in slots 0 and 1, the output in slot 3 has ordinal 1.
uint16_t CASIOBufferSet::OutputOrdinal(uint32_t channel) const
{
    if (channel >= fOutputSlots.size()) {
        return kNoSlot;
    }
    if (fInputSlots.empty()) {
        return fOutputSlots[channel];
    }
    const auto enabledInputs =
        std::count_if(fInputSlots.begin(), fInputSlots.end(), [](uint16_t slot) { return slot != kNoSlot; });
    return static_cast<uint16_t>(fOutputSlots[channel] - enabledInputs);
}

// Engine

CASIOEngine::CASIOEngine(std::u16string driverName, MSoundRenderer* renderer, bool hardwareControl)
    : fDriverName(std::move(driverName)), fRenderer(renderer), fHardwareControl(hardwareControl)
{
    Init();
    try {
        Reopen({}, {});
    } catch (...) {
        // The destructor won't run after a throwing constructor, so the driver is shut down here
        // before the exception leaves.
        StopQuietly();
        throw;
    }
}

CASIOEngine::CASIOEngine(std::u16string driverName, const CSoundDriverSettings& settings, MSoundRenderer* renderer,
                         bool hardwareControl)
    : fDriverName(std::move(driverName)), fRenderer(renderer), fHardwareControl(hardwareControl)
{
    Init();
    try {
        ApplySettings(settings);
    } catch (...) {
        StopQuietly();
        throw;
    }
}

CASIOEngine::~CASIOEngine() { StopQuietly(); }

void CASIOEngine::Init()
{
    // The driver gets this table through the buffer set, so it must be filled before Configure
    // creates the buffers.
    fCallbacks.bufferSwitch = &BufferSwitchCallback;
    fCallbacks.sampleRateDidChange = &SampleRateDidChangeCallback;
    fCallbacks.asioMessage = &MessageCallback;
    fCallbacks.bufferSwitchTimeInfo = &BufferSwitchTimeInfoCallback;
}

uint32_t CASIOEngine::GetStartGeneration() { return gStartGeneration.load(); }

CASIOEngine* CASIOEngine::GetCurrentEngine() { return gCurrentEngine.load(); }

// Reads the loaded driver's abilities, builds the buffer set and then takes over the new format.
// No buffer set may be alive on entry: the new one is built before the assignment destroys the old
// one, whose Release would dispose of the driver's new buffers. Callers with an open driver
// therefore go through Stop first.
void CASIOEngine::Configure(uint32_t bufferSize, CPairMask inputPairs, CPairMask outputPairs, bool start)
{
    fFormatChanged = true;
    try {
        const std::vector<uint32_t> rates = ProbeASIOSampleRates();
        uint32_t rate = GetASIOSampleRate();
        // A driver may report no rate until one is set, so a default is chosen and read back. If
        // it still reports 0, fSampleRate falls back to the default below while fDriverSampleRate
        // keeps the 0.
        if (rate == 0) {
            SetASIOSampleRate(DefaultASIOSampleRate(rates));
            rate = GetASIOSampleRate();
        }
        std::vector<ASIOClockSource> clocks = ListASIOClockSources();
        std::vector<uint32_t> sizes = ListASIOBufferSizes();
        int32_t inputs = 0, outputs = 0;
        GetASIOChannelCounts(&inputs, &outputs);
        if (outputs < 2) {
            NSLjudra2::ThrowAudioDriverOpenFailure();
        }
        // Halving rounds down, so the last channel of an odd count belongs to no pair: five inputs
        // give two pairs.
        CPairMask inMask = BuildPairMask(inputPairs, static_cast<uint32_t>(inputs / 2));
        CPairMask outMask = BuildPairMask(outputPairs, static_cast<uint32_t>(outputs / 2));
        EnsureOneInputPair(inMask);
        EnsureOneOutputPair(outMask);
        std::vector<std::u16string> inputNames = ListASIOInputChannelNames(inputs);
        std::vector<std::u16string> outputNames = ListASIOOutputChannelNames(outputs);
        // A size of 0, or one the driver doesn't list, means the driver's preferred size. Asking
        // for 500 when only 256 and 512 are listed takes the preferred one.
        const uint32_t frames = bufferSize != 0 && std::find(sizes.begin(), sizes.end(), bufferSize) != sizes.end()
                                    ? bufferSize
                                    : static_cast<uint32_t>(GetASIOPreferredBufferSize());
        // The format fields below are assigned only once this has succeeded, so a failure here
        // leaves the earlier pairs and sizes for GetSettings to report.
        fBufferSet = std::make_unique<CASIOBufferSet>(*this, static_cast<int32_t>(frames), inMask, outMask);
        fSampleRates = rates;
        fBufferSizes = sizes;
        fDriverSampleRate = rate;
        fSampleRate = rate != 0 ? rate : DefaultASIOSampleRate(rates);
        fBufferSize = frames;
        fInputNames = std::move(inputNames);
        fOutputNames = std::move(outputNames);
        fInputPairs = inMask;
        fOutputPairs = outMask;
        // Latencies depend on the buffer size, so they are read after the buffers exist.
        fInputLatency = GetASIOInputLatency();
        fOutputLatency = GetASIOOutputLatency();
        fClockSources = std::move(clocks);
        const size_t inputChannels = static_cast<size_t>(inputs);
        // Monitor records are kept across a reopening. Only when monitoring is on and the channel
        // count has changed are the records of enabled pairs sent to the driver again.
        if (!(fMonitoringOn && fInputMonitors.size() == inputChannels)) {
            fInputMonitors.resize(inputChannels);
            if (fMonitoringOn) {
                for (size_t i = 0; i < inputChannels; ++i) {
                    if (IsEnabled(fInputPairs, i / 2) && IsEnabled(fOutputPairs, fInputMonitors[i].fOutputPair)) {
                        SetInputMonitor(static_cast<uint32_t>(i), fInputMonitors[i]);
                    }
                }
            }
        }
        if (start) {
            Start();
        }
    } catch (...) {
        Stop();
        throw;
    }
}

void CASIOEngine::ApplySettings(const CSoundDriverSettings& settings)
{
    try {
        LoadASIODriver(fDriverName, fHardwareControl, &fDeviceIdentifier);
        const std::vector<uint32_t> rates = ProbeASIOSampleRates();
        const bool listed = std::find(rates.begin(), rates.end(), settings.fSampleRate) != rates.end();
        // A stored rate the driver doesn't list is replaced by the first listed one.
        SetASIOSampleRate(listed ? settings.fSampleRate : rates.front());
        GetASIOSampleRate();
        const std::vector<ASIOClockSource> clocks = ListASIOClockSources();
        // The setting is a position in the list, while the driver is given that entry's own index
        // field. A position past the end falls back to the first source, and a source already
        // current isn't selected again.
        const size_t index = settings.fClockSource < clocks.size() ? settings.fClockSource : 0;
        if (!clocks.empty() && clocks[index].isCurrentSource == 0) {
            SelectASIOClockSource(clocks[index].index);
        }
        int32_t inputs = 0, outputs = 0;
        GetASIOChannelCounts(&inputs, &outputs);
        CPairMask inMask = BuildPairMask(settings.fInputPairs, static_cast<uint32_t>(inputs / 2));
        CPairMask outMask = BuildPairMask(settings.fOutputPairs, static_cast<uint32_t>(outputs / 2));
        if (outputs < 2) {
            NSLjudra2::ThrowAudioDriverOpenFailure();
        }
        EnsureOneInputPair(inMask);
        EnsureOneOutputPair(outMask);
        // Configure is told not to start, because the monitors below need the buffer set's slot
        // numbers but should be in place before sound runs.
        Configure(settings.fBufferSize, inMask, outMask, false);
        if (settings.fMonitoringOn) {
            for (size_t i = 0; i < settings.fMonitors.size() && i < fInputMonitors.size(); ++i) {
                if (IsEnabled(fInputPairs, i / 2) && IsEnabled(fOutputPairs, settings.fMonitors[i].fOutputPair)) {
                    SetInputMonitor(static_cast<uint32_t>(i), settings.fMonitors[i]);
                }
            }
            fMonitoringOn = true;
        }
        Start();
    } catch (...) {
        Stop();
        throw;
    }
}

void CASIOEngine::SetSettings(const CSoundDriverSettings& settings)
{
    // Taken before ApplySettings overwrites the fields it reads, as this is what the fallback
    // restores. The caller sees an exception only when the previous settings fail as well.
    const CSoundDriverSettings previous = GetSettings();
    Stop();
    try {
        ApplySettings(settings);
    } catch (...) {
        // The change is dropped silently: the previous settings play again.
        try {
            ApplySettings(previous);
        } catch (...) {
            Stop();
            Stop();
            throw;
        }
    }
}

CSoundDriverSettings CASIOEngine::GetSettings() const
{
    return CSoundDriverSettings(fSampleRate.load(), fBufferSize, fInputPairs, fOutputPairs,
                                CurrentASIOClockSource(fClockSources), fMonitoringOn, fInputMonitors);
}

void CASIOEngine::Reopen(const CPairMask& inputPairs, const CPairMask& outputPairs)
{
    try {
        LoadASIODriver(fDriverName, fHardwareControl, &fDeviceIdentifier);
        // The size 0 makes Configure ask for the driver's preferred size, so a change made in the
        // control panel takes effect on a restart.
        Configure(0, inputPairs, outputPairs, true);
    } catch (...) {
        Stop();
        throw;
    }
}

void CASIOEngine::Restart()
{
    fFormatChanged = true;
    try {
        Stop();
        // Copies, because Configure assigns to these fields while it still has references to the
        // caller's masks further up.
        const CPairMask inputs = fInputPairs;
        const CPairMask outputs = fOutputPairs;
        Reopen(inputs, outputs);
    } catch (...) {
        Stop();
        throw;
    }
}

bool CASIOEngine::ShowControlPanel()
{
    // If the engine was stopped, replaced or started again while the panel was open, the
    // generation or the current pointer differs and nothing is restarted. The check reads globals
    // and no members.
    const uint32_t generation = gStartGeneration.load();
    OpenASIOControlPanel();
    if (gCurrentEngine.load() != this || gStartGeneration.load() != generation) {
        return false;
    }
    Restart();
    return true;
}

void CASIOEngine::Idle()
{
    // The exchange consumes the request even when the host isn't running, so an old request
    // doesn't trigger a restart later.
    if (fResetRequested.exchange(false) && GetASIOHostState() == kASIOHostRunning) {
        Restart();
    }
    if (!fFailed.load()) {
        // Wrap-safe: the millisecond clock wraps after about 49 days.
        const uint32_t now = GetMilliseconds();
        // The first call polls at once. After that the unsigned difference survives the wrap: from
        // 4294967290 to 5 it is 11, well below the 3000 needed for another poll.
        if (!fRatePolled || static_cast<int32_t>(now - fLastRatePoll) > kRatePollMs) {
            fRatePolled = true;
            fLastRatePoll = now;
            SetCurrentSampleRate(GetASIOSampleRate());
        }
        return;
    }
    // ProcessBuffer swallows exceptions on the driver's thread, so this is where the control side
    // learns of a failed render.
    NSLjudra2::ThrowAudioDriverNotReady();
}

bool CASIOEngine::CanMonitorInputs()
{
    int64_t value = 0;
    return ASIOFuture(kAsioCanInputMonitor, &value) == ASE_SUCCESS && value == 1;
}

// Translates a record into the driver's terms and stores it only if the driver accepts it, so
// fInputMonitors doesn't take on refused settings. The channel numbers come from the buffer set,
// so Configure must have built one first.
void CASIOEngine::SetInputMonitor(uint32_t channel, const CDirectMonitorSetting& record)
{
    ASIOInputMonitor monitor{};
    monitor.input = static_cast<int16_t>(fBufferSet ? fBufferSet->InputSlot(channel) : kNoSlot);
    monitor.output = static_cast<int16_t>(fBufferSet ? fBufferSet->OutputOrdinal(2 * record.fOutputPair) : kNoSlot);
    double gain = record.fGainDB;
    gain = std::isnan(gain) ? -100.0 : std::clamp(gain, -100.0, 12.0);
    // The scale puts +12 dB at 2147483647, the largest int32_t. 0 dB gives about a quarter of that
    // (10 to the power -0.6, or 0.251), and the lower limit of -100 dB gives 5394. The 0.1 guards
    // against a product landing just under a whole number.
    monitor.gain =
        static_cast<int32_t>(static_cast<int64_t>(std::pow(10.0, (gain - 12.0) * 0.05) * 2147483647.0 + 0.1));
    monitor.state = record.fOn;
    // Pan is kept to -1..+1 so the conversion stays inside 32 bits.
    double pan = record.fPan;
    pan = std::isnan(pan) ? 0.0 : std::clamp(pan, -1.0, 1.0);
    // Maps -1 to 0, the centre to 1073741823 and +1 to 2147483647.
    monitor.pan = static_cast<int32_t>(static_cast<int64_t>((pan + 1.0) * 1073741823.5 + 0.1));
    if (ASIOFuture(kAsioSetInputMonitor, &monitor) == ASE_SUCCESS && channel < fInputMonitors.size()) {
        fInputMonitors[channel] = record;
    }
}

CDirectMonitorSetting CASIOEngine::GetInputMonitor(uint32_t channel) const
{
    return channel < fInputMonitors.size() ? fInputMonitors[channel] : CDirectMonitorSetting();
}

// Needs a buffer set from Configure and hands the lock over to the driver's thread. Callbacks that
// arrive before the engine is published find no engine and return; later ones can't render until
// the unlock.
void CASIOEngine::Start()
{
    try {
        fBufferSet->PrefillOutputs();
        // Renders one period into half 1 before the driver runs, while half 0 stays silent from
        // the prefill.
        ProcessBuffer(1, 0, 0);
        StartASIODriver();
        gCurrentEngine = this;
        gStartGeneration.fetch_add(1);
        fControlHoldsLock = false;
        fLock.Unlock();
    } catch (...) {
        Stop();
        throw;
    }
}

// May be called repeatedly, and is: a failing Start inside ApplySettings passes through Stop at
// several levels. The lock stays with the control side afterwards, until the next Start releases
// it.
void CASIOEngine::Stop() noexcept
{
    fResetRequested = false;
    // Without this flag a second Stop would wait forever for a lock its own side already holds.
    if (!fControlHoldsLock) {
        fLock.Lock();
        fControlHoldsLock = true;
    }
    // The exchange needs a variable it may overwrite. It clears the global only if this engine is
    // the current one, so another engine's entry survives.
    CASIOEngine* self = this;
    gCurrentEngine.compare_exchange_strong(self, nullptr);
    try {
        // The order matters: the driver stops before its buffers are disposed of, and is unloaded
        // last. Each driver call has its own catch, so one failure doesn't skip the rest.
        StopASIODriver();
    } catch (...) {}
    if (fBufferSet) {
        fBufferSet->Release();
        fBufferSet.reset();
    }
    try {
        ExitASIODriver();
    } catch (...) {}
}

void CASIOEngine::StopQuietly() noexcept
{
    NSLjudra2::CLjudraCallScope scope;
    try {
        Stop();
    } catch (...) {}
}

void CASIOEngine::ProcessBuffer(uint32_t half, uint64_t systemTimeNs, int64_t samplePosition)
{
    if (!fBufferSet || half > 1) {
        return;
    }
    if (fFailed.load()) {
        // A failed engine plays silence, never the stale contents of the half.
        fBufferSet->SilenceOutputs(half);
        return;
    }
    try {
        const uint32_t frames = static_cast<uint32_t>(fBufferSet->GetFrameCount());
        fBufferSet->ConvertInputs(half, frames);
        // The fallback keeps the latency divisions below from dividing by zero.
        const double rate = fSampleRate.load() != 0 ? fSampleRate.load() : 44100.0;
        // Converts samples to nanoseconds: 512 samples at 48000 Hz are 10666666 ns. Input is
        // stamped earlier by its latency and output later, so the renderer gets the times at which
        // sound enters and leaves the hardware.
        const uint64_t inLatencyNs = static_cast<uint64_t>(std::max(0.0, fInputLatency / rate * 1e9));
        const uint64_t outLatencyNs = static_cast<uint64_t>(std::max(0.0, fOutputLatency / rate * 1e9));
        fRenderer->Render(frames, fBufferSet->InputBuffers(), fBufferSet->OutputBuffers(), systemTimeNs - inLatencyNs,
                          static_cast<uint64_t>(samplePosition - fInputLatency), systemTimeNs + outLatencyNs,
                          static_cast<uint64_t>(samplePosition + fOutputLatency));
        fBufferSet->ConvertOutputs(half, frames);
        ASIOOutputReady();
        // Tells SwitchBuffer that the driver has been notified. On the silent paths the flag stays
        // set and SwitchBuffer does it instead.
        fOutputReadyPending = false;
    } catch (...) {
        // No exception may escape into the driver's callback, so the failure is kept as a flag and
        // this half is silenced in place of partial output.
        fFailed = true;
        fBufferSet->SilenceOutputs(half);
    }
}

// One buffer switch: the work runs under the engine lock, then the driver hears that the
// outputs are ready.
template <typename Work>
void CASIOEngine::SwitchBuffer(uint32_t which, Work work)
{
    fOutputReadyPending = true;
    if (fLock.TryLock()) {
        work();
        fLock.Unlock();
    } else if (fBufferSet) {
        // Busy: the control thread is changing the engine; this period plays silence.
        fBufferSet->SilenceOutputs(which);
    }
    // Only periods that ProcessBuffer didn't finish normally get here with the flag set, so the
    // driver isn't notified twice for one switch.
    if (fOutputReadyPending.exchange(false)) {
        ASIOOutputReady();
    }
}

void CASIOEngine::BufferSwitch(int32_t half, int32_t)
{
    ASIOSamples position{};
    ASIOTimeStamp stamp{};
    // This callback form brings no times with it, so position and clock are asked for; the other
    // form takes them from its info argument.
    ASIOGetSamplePosition(&position, &stamp);
    const uint32_t which = half == 0 ? 0 : 1;
    SwitchBuffer(which, [&] { ProcessBuffer(which, Join(stamp), static_cast<int64_t>(Join(position))); });
}

ASIOTimeInfo* CASIOEngine::BufferSwitchTimeInfo(ASIOTimeInfo* info, int32_t half, int32_t)
{
    const uint32_t which = half == 0 ? 0 : 1;
    SwitchBuffer(which, [&] {
        // The rate is updated before rendering, so this period's latency times already use it.
        if (info != nullptr && (info->flags & (kSampleRateValid | kSampleRateChanged)) != 0) {
            const double rate = info->sampleRate;
            SetCurrentSampleRate(rate >= 0.0 && rate <= 4294967295.0 ? static_cast<uint32_t>(rate) : 0);
        }
        ProcessBuffer(which, info != nullptr ? Join(info->systemTime) : 0,
                      info != nullptr ? static_cast<int64_t>(Join(info->samplePosition)) : 0);
    });
    return nullptr;
}

void CASIOEngine::SetCurrentSampleRate(uint32_t rate)
{
    // Compares with the rate the driver reported, not with fSampleRate, which is rounded to a
    // listed one. If 44099 had become 44100, comparing with the rounded value would signal a
    // format change at each poll.
    if (rate != fDriverSampleRate.load()) {
        fFormatChanged = true;
        fDriverSampleRate = rate;
        // An unknown rate is recorded, but playback keeps the last usable one.
        if (rate != 0) {
            fSampleRate = NearestASIOSampleRate(fSampleRates, rate);
        }
    }
}

int32_t CASIOEngine::HandleMessage(int32_t selector, int32_t value, void*, double*)
{
    switch (selector) {
    case kAsioSelectorSupported:
        return value == kAsioEngineVersion || value == kAsioResetRequest || value == kAsioResyncRequest ||
                       value == kAsioLatenciesChanged
                   ? 1
                   : 0;
    case kAsioEngineVersion:
        return 2;
    case kAsioResetRequest:
        // Only a flag is set, as a restart from here would tear the driver down inside its own
        // callback. Idle picks it up on the control side.
        fResetRequested = true;
        return 1;
    case kAsioSupportsTimeInfo:
        return 1;
    default:
        return 0;
    }
}

} // namespace NSTrasko
