// dialog-preview: opens one of the program's dialogs in a real window with made-up contents and
// prints what it answered when it closes. tools/dialog-screenshots.sh drives it with real keys.
//   dialog-preview export|sample-format|mono|loop-info|no-length|about|preferences|channels
#include "app/dialogs/AboutDialog.h"
#include "app/dialogs/ConvertSampleFormatDialog.h"
#include "app/dialogs/ConvertToMonoDialog.h"
#include "app/dialogs/ExportSettingsDialog.h"
#include "app/dialogs/LoopInformationDialog.h"
#include "app/dialogs/NoLengthSpecifiedDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/dialogs/SelectActiveChannelDialog.h"
#include "app/program/ProgramHost.h"
#include "app/program/TavorinStartUp.h"
#include "app/shell/CPreferences.h"
#include "app/shell/ResourceIDs.h"

#include "bindings/ljudra/LjudraLibrary.h"
#include "document/CTavorinDocument.h"
#include "engine/CWavePlayer.h"
#include "engine/tests/SyntheticLoop.h"
#include "framework/FrameworkClock.h"
#include "framework/ProgramServices.h"
#include "framework/services/CodeModule.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowCollectors.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tindra/TindraLibrary.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace NSTavorin;

namespace {

// Turns a dialog's answer into one line on standard output, which is what a driving script reads.
// Cancelling prints a line too, so it can be told from a dialog that never answered.
class CPrintingHandler final : public IExportSettingsDialogHandler,
                               public IConvertSampleFormatDialogHandler,
                               public IConvertToMonoDialogHandler
{
public:
    void ExportWithSettings(uint32_t rate, uint32_t depth, bool midi) override
    {
        // The last word appears only when MIDI was chosen, as in "export 44100 16 midi".
        std::printf("export %u %u%s\n", rate, depth, midi ? " midi" : "");
    }
    void ExportCancelled() override { std::printf("export cancelled\n"); }
    void ConvertSampleFormat(uint32_t rate, uint32_t depth) override { std::printf("convert %u %u\n", rate, depth); }
    void ConvertSampleFormatCancelled() override { std::printf("convert cancelled\n"); }
    // The mode is printed as its enum number, so renumbering the enum changes this output.
    void ConvertToMono(EConvertToMonoMode mode) override { std::printf("mono %u\n", uint32_t(mode)); }
    void ConvertToMonoCancelled() override { std::printf("mono cancelled\n"); }
};

// Services the window library (and the about box's scrolling) until no modeless dialog is open.
void RunWhileModelessOpen()
{
    NSSkarv::ISkarv* skarv = NSSkarvUtils::GetSkarv();
    // The list is fetched anew each turn, because handling events is what closes a dialog and ends
    // the loop.
    while (!NSSkarvUtils::GetModelessDialogs().empty()) {
        NSSkarvUtils::CheckSkarvResult(skarv->PumpEvents());
        // No application main loop runs in this tool, so timed work such as scrolling advances
        // only when it is called from here.
        NSTrasko::CIdleScheduler::GetInstance().RunDueClients(NSTrasko::GetCurrentTimeMS());
        // Keeps the loop to at most about a hundred turns a second instead of using a whole core.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::u16string> OutputNames(size_t count)
{
    std::vector<std::u16string> names;
    for (size_t i = 1; i <= count; ++i) {
        const std::string name = "Out " + std::to_string(i);
        // Widens each char to one UTF-16 unit, which is right only because these names are plain
        // ASCII.
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

int Preview(const std::string& which)
{
    // The dialogs get a bare pointer to this local, so they must be finished with it by the time
    // this function returns.
    CPrintingHandler handler;
    if (which == "export") {
        CExportSettingsDialog::Run({22050, 44100, 48000}, {16, 24}, 0, &handler);
    } else if (which == "sample-format") {
        CConvertSampleRateDialog::Run(0, 44100, 16, &handler);
    } else if (which == "mono") {
        CConvertToMonoDialog::Run(0, &handler);
    } else if (which == "loop-info") {
        CSyntheticLoop loop = MakeDrumLoop(2, 44100, true, 120.0, 16);
        // The loop covers the whole sample, from frame 0 to its frame count. It is set before the
        // sample is moved out of loop just below.
        loop.sample->SetLoop(2, 0, uint32_t(loop.sample->GetFrameCount()));
        CTavorinDocument::TSampleHolder sample = std::move(loop.sample);
        CTavorinDocument document(sample, u"Drum Loop.wav", false);
        CLoopInformationDialog::Run(0, &document);
        std::printf("loop information closed\n");
    } else if (which == "no-length") {
        // The count comes back through the pointer and the acceptance as the return value; both
        // are printed, so a cancelled dialog also shows the number it left here.
        int32_t bars = 0;
        const bool accepted = CNoLengthSpecifiedDialog::Run(&bars);
        std::printf("bars %d %s\n", bars, accepted ? "accepted" : "cancelled");
    } else if (which == "about") {
        // This dialog and the preferences are modeless: the call returns with the window still
        // open, so the loop after it has to run until the window is gone.
        ShowAboutDialog();
        RunWhileModelessOpen();
        std::printf("about closed\n");
    } else if (which == "preferences") {
        ShowPreferencesDialog();
        RunWhileModelessOpen();
        // Read after the dialog has closed, so the line shows what the settings ended up as. The
        // preferences must exist by now; main creates them before calling this.
        const CPreferences& p = *GetPreferences();
        std::printf("options %d %d %d %d\n", p.GetMoveLeftLocatorToFirstSlice(), p.GetDefaultBarsToOne(),
                    p.GetCropToLoopOnTransmit(), p.GetViewStereoAsSum());
    } else if (which == "channels") {
        // Eight switches for sixteen output names, one for each pair, with only the first pair on
        // at the start.
        std::vector<bool> enables(8, false);
        enables[0] = true;
        const std::vector<bool> result = RunSelectActiveChannelDialog(enables, OutputNames(16));
        std::printf("pairs");
        // With only the first pair on, the line reads "pairs 1 0 0 0 0 0 0 0".
        for (bool on : result)
            std::printf(" %d", on ? 1 : 0);
        std::printf("\n");
    } else {
        // Running without an argument ends here as well, because main then passes an empty string.
        std::fprintf(
            stderr, "usage: dialog-preview export|sample-format|mono|loop-info|no-length|about|preferences|channels\n");
        return 2;
    }
    // Output to a pipe is buffered, so it is pushed out here, before the teardown in main.
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const NSTavorin::CTavorinStartUp startUp;
    // Installed by address, so it is declared at the top of main, where it outlives everything
    // that may ask for it.
    CTavorinProgramServices services;
    NSTrasko::InstallProgramServices(&services);
    // Stays 1 when an exception cuts the run short; otherwise Preview's 0 or 2 replaces it.
    int result = 1;
    try {
        // Bound first, because Tindra is bound through it.
        NSSkarv::ISkarv* skarv = NSSkarvUtils::BindSkarv();
        {
            // The inner block ends the module and the bitmap fetcher before the libraries are
            // released below.
            NSTrasko::CApplicationTarget module{std::u16string(kApplicationName)};
            NSTindraSupport::BindTindra(skarv);
            CreatePreferences();
            // The drawing environment holds on to this by address, so it must be destroyed before
            // the block ends.
            NSTrasko::CBitmapCacheFetcher fetcher;
            NSTrasko::CreateDrawingEnvironment(&fetcher);
            result = Preview(argc > 1 ? argv[1] : "");
            NSTrasko::DestroyDrawingEnvironment();
            CAudioCardManager::DestroyInstance();
            CWavePlayer::DestroyInstance();
            // The preferences were made before the drawing environment and go last, after
            // everything that might still read them.
            DeletePreferences();
        }
    } catch (const std::exception& caught) {
        std::fprintf(stderr, "dialog-preview: %s\n", caught.what());
    }
    // Reached after an exception as well as after a normal run. Skarv goes last because Tindra was
    // bound on top of it.
    NSLjudraUtils::ReleaseLjudra();
    NSTindraSupport::ReleaseTindra();
    NSSkarvUtils::ReleaseSkarv();
    return result;
}
