#pragma once
// The program's one connection to the audio card library: an open library client whose render
// callback forwards to the program's renderer. Every library failure becomes an exception.
// Driver notices that arrive while IdleDeferringCallbacks runs are held back and delivered by
// the next Idle.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bindings/ljudra/CDriverSettings.h"
#include "bindings/ljudra/LjudraLibrary.h"
#include "libs/ljudra/Ljudra.h"

namespace NSLjudraUtils {

// What the open driver offers.
class COpenSoundDriverInfo
{
public:
    // 44100 Hz, 1024 frames, the clock source "Internal", no channels.
    COpenSoundDriverInfo();
    virtual ~COpenSoundDriverInfo() = default;
    COpenSoundDriverInfo(const COpenSoundDriverInfo&) = default;
    COpenSoundDriverInfo& operator=(const COpenSoundDriverInfo&) = default;
    bool operator==(const COpenSoundDriverInfo&) const = default;

    std::vector<uint32_t> fSampleRates;
    std::vector<std::u16string> fInputNames;
    std::vector<std::u16string> fOutputNames;
    std::vector<uint32_t> fBufferSizes;
    std::vector<std::u16string> fClockSources;
    uint32_t fReserved{0};
};

// The entry nearest to the wanted value; the earlier one on a tie; the wanted value itself for
// an empty list.
uint32_t NearestSampleRate(const std::vector<uint32_t>& rates, uint32_t wanted);
uint32_t NearestBufferSize(const std::vector<uint32_t>& sizes, uint32_t wanted);

class CClient : public NSLjudra2::IRenderer
{
public:
    // Opens a library client on the default (null) driver; throws on failure.
    CClient(NSLjudra2::IRenderer* host, NSLjudra2::IButtonListener* buttons = nullptr);
    ~CClient();
    CClient(const CClient&) = delete;
    CClient& operator=(const CClient&) = delete;

    // True when the library opened the driver, false when it did not find it.
    bool SetDriverSpec(const NSLjudra2::IDriverSpec& spec);
    bool SetDriverSpecWithSettings(const NSLjudra2::IDriverSpec& spec, const CDriverSettings& settings);
    void ReleaseDriver();
    void ReopenDriver();
    // Applies the settings, fitted to what the open driver offers.
    void ApplySettings(const CDriverSettings& settings);
    // Delivers held-back notices first; a re-entrant call is accepted.
    void Idle();
    // Never throws: a failure is kept and thrown by the next Idle.
    void IdleDeferringCallbacks();

    TDriverSpecPtr GetDriverSpec();
    NSLjudra2::CDriverSpecRecord* GetDriverSpecRecord(NSLjudra2::CDriverSpecRecord* out);
    void GetSampleRates(std::vector<uint32_t>& out);
    void GetBufferSizes(std::vector<uint32_t>& out);
    void GetInputChannelNames(std::vector<std::u16string>& out);
    void GetOutputChannelNames(std::vector<std::u16string>& out);
    void GetClockSourceNames(std::vector<std::u16string>& out);
    void GetSettings(CDriverSettings& out);
    uint32_t GetSampleRate();
    void GetEnables(std::vector<bool>& inputs, std::vector<bool>& outputs);
    uint64_t GetInputLatency();
    uint64_t GetOutputLatency();
    bool HasControlPanel();
    void ShowControlPanel();
    bool HasHardwareControls();
    uint32_t GetGainSafePaddedChannel(uint32_t channel);
    float GetGainSafePaddingDB(uint32_t channel);
    void SetGainSafeRoutingEnable(uint32_t channel, bool on);
    void SetChannelActiveIndicator(uint32_t channel, bool on);
    void SetGainSafeIndicator(uint32_t mode);
    void DisableDirectMonitoring();
    void GetDriverInfo(COpenSoundDriverInfo& out);
    void FitSettingsToDriver(NSLjudra2::CDriverSettings& record);

    bool IsDriverWorking() const { return fDriverWorking == 1; }
    void SetDriverWorking(bool working) { fDriverWorking = working ? 1 : 0; }
    void SetSpareFlag1(bool on) { fSpareFlag1 = on; }
    void SetSpareFlag2(bool on) { fSpareFlag2 = on; }
    bool TakeSpareFlag1() { return std::exchange(fSpareFlag1, false); }
    bool TakeSpareFlag2() { return std::exchange(fSpareFlag2, false); }

    // The library's callbacks. Render runs on the driver's thread and is never held back.
    void Render(NSLjudra2::IClient* client, uint32_t frames, float** inputs, uint32_t inputCount,
                const NSLjudra2::CTimeInfo* inputTime, float** outputs, uint32_t outputCount,
                const NSLjudra2::CTimeInfo* outputTime) override;
    void OnDriverFailed(NSLjudra2::IClient* client) override;
    void OnDriverFormatChanged(NSLjudra2::IClient* client, const NSLjudra2::CDriverSettings* settings) override;
    void OnDriverListChanged(NSLjudra2::IClient* client) override;

private:
    NSLjudra2::IClient& Library();
    void ReplayDeferredCallbacks();
    void ResetDeferredCallbacks();
    bool FinishDriverSwitch(uint32_t code);
    void GetNumbers(NSLjudra2::IVector<uint32_t>* (NSLjudra2::IClient::*list)(uint32_t*), std::vector<uint32_t>& out);
    void GetNames(NSLjudra2::IVector<const char16_t*>* (NSLjudra2::IClient::*list)(uint32_t*),
                  std::vector<std::u16string>& out);

    NSLjudra2::IClient* fLibraryClient{nullptr};
    uint32_t fDriverWorking{0};
    bool fSpareFlag1{false};
    bool fSpareFlag2{false};
    NSLjudra2::IRenderer* fHost;
    bool fDeferring{false};
    uint32_t fDeferredResult{NSLjudra2::kLjudraSuccess};
    bool fDeferredFailure{false};
    bool fDeferredFormatChange{false};
    NSLjudra2::CDriverSettings fDeferredSettings{};
};

} // namespace NSLjudraUtils
