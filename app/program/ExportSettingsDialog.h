#pragma once
// The export settings: sample rate, bit depth and the companion MIDI file, asked before a sound
// export. The answer goes to the handler when the dialog closes.
#include <cstdint>
#include <vector>

namespace NSTavorin {

class IExportSettingsDialogHandler
{
public:
    virtual void ExportSettingsAccepted(uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile) = 0;
    virtual void ExportSettingsCancelled() = 0;

protected:
    ~IExportSettingsDialogHandler() = default;
};

struct TExportSettingsChoice
{
    std::vector<uint32_t> fRates;
    std::vector<uint32_t> fDepths;
    uint32_t fRate{44100};
    uint32_t fDepth{16};
    bool fWriteMIDIFile{false};
};

// The rate and depth offered first: the preferences' when the type supports them, else 44100
// (or the first rate) and 16 bits.
TExportSettingsChoice MakeExportSettingsChoice(const std::vector<uint32_t>& rates, const std::vector<uint32_t>& depths);

// A modal dialog over the parent window: a drop-down list of rates, one of depths, a check box
// for the MIDI file, OK (Return) and Cancel (Escape). The choice is kept in the preferences.
void ShowExportSettingsDialog(uint64_t parent, const std::vector<uint32_t>& rates, const std::vector<uint32_t>& depths,
                              IExportSettingsDialogHandler& handler);

} // namespace NSTavorin
