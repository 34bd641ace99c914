#pragma once
// The program-wide settings: the General options, the presets of the export and conversion
// dialogs, the last export's extension and four hint countdowns, with the listeners that hear of
// display and option changes. One instance lives while the application runs.
#include <cstdint>
#include <string>
#include <vector>

namespace NSTavorin {

class IPreferencesListener
{
public:
    // Ruler units or "view stereo as sum" changed.
    virtual void PreferencesDisplayChanged() = 0;
    // One of the editing options changed.
    virtual void PreferencesOptionsChanged() = 0;

protected:
    ~IPreferencesListener() = default;
};

// Units of the horizontal ruler as the preferences keep them.
enum ESavedUnitsOnHorizontalRuler : uint32_t { kRulerUnits0 = 0, kRulerUnits1 = 1 };

class CPreferences
{
public:
    static constexpr int32_t kDefaultHintCountdown = 5;
    static constexpr uint32_t kDefaultSampleRate = 44100;
    static constexpr uint32_t kDefaultBitDepth = 16;
    static constexpr uint32_t kDefaultMonoMixType = 2;

    CPreferences();
    CPreferences(const CPreferences&) = delete;
    CPreferences& operator=(const CPreferences&) = delete;

    // Appends (a listener added twice hears twice); Remove drops the first equal entry.
    void AddListener(IPreferencesListener* listener);
    void RemoveListener(IPreferencesListener* listener);
    // Every listener in order; an exception of one is dropped and the rest still hear.
    void NotifyDisplayChanged();
    void NotifyOptionsChanged();

    // Notifying setters: assign and notify only on a real change.
    uint32_t GetRulerUnits() const { return fRulerUnits; }
    void SetRulerUnits(uint32_t units);
    bool GetViewStereoAsSum() const { return fViewStereoAsSum; }
    void SetViewStereoAsSum(bool value);
    bool GetDefaultBarsToOne() const { return fDefaultBarsToOne; }
    void SetDefaultBarsToOne(bool value);
    bool GetMoveLeftLocatorToFirstSlice() const { return fMoveLeftLocatorToFirstSlice; }
    void SetMoveLeftLocatorToFirstSlice(bool value);
    bool GetCropToLoopOnTransmit() const { return fCropToLoopOnTransmit; }
    void SetCropToLoopOnTransmit(bool value);
    bool GetScrollDuringPlayback() const { return fScrollDuringPlayback; }
    void SetScrollDuringPlayback(bool value);

    // Quiet setters: assign on a change, tell no one.
    bool GetStoredFlag() const { return fStoredFlag; }
    void SetStoredFlag(bool value);
    uint32_t GetMonoMixType() const { return fMonoMixType; }
    void SetMonoMixType(uint32_t type);
    uint32_t GetConvertSampleRate() const { return fConvertSampleRate; }
    void SetConvertSampleRate(uint32_t rate);
    uint32_t GetConvertBitDepth() const { return fConvertBitDepth; }
    void SetConvertBitDepth(uint32_t depth);

    // Plain setters.
    std::u16string GetLastExportExtension() const { return fLastExportExtension; }
    void SetLastExportExtension(const std::u16string& extension) { fLastExportExtension = extension; }
    uint32_t GetExportSampleRate() const { return fExportSampleRate; }
    void SetExportSampleRate(uint32_t rate) { fExportSampleRate = rate; }
    uint32_t GetExportBitDepth() const { return fExportBitDepth; }
    void SetExportBitDepth(uint32_t depth) { fExportBitDepth = depth; }
    bool GetExportMIDIFileWithSameName() const { return fExportMIDIFileWithSameName; }
    void SetExportMIDIFileWithSameName(bool value) { fExportMIDIFileWithSameName = value; }
    int32_t GetHintCountdown1() const { return fHintCountdowns[0]; }
    int32_t GetHintCountdown2() const { return fHintCountdowns[1]; }
    int32_t GetHintCountdown3() const { return fHintCountdowns[2]; }
    int32_t GetHintCountdown4() const { return fHintCountdowns[3]; }
    void SetHintCountdown1(int32_t count) { fHintCountdowns[0] = count; }
    void SetHintCountdown2(int32_t count) { fHintCountdowns[1] = count; }
    void SetHintCountdown3(int32_t count) { fHintCountdowns[2] = count; }
    void SetHintCountdown4(int32_t count) { fHintCountdowns[3] = count; }
    // True (and one less) while the countdown is at least 1; false and unchanged otherwise.
    bool ConsumeHintCountdown1() { return ConsumeHintCountdown(0); }
    bool ConsumeHintCountdown2() { return ConsumeHintCountdown(1); }
    bool ConsumeHintCountdown3() { return ConsumeHintCountdown(2); }
    bool ConsumeHintCountdown4() { return ConsumeHintCountdown(3); }

private:
    void SetOption(bool& field, bool value);
    bool ConsumeHintCountdown(int index);

    uint32_t fRulerUnits{kRulerUnits0};
    bool fViewStereoAsSum{false};
    bool fDefaultBarsToOne{false};
    bool fMoveLeftLocatorToFirstSlice{false};
    bool fCropToLoopOnTransmit{false};
    bool fScrollDuringPlayback{true};
    bool fStoredFlag{true};
    std::u16string fLastExportExtension;
    uint32_t fExportSampleRate{kDefaultSampleRate};
    uint32_t fExportBitDepth{kDefaultBitDepth};
    bool fExportMIDIFileWithSameName{false};
    int32_t fHintCountdowns[4]{kDefaultHintCountdown, kDefaultHintCountdown, kDefaultHintCountdown,
                               kDefaultHintCountdown};
    uint32_t fMonoMixType{kDefaultMonoMixType};
    uint32_t fConvertSampleRate{kDefaultSampleRate};
    uint32_t fConvertBitDepth{kDefaultBitDepth};
    std::vector<IPreferencesListener*> fListeners;
};

// The global instance: made at start-up before the preferences file is read, deleted at
// shut-down after it is written. Delete does nothing when there is none.
void CreatePreferences();
void DeletePreferences();
CPreferences* GetPreferences();
bool HasPreferences();

} // namespace NSTavorin
