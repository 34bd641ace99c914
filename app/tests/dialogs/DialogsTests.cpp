// The program's dialogs opened over the real widget library in the headless window library: a
// scripted user types, tabs and presses keys while the dialog's modal loop runs; the handler's
// calls, the preferences and the document are checked afterwards.
#include "app/dialogs/AboutDialog.h"
#include "app/dialogs/ConvertSampleFormatDialog.h"
#include "app/dialogs/ConvertToMonoDialog.h"
#include "app/dialogs/ExportSettingsDialog.h"
#include "app/dialogs/LoopInformationDialog.h"
#include "app/dialogs/NoLengthSpecifiedDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/SelectActiveChannelDialog.h"
#include "app/shell/CPreferences.h"

#include "base/TextFormatting.h"
#include "document/CTavorinDocument.h"
#include "document/DisplayFormatting.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CWavePlayer.h"
#include "framework/services/CodeModule.h"
#include "engine/tests/SyntheticLoop.h"
#include "framework/ProgramServices.h"
#include "gui/glue/CABCWindow.h"
#include "gui/glue/GlueProgramServices.h"
#include "gui/glue/ResourceAccess.h"
#include "gui/glue/WindowCollectors.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tindra/TindraState.h"
#include "gui/tests/GlueTestKit.h"
#include "gui/tests/QuietGlueServices.h"
#include "platform/gdi/AlertSigns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>

using namespace NSTavorin;
using namespace NSSkarv;
using NSTindraSupport::GetPopupButtonState;
using NSTindraSupport::GetPushButtonState;

namespace {

// Turns every answer from the dialogs into one line of text, so a test compares the whole list and
// also notices a missing or doubled call. The first word tells which dialog answered, and " midi"
// is added only when the flag is set, so "export 48000 16" also states that no MIDI file was
// wanted.
class CRecordingHandler final : public IExportSettingsDialogHandler, public IConvertSampleFormatDialogHandler
{
public:
    void ExportWithSettings(uint32_t rate, uint32_t depth, bool midi) override
    {
        fCalls.push_back("export " + std::to_string(rate) + " " + std::to_string(depth) + (midi ? " midi" : ""));
    }
    void ExportCancelled() override { fCalls.push_back("export cancelled"); }
    void ConvertSampleFormat(uint32_t rate, uint32_t depth) override
    {
        fCalls.push_back("convert " + std::to_string(rate) + " " + std::to_string(depth));
    }
    void ConvertSampleFormatCancelled() override { fCalls.push_back("convert cancelled"); }
    std::vector<std::string> fCalls;
};

// Base of the dialog tests. A modal dialog's Run returns only after the dialog has closed, so a
// test first queues its steps in fUser, which the window library calls while it idles, then calls
// Run, then looks at the results. Checks made inside a step see the open dialog; checks after Run
// see what it left behind.
class Dialogs : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base class returns only from the base's own SetUp; the macro
        // makes this one return too, so nothing below works on a half-made library.
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        ASSERT_NE(NSTindraSupport::BindTindra(fSkarv), nullptr);
        CreatePreferences();
        // The services installed before are kept here and put back in TearDown, which undoes these
        // steps in the reverse order.
        fPreviousServices = NSTrasko::InstallProgramServices(&fServices);
        fControl->SetIdleHandler(&fUser);
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
    }
    void TearDown() override
    {
        // The idle handler goes first, so that no step still queued runs against a drawing
        // environment, services or preferences that are already gone.
        fControl->SetIdleHandler(nullptr);
        NSTrasko::DestroyDrawingEnvironment();
        NSTrasko::InstallProgramServices(fPreviousServices);
        DeletePreferences();
        NSTindraSupport::ReleaseTindra();
        CGlueTest::TearDown();
    }

public:
    // These two are public because free helpers such as MonoSelection and Channels call Top from
    // outside the fixture. Both look for the dialog at the moment of the call, so they belong
    // inside a step; before Run there is no dialog to find.
    static IWindow* TopWindow() { return NSGlueTest::TopModalDialogWindow(); }
    template <class TDialog>
    static TDialog& Top()
    {
        return NSGlueTest::TopModalDialog<TDialog>();
    }

protected:
    // Queues one key press. The code and modifiers are copied, while the window is looked up when
    // the step runs, since it does not exist yet when the script is written.
    void Key(uint32_t code, uint32_t modifiers = 0)
    {
        fUser.fSteps.push_back([this, code, modifiers] { fControl->KeyDown(TopWindow(), code, modifiers); });
    }
    // One step per character, so the dialog handles each one as a key of its own before the next
    // comes. The cast suits plain ASCII: a character outside it could be negative and would widen
    // to a huge code.
    void Type(const std::string& text)
    {
        for (char c : text)
            Key(uint32_t(c));
    }
    // Adds a step behind those already queued, so checks, keys and clicks run in the order
    // written. Steps may capture a test's locals by reference, because Run is called while those
    // locals are still alive.
    void Then(std::function<void()> step) { fUser.fSteps.push_back(std::move(step)); }
    // A click in the middle of the frame the function answers when the step runs.
    void Click(std::function<NSTindra::SFrame()> frame)
    {
        // The frame function is captured by value, since Click has returned long before the step
        // runs, and it is called in the step because the control exists only then.
        Then([this, frame] {
            const NSTindra::SFrame f = frame();
            const int32_t x = (f.left + f.right) / 2, y = (f.top + f.bottom) / 2;
            // Both halves are sent at the same point: a press without its release is no click.
            fControl->MouseDown(TopWindow(), x, y);
            fControl->MouseUp(TopWindow(), x, y);
        });
    }
    // A click on a popup's field (the top of its frame: the rest is the dropped list's height)
    // whose menu answers index.
    void Choose(std::function<NSTindra::SFrame()> frame, int32_t index)
    {
        // The menu's answer has to be in place before the click that opens the menu, so it is a
        // step of its own ahead of the click.
        Then([this, index] { fControl->ScriptPopupMenu(index); });
        Click([frame] {
            NSTindra::SFrame f = frame();
            // Click aims at the middle of the frame, so a height of 10 puts it 5 pixels below the
            // top, on the field itself. The middle of the full frame could lie in the part kept
            // for the list.
            f.bottom = f.top + 10;
            return f;
        });
    }

    NSGlueTest::CScriptedUser fUser;
    // Each test gets a fresh fixture, so the list starts empty; a test that opens several dialogs
    // clears fCalls between them to see one run's calls alone.
    CRecordingHandler fHandler;
    NSGlueTest::CQuietGlueServices fServices;
    NSTrasko::IProgramServices* fPreviousServices{nullptr};
    NSTrasko::CBitmapCacheFetcher fFetcher;
};

bool IsEnabled(NSTindra::IPushButtonView* button) { return GetPushButtonState(*button).enabled != 0; }

// The tests name rates by their index: 32000 is 2, 44100 is 3 and 48000 is 4. The short list is
// the start of the long one, so these indexes hold in both; inserting a rate before them would
// shift the expected selections.
const std::vector<uint32_t> kAllRates{11025, 22050, 32000, 44100, 48000, 88200, 96000};
const std::vector<uint32_t> kFewRates{11025, 22050, 32000, 44100, 48000};

} // namespace

// ---------------------------------------------------------------- the scheme

namespace {

// A dialog that asks its template for an item it does not have.
struct CBrokenData
{
    // Points at the test's own flag, because a dialog whose constructor throws leaves no object to
    // ask afterwards.
    bool* fMade;
};
// Borrows the export dialog's template. The flag is set after both Make calls, so it stays false
// if either of them throws, and a true flag would mean that the constructor had run to its end.
class CBrokenDialog : public CSchemeModalDialog
{
public:
    CBrokenDialog(IModalDialog* kind, const CBrokenData& data) : CSchemeModalDialog(kind, kExportSettingsDialogID)
    {
        MakeOK(1);
        MakeCancel(99);
        *data.fMade = true;
    }

protected:
    void PressOK() override { Close(); }
};

} // namespace

TEST_F(Dialogs, AMissingTemplateItemKeepsTheDialogShutAndThrows)
{
    bool made = false;
    CBrokenData data{&made};
    fControl->ClearCallLog();
    // The exception has to pass through RunModalDialog to the caller. No step is queued, as the
    // modal loop must not be reached.
    EXPECT_ANY_THROW(RunModalDialog<CBrokenDialog>(0, false, 0, data));
    EXPECT_FALSE(made);
    // The open dialogs are counted in two places, the library's list and the glue's counter. Both
    // must be back to nothing after the throw, or the program would go on as if a dialog were
    // open.
    EXPECT_TRUE(NSSkarvUtils::GetModalDialogs().empty());
    EXPECT_EQ(NSSkarvGlue::GetOpenModalDialogCount(), 0);
}

// Ties three things together for each dialog: the constant used by the program, the identifier
// built from group and name, and the numbered template. Renaming or renumbering one of them
// without the others fails here, with the number in the trace.
TEST(DialogIdentifiers, EachNamedDialogIsItsNumberedTemplate)
{
    const struct
    {
        const NSTrasko::TResourceID& id;
        EDialogNumber number;
        const char16_t* name;
    } cases[] = {
        {kNoLengthSpecifiedDialogID, kNoLengthSpecifiedDialog, u"No Length Specified Dialog"},
        {kConvertToMonoDialogID, kConvertToMonoDialog, u"Convert to Mono"},
        {kConvertSampleFormatDialogID, kConvertSampleFormatDialog, u"Convert Sample Format"},
        {kExportSettingsDialogID, kExportSettingsDialog, u"Generic Export Settings"},
        {kLoopInformationDialogID, kLoopInformationDialog, u"Loop Information"},
        {kPreferencesDialogID, kPreferencesDialog, u"Preferences"},
        {kPreferencesGeneralPageID, kPreferencesGeneralPage, u"Preferences:General"},
        {kPreferencesAudioPageID, kPreferencesAudioPage, u"Preferences:Audio"},
        {kChannelSelectDialogID, kChannelSelectDialog, u"ASIO Channel Select"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int32_t(c.number));
        EXPECT_EQ(c.id, NSTrasko::DialogResourceID(u"Tavorin dialogs", c.name));
        // The same bytes under the name as under the number.
        const NSTrasko::COpenResourceFile program(true);
        const auto named = NSTrasko::LoadResourceMedia(program, c.id);
        // The cast to uint16_t asks for the identifier made from a number instead of the one made
        // from a name.
        const auto numbered = NSTrasko::LoadResourceMedia(program, NSTrasko::DialogResourceID(uint16_t(c.number)));
        // The sizes are asserted before the bytes are compared, because memcmp over the first size
        // would read past a shorter second buffer.
        ASSERT_EQ(named->GetSize(), numbered->GetSize());
        EXPECT_EQ(std::memcmp(named->GetBuffer(), numbered->GetBuffer(), size_t(named->GetSize())), 0);
    }
    // A name of another group, or without its group, names nothing.
    EXPECT_THROW(NSTrasko::LoadDialogResource(NSTrasko::DialogResourceID(u"SMacTrasko", u"Convert to Mono")),
                 std::runtime_error);
    EXPECT_THROW(NSTrasko::LoadDialogResource(NSTrasko::DialogResourceID(u"Convert to Mono")), std::runtime_error);
}

TEST(DialogChoices, NearestAndFallbackChoices)
{
    EXPECT_EQ(NearestChoice(kFewRates, 96000), 4);
    // 38050 lies exactly between 32000 and 44100, 6050 from each, so the answer 2 shows that a
    // later entry has to be strictly nearer to win.
    EXPECT_EQ(NearestChoice(kFewRates, 38050), 2) << "a tie goes to the earlier entry";
    EXPECT_EQ(NearestChoice(kFewRates, 44100), 3);
    EXPECT_EQ(NearestChoice(kFewRates, 0), 0);
    // ChoiceOr looks for the exact value and otherwise gives the index passed last: 24 is missing
    // from {16}, so the answer is 0, while in {16, 24} it is found at 1. Unlike NearestChoice, it
    // does not weigh distances.
    EXPECT_EQ(ChoiceOr({16}, 24, 0), 0);
    EXPECT_EQ(ChoiceOr({16, 24}, 24, 0), 1);
}

// ---------------------------------------------------------------- export settings

TEST_F(Dialogs, ExportSettingsOffersTheListsAndPreselectsTheNearestStoredChoice)
{
    // Neither stored value is on offer below: 96000 is past the short list's end and 24 is not in
    // {16}. The popups must open on 48000 (index 4) and 16 (index 0), and Cancel must still leave
    // 96000 and 24 stored.
    GetPreferences()->SetExportSampleRate(96000);
    GetPreferences()->SetExportBitDepth(24);
    Then([&] {
        auto& dialog = Top<CExportSettingsDialog>();
        EXPECT_EQ(NSTindraSupport::GetItemTexts(dialog.GetSampleRatePopup()).size(), 5u);
        EXPECT_EQ(NSTindraSupport::GetItemTexts(dialog.GetBitDepthPopup()), std::vector<std::u16string>{u"16"});
        EXPECT_EQ(GetPopupButtonState(dialog.GetSampleRatePopup()).selected, 4);
        EXPECT_EQ(GetPopupButtonState(dialog.GetBitDepthPopup()).selected, 0);
        EXPECT_TRUE(IsEnabled(dialog.GetOK()));
    });
    // A script has to end with something that closes the dialog, since Run waits for that. Being
    // queued after the checks, Escape leaves them an open dialog to look at.
    Key(kKeyEscape);
    CExportSettingsDialog::Run(kFewRates, {16}, 0, &fHandler);
    EXPECT_EQ(fHandler.fCalls, std::vector<std::string>{"export cancelled"});
    EXPECT_EQ(GetPreferences()->GetExportSampleRate(), 96000u) << "Cancel keeps the stored choice";
    EXPECT_EQ(GetPreferences()->GetExportBitDepth(), 24u);
}

TEST_F(Dialogs, ExportSettingsChoicesAndReturnStoreTheChoice)
{
    // Fresh preferences: 44100, 16, no MIDI file. The user picks 48000 and 24 from the popups'
    // menus, clicks the check box (which inverts it) and presses Return.
    Then([&] {
        auto& dialog = Top<CExportSettingsDialog>();
        EXPECT_EQ(GetPopupButtonState(dialog.GetSampleRatePopup()).selected, 3);
        EXPECT_EQ(NSTindraSupport::GetCheckButtonState(dialog.GetMIDIFileCheckBox()).checked, 0u);
    });
    // The two menu answers are indexes into the lists given to Run below: 4 is 48000 in the rates
    // and 1 is 24 in the depths.
    Choose([&] { return GetPopupButtonState(Top<CExportSettingsDialog>().GetSampleRatePopup()).frame; }, 4);
    Choose([&] { return GetPopupButtonState(Top<CExportSettingsDialog>().GetBitDepthPopup()).frame; }, 1);
    Click(
        [&] { return NSTindraSupport::GetCheckButtonState(Top<CExportSettingsDialog>().GetMIDIFileCheckBox()).frame; });
    Then([&] {
        auto& dialog = Top<CExportSettingsDialog>();
        EXPECT_EQ(GetPopupButtonState(dialog.GetSampleRatePopup()).selected, 4);
        EXPECT_EQ(GetPopupButtonState(dialog.GetBitDepthPopup()).selected, 1);
        EXPECT_EQ(NSTindraSupport::GetCheckButtonState(dialog.GetMIDIFileCheckBox()).checked, 1u);
    });
    Key(kKeyReturn);
    // Cleared right before Run, so the UpdateMenus calls counted afterwards come from this dialog
    // and not from the fixture's set-up.
    fControl->ClearCallLog();
    CExportSettingsDialog::Run(kAllRates, {16, 24}, 0, &fHandler);
    EXPECT_EQ(fHandler.fCalls, std::vector<std::string>{"export 48000 24 midi"});
    EXPECT_EQ(GetPreferences()->GetExportSampleRate(), 48000u);
    EXPECT_EQ(GetPreferences()->GetExportBitDepth(), 24u);
    EXPECT_TRUE(GetPreferences()->GetExportMIDIFileWithSameName());
    EXPECT_GE(CountCalls("UpdateMenus"), 1u) << "the menus follow the handler's work";

    // The next opening shows the choice; a SoundFont-like depth list falls back to 16.
    fHandler.fCalls.clear();
    Then([&] {
        auto& dialog = Top<CExportSettingsDialog>();
        EXPECT_EQ(GetPopupButtonState(dialog.GetSampleRatePopup()).selected, 4);
        EXPECT_EQ(GetPopupButtonState(dialog.GetBitDepthPopup()).selected, 0);
        EXPECT_EQ(NSTindraSupport::GetCheckButtonState(dialog.GetMIDIFileCheckBox()).checked, 1u);
    });
    // Enter is a key code of its own, apart from Return, and must confirm the dialog as well. The
    // MIDI choice is not touched in this run, so the " midi" in the answer comes from the
    // preferences stored by the first one.
    Key(kKeyEnter);
    CExportSettingsDialog::Run(kAllRates, {16}, 0, &fHandler);
    EXPECT_EQ(fHandler.fCalls, std::vector<std::string>{"export 48000 16 midi"});
}

TEST_F(Dialogs, ExportSettingsPopupsFollowTheArrowKeys)
{
    // The rate popup has the focus: Down picks the next rate, Down at the end of the list stays;
    // Tab moves to the depth popup, Up picks the earlier depth; Return exports the choice.
    struct Case
    {
        std::vector<uint32_t> keys;
        std::string exported;
    };
    // Each case starts at 44100 and 16 with the focus on the rates. Two Ups pass 32000 and stop at
    // 22050. In the fourth case the first Tab and Down choose 24, and the three further Tabs bring
    // the focus round to the rates again, so the last Down moves 44100 to 48000. In the fifth,
    // Down and Up on the depths cancel out.
    const Case cases[] = {
        {{kKeyDown}, "export 48000 16"},
        {{kKeyDown, kKeyDown, kKeyDown}, "export 48000 16"},
        {{kKeyUp, kKeyUp}, "export 22050 16"},
        {{kKeyTab, kKeyDown, kKeyTab, kKeyTab, kKeyTab, kKeyDown}, "export 48000 24"},
        {{kKeyTab, kKeyDown, kKeyUp}, "export 44100 16"},
    };
    for (const Case& c : cases) {
        // Return stores the exported choice, so without this reset the second case would start at
        // 48000, left there by the first.
        GetPreferences()->SetExportSampleRate(44100);
        GetPreferences()->SetExportBitDepth(16);
        fHandler.fCalls.clear();
        for (uint32_t key : c.keys)
            Key(key);
        Key(kKeyReturn);
        CExportSettingsDialog::Run(kFewRates, {16, 24}, 0, &fHandler);
        EXPECT_EQ(fHandler.fCalls, std::vector<std::string>{c.exported}) << c.keys.size() << " keys";
    }
}

TEST_F(Dialogs, ExportSettingsRefusesEmptyLists)
{
    // An empty list leaves nothing to select, so Run throws before a dialog opens. That is why no
    // steps are queued and the handler must stay without a call, not even a cancel.
    EXPECT_THROW(CExportSettingsDialog::Run({}, {16}, 0, &fHandler), std::invalid_argument);
    EXPECT_THROW(CExportSettingsDialog::Run(kAllRates, {}, 0, &fHandler), std::invalid_argument);
    EXPECT_TRUE(fHandler.fCalls.empty());
}

// ---------------------------------------------------------------- convert sample format

TEST_F(Dialogs, ConvertSampleFormatEnablesOKOnlyForAnotherFormat)
{
    // The popups open on 44100 and 16, the same format as the sample passed to Run, so there is
    // nothing to convert yet.
    Then([&] { EXPECT_FALSE(IsEnabled(Top<CConvertSampleRateDialog>().GetOK())); });
    Key(kKeyReturn); // nothing while OK is disabled
    const auto depthPopup = [&] {
        return GetPopupButtonState(Top<CConvertSampleRateDialog>().GetBitDepthPopup()).frame;
    };
    // The depth goes to 24, back to 16 and to 24 again, which shows that OK is worked out anew at
    // each choice and can also be switched off again.
    Choose(depthPopup, 1);
    Then([&] { EXPECT_TRUE(IsEnabled(Top<CConvertSampleRateDialog>().GetOK())); });
    Choose(depthPopup, 0);
    Then([&] { EXPECT_FALSE(IsEnabled(Top<CConvertSampleRateDialog>().GetOK())); });
    Choose(depthPopup, 1);
    Key(kKeyReturn);
    CConvertSampleRateDialog::Run(0, 44100, 16, &fHandler);
    // Exactly one call with 24 bits. Had the early Return been taken while OK was disabled, the
    // dialog would have ended there with 16 bits.
    EXPECT_EQ(fHandler.fCalls, std::vector<std::string>{"convert 44100 24"});
    EXPECT_EQ(GetPreferences()->GetConvertBitDepth(), 24u);

    // A stored rate outside the list preselects 44100; a sample at 8000 Hz differs from every
    // choice, so OK starts enabled. Escape cancels whatever the modifiers.
    fHandler.fCalls.clear();
    // Unlike the export dialog, this one does not take the nearest rate: 8000 would be nearest to
    // 11025 at index 0, but the popup opens on 44100 at index 3. The depth at index 1 is the 24
    // stored by the run above.
    GetPreferences()->SetConvertSampleRate(8000);
    Then([&] {
        auto& dialog = Top<CConvertSampleRateDialog>();
        EXPECT_EQ(GetPopupButtonState(dialog.GetSampleRatePopup()).selected, 3);
        EXPECT_EQ(GetPopupButtonState(dialog.GetBitDepthPopup()).selected, 1);
        EXPECT_TRUE(IsEnabled(dialog.GetOK()));
    });
    Key(kKeyEscape, kModifierShift);
    CConvertSampleRateDialog::Run(0, 8000, 16, &fHandler);
    EXPECT_EQ(fHandler.fCalls, std::vector<std::string>{"convert cancelled"});
    EXPECT_EQ(GetPreferences()->GetConvertSampleRate(), 8000u);
}

// ---------------------------------------------------------------- no length specified

TEST_F(Dialogs, NoLengthFiltersTheCountAndAcceptsOnlyAValidOne)
{
    // A value that the dialog would not produce from an empty field: the first step finds -1, so
    // Run must write the count before any key is typed.
    int32_t bars = 42;
    Then([&] {
        EXPECT_EQ(bars, -1);
        EXPECT_FALSE(IsEnabled(Top<CNoLengthSpecifiedDialog>().GetOK()));
    });
    Key(kKeyReturn); // empty: nothing
    Type("0");
    // A zero is a readable count but not a usable length, so bars is 0 here and not -1, and OK
    // stays disabled as it is for an empty field.
    Then([&] {
        EXPECT_EQ(bars, 0);
        EXPECT_FALSE(IsEnabled(Top<CNoLengthSpecifiedDialog>().GetOK()));
    });
    Key(kKeyReturn);
    Type("0a7");
    // The field held "0" and receives "0a7": the letter is dropped and the digits are kept with
    // their leading zeros, giving "007" and the count 7.
    Then([&] {
        EXPECT_EQ(NSTindraSupport::GetTextFieldText(Top<CNoLengthSpecifiedDialog>().GetBarsField()), u"007");
        EXPECT_EQ(bars, 7);
        EXPECT_TRUE(IsEnabled(Top<CNoLengthSpecifiedDialog>().GetOK()));
    });
    Type("50000"); // the eighth digit is dropped
    // "007" plus "50000" would make eight digits; the field keeps the first seven, "0075000". That
    // reads as 75000, which the count limits to 999, while the text stays as typed.
    Then([&] {
        EXPECT_EQ(NSTindraSupport::GetTextFieldText(Top<CNoLengthSpecifiedDialog>().GetBarsField()), u"0075000");
        EXPECT_EQ(bars, 999);
    });
    Key(kKeyReturn);
    EXPECT_TRUE(CNoLengthSpecifiedDialog::Run(&bars));
    EXPECT_EQ(bars, 999);

    Type("12");
    // After Escape the variable no longer holds its old value, so a caller has to go by the
    // returned bool and not by the count.
    Key(kKeyEscape);
    EXPECT_FALSE(CNoLengthSpecifiedDialog::Run(&bars));
    EXPECT_EQ(bars, 12) << "the count follows the edits also when the user cancels";
}

// The dialog's icon is the window library's caution sign at 32 pixels, centred in its frame: the
// alerts' amber triangle with its "!", pixel for pixel as the alerts draw it on the dialog's face.
TEST_F(Dialogs, NoLengthShowsTheAlertsCautionSign)
{
    int32_t bars = 0;
    Then([&] {
        // Lets the painting that is still waiting take place, so that the surface read below holds
        // the finished dialog.
        fControl->RunPending();
        const NSTindra::SFrame f =
            NSTindraSupport::GetStaticIconState(Top<CNoLengthSpecifiedDialog>().GetIconView()).frame;
        PixelSurface shown{};
        // A failed assertion in here ends this step alone; the Escape queued after it still closes
        // the dialog and lets Run return.
        ASSERT_EQ(fControl->GetSurface(TopWindow(), &shown), kSkarvSuccess);
        const int32_t side = gdi::kAlertSignSize;
        ASSERT_GE(std::min(f.right - f.left, f.bottom - f.top), side);
        // The sign's top left corner when it is centred in the frame. For a frame from 10 to 58
        // and a side of 32 that is 34 - 16 = 18, leaving 8 pixels on either side.
        const int32_t left = (f.left + f.right) / 2 - side / 2, top = (f.top + f.bottom) / 2 - side / 2;
        // The frame's corner lies outside the triangle, so it shows the bare dialog face. The
        // expected picture is filled with this colour, so the sign's blended edges are mixed with
        // the same background as on the screen.
        const uint32_t face = PixelSurface_Row(shown, f.top)[f.left];
        std::vector<uint32_t> sign(size_t(side) * size_t(side), face);
        // The expected sign is drawn into the vector as a surface of its own, with four bytes for
        // each pixel in the row length.
        gdi::DrawAlertSign(PixelSurface{sign.data(), side, side, side * 4}, 0, 0, gdi::EAlertSign::kWarn);
        int differing = 0, amber = 0;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                const uint32_t p = PixelSurface_Row(shown, top + y)[left + x];
                // The mask leaves the top byte out of the comparison, so only the colours have to
                // agree.
                differing += (p & 0xFFFFFF) != (sign[size_t(y) * size_t(side) + size_t(x)] & 0xFFFFFF) ? 1 : 0;
                amber += (p & 0xFFFFFF) == 0xF2B233 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        // Two blank pictures would also show no difference. At least 201 amber pixels among the
        // sign's 1024 prove that a triangle was really drawn.
        EXPECT_GT(amber, 200);
        // The "!" in the triangle's middle, the face round it.
        EXPECT_EQ(PixelSurface_Row(shown, top + 14)[left + 16] & 0xFFFFFF, 0x2B3440u);
        EXPECT_EQ(PixelSurface_Row(shown, f.top)[f.right - 1], face);
    });
    Key(kKeyEscape);
    EXPECT_FALSE(CNoLengthSpecifiedDialog::Run(&bars));
}

// The same rules without a window: no text is -1, which keeps "nothing typed" apart from a typed
// zero, leading zeros do not count, and everything above 999 becomes 999, up to the seven digits
// that the field can hold.
TEST(NoLengthCounts, TextsGiveCounts)
{
    EXPECT_EQ(CNoLengthSpecifiedDialog::BarsOfText(u""), -1);
    EXPECT_EQ(CNoLengthSpecifiedDialog::BarsOfText(u"000"), 0);
    EXPECT_EQ(CNoLengthSpecifiedDialog::BarsOfText(u"007"), 7);
    EXPECT_EQ(CNoLengthSpecifiedDialog::BarsOfText(u"1234"), 999);
    EXPECT_EQ(CNoLengthSpecifiedDialog::BarsOfText(u"9999999"), 999);
}

// ---------------------------------------------------------------- loop information

TEST_F(Dialogs, LoopInformationDescribesTheLoopAndTakesOnlyReturn)
{
    CSyntheticLoop loop = MakeDrumLoop(1, 22050, false, 120.0, 24);
    loop.sample->SetLoop(2, 0, static_cast<uint32_t>(loop.sample->GetFrameCount()));
    // The sample moves on to the document here, so the loop points have to be set through
    // loop.sample before this line and not after it.
    CTavorinDocument::TSampleHolder sample = std::move(loop.sample);
    CTavorinDocument document(sample, u"Drums.wav", false);
    // Sliced, with a length, and the locators around the first 1.5 s of the 2 s bar: the loop
    // heard is 1.5 s, while the export's items with their tails are longer.
    NSDocumentUndoableAK::SetSensitivity(document, 99);
    NSDocumentUndoableAK::SetLoopLengthBars(document, 1);
    // 1.5 s at 22050 Hz are 33075 frames. The assertion below makes sure that the document took
    // the locator as given and did not move it, because the expected length and size are worked
    // out from it.
    NSDocumentUndoableAK::SetRightLocator(document, 33075);
    ASSERT_EQ(document.GetRightLocator() - document.GetLeftLocator(), 33075u);
    const uint32_t items = document.GetExportItemCount();
    // These two assertions keep the test meaningful: with a single item the plural would not be
    // seen, and if the export were no longer than 33075 frames, a dialog showing the wrong one of
    // the two lengths would pass.
    ASSERT_GT(items, 1u);
    ASSERT_GT(document.GetExportSampleCount(), 33075u);
    Then([&] {
        auto& dialog = Top<CLoopInformationDialog>();
        // The document is called "Drums.wav", so the heading must have dropped the extension.
        EXPECT_EQ(NSTindraSupport::GetStaticTextState(dialog.GetHeadingText()).text,
                  std::u16string(u"Information for Drums"));
        EXPECT_EQ(std::u16string(NSTindraSupport::GetStaticTextState(dialog.GetSampleFormatText()).text),
                  u"Sample format: Mono, 22.050 kHz, 24 bits");
        const std::u16string length = NSTindraSupport::GetStaticTextState(dialog.GetLoopLengthText()).text;
        // The time and size come from the range between the locators: 33075 frames are 1500 ms,
        // and at one channel of 3 bytes they take 99225 bytes. The number of slices comes from the
        // export's items instead.
        EXPECT_EQ(length, u"Loop length: " + CLoopInformationDialog::SliceCountText(items) + u", " +
                              FormatMilliseconds(1500) + u" / " + FormatByteSize(33075 * 3))
            << std::string(length.begin(), length.end());
    });
    Key(kKeyEscape); // not taken: the dialog stays
    Then([&] { EXPECT_NE(TopWindow(), nullptr); });
    Key(kKeyReturn);
    CLoopInformationDialog::Run(0, &document);
    EXPECT_TRUE(NSSkarvUtils::GetModalDialogs().empty());

    // Exported as one sample, the same slices make one item.
    NSDocumentUndoableAK::ToggleExportAsOneSample(document);
    ASSERT_EQ(document.GetExportItemCount(), 1u);
    Then([&] {
        const std::u16string length =
            NSTindraSupport::GetStaticTextState(Top<CLoopInformationDialog>().GetLoopLengthText()).text;
        // rfind with position 0 matches only at the very start of the text, so this checks the
        // beginning and the singular "slice" and leaves the rest open.
        EXPECT_EQ(length.rfind(u"Loop length: 1 slice, ", 0), 0u) << std::string(length.begin(), length.end());
    });
    Key(kKeyReturn);
    CLoopInformationDialog::Run(0, &document);
}

TEST(LoopInformationTexts, SliceCountsDurationsAndSizes)
{
    EXPECT_EQ(CLoopInformationDialog::SliceCountText(1), u"1 slice");
    EXPECT_EQ(CLoopInformationDialog::SliceCountText(0), u"0 slices");
    EXPECT_EQ(CLoopInformationDialog::SliceCountText(2), u"2 slices");
    // 151263 / 44100 is 3.43 s, so the answer is 3430 ms. A sample rate of 0 must give 0 and not a
    // division by zero.
    EXPECT_EQ(CLoopInformationDialog::LoopMilliseconds(151263, 44100), 3430);
    EXPECT_EQ(CLoopInformationDialog::LoopMilliseconds(44100, 22050), 2000);
    EXPECT_EQ(CLoopInformationDialog::LoopMilliseconds(10, 0), 0);
    // Bytes are frames times channels times bytes per channel: 1000 x 1 x 3 = 3000 in mono at 24
    // bits, and 1000 x 2 x 2 = 4000 in stereo at 16 bits.
    EXPECT_EQ(CLoopInformationDialog::LoopBytes(1000, false, 24), 3000);
    EXPECT_EQ(CLoopInformationDialog::LoopBytes(1000, true, 16), 4000);
}

// ---------------------------------------------------------------- convert to mono

namespace {

class CMonoHandler final : public IConvertToMonoDialogHandler
{
public:
    // The mode is written as its number, so expected texts such as "mono 755" fix the enumerators'
    // values as well as the choice made.
    void ConvertToMono(EConvertToMonoMode mode) override { fCalls.push_back("mono " + std::to_string(mode)); }
    void ConvertToMonoCancelled() override { fCalls.push_back("mono cancelled"); }
    std::vector<std::string> fCalls;
};

// Asks the topmost modal dialog, so it can be called only from a step, while the Convert to Mono
// dialog is open.
uint16_t MonoSelection()
{
    return NSTindraSupport::GetRadioButtonGroupSelection(
        Dialogs::Top<CConvertToMonoDialog>().GetMixTypeRadioButtonGroup());
}

} // namespace

TEST_F(Dialogs, ConvertToMonoRemembersTheChannelAndReportsItsMode)
{
    CMonoHandler handler;
    // Fresh preferences open on the mix; the user clicks "Right" and presses Return.
    Then([&] { EXPECT_EQ(MonoSelection(), 2); });
    // The items' frames are taken from the group's state when the step runs; item 1 is "Right".
    Click([&] {
        return NSTindraSupport::GetRadioButtonGroupState(Top<CConvertToMonoDialog>().GetMixTypeRadioButtonGroup())
            ->items[1]
            .frame;
    });
    Then([&] { EXPECT_EQ(MonoSelection(), 1); });
    Key(kKeyReturn);
    CConvertToMonoDialog::Run(0, &handler);
    EXPECT_EQ(handler.fCalls, std::vector<std::string>{"mono 755"});
    // The preference holds the button's index, 1, while the handler received the mode, 755. The
    // two numberings must not be mixed up.
    EXPECT_EQ(GetPreferences()->GetMonoMixType(), 1u);

    // The next opening preselects "Right"; "Left" by click, then Escape keeps the stored choice.
    handler.fCalls.clear();
    Then([&] { EXPECT_EQ(MonoSelection(), 1); });
    Click([&] {
        return NSTindraSupport::GetRadioButtonGroupState(Top<CConvertToMonoDialog>().GetMixTypeRadioButtonGroup())
            ->items[0]
            .frame;
    });
    Then([&] { EXPECT_EQ(MonoSelection(), 0); });
    Key(kKeyEscape);
    CConvertToMonoDialog::Run(0, &handler);
    EXPECT_EQ(handler.fCalls, std::vector<std::string>{"mono cancelled"});
    EXPECT_EQ(GetPreferences()->GetMonoMixType(), 1u);

    // A stored value out of range opens on the mix; Enter takes it.
    handler.fCalls.clear();
    // 5 matches none of the three buttons, so the dialog falls back to index 2. Confirming then
    // writes that 2 over the bad value, as the last check shows.
    GetPreferences()->SetMonoMixType(5);
    Then([&] { EXPECT_EQ(MonoSelection(), 2); });
    Key(kKeyEnter);
    CConvertToMonoDialog::Run(0, &handler);
    EXPECT_EQ(handler.fCalls, std::vector<std::string>{"mono 756"});
    EXPECT_EQ(GetPreferences()->GetMonoMixType(), 2u);
}

TEST(ConvertToMonoChoices, StoredChoicesAndModes)
{
    // Both directions of the choice without a dialog. Stored values past 2, up to the largest
    // 32-bit number, select the mix, and the line after the loop asks the same of an index that
    // belongs to no button.
    const struct
    {
        uint32_t stored;
        uint16_t selected;
        EConvertToMonoMode mode;
    } cases[] = {{0, 0, kConvertToMonoLeft},
                 {1, 1, kConvertToMonoRight},
                 {2, 2, kConvertToMonoMix},
                 {5, 2, kConvertToMonoMix},
                 {0xFFFFFFFF, 2, kConvertToMonoMix}};
    for (const auto& c : cases) {
        EXPECT_EQ(CConvertToMonoDialog::InitialSelection(c.stored), c.selected) << c.stored;
        EXPECT_EQ(CConvertToMonoDialog::ModeOfSelection(c.selected), c.mode) << c.stored;
    }
    EXPECT_EQ(CConvertToMonoDialog::ModeOfSelection(0xFFFF), kConvertToMonoMix);
}

// ---------------------------------------------------------------- select active channels

namespace {

// Names count from 1, so pair k of the dialog uses the names at 2k and 2k + 1: pair 1 is "Out 3"
// and "Out 4".
std::vector<std::u16string> OutputNames(size_t count)
{
    std::vector<std::u16string> names;
    for (size_t i = 1; i <= count; ++i) {
        const std::string name = "Out " + std::to_string(i);
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

// Valid only inside a step, while the channel dialog is the topmost modal one.
CSelectActiveChannelDialog& Channels() { return Dialogs::Top<CSelectActiveChannelDialog>(); }

// The rows whose check button is in sight, by pair.
std::vector<size_t> VisiblePairs()
{
    std::vector<size_t> pairs;
    const auto& boxes = Channels().GetChannelCheckBoxes();
    // Each pair keeps its check button even when its row is scrolled away. A frame whose top is at
    // 10000 or beyond counts as out of sight here.
    for (size_t k = 0; k < boxes.size(); ++k)
        if (NSTindraSupport::GetCheckButtonState(*boxes[k]).frame.top < 10000)
            pairs.push_back(k);
    return pairs;
}

// The end is left out, so Range(2, 5) is 2, 3, 4 and Range(0, rows) holds exactly as many pairs as
// there are rows.
std::vector<size_t> Range(size_t from, size_t to)
{
    std::vector<size_t> values;
    for (size_t k = from; k < to; ++k)
        values.push_back(k);
    return values;
}

} // namespace

TEST_F(Dialogs, ActiveChannelsListScrollsItsRowsAndKeepsTheSetOnCancel)
{
    // More pairs than rows fit: the bar spans all pairs, a page the rows in sight.
    const size_t pairs = 16;
    std::vector<bool> enables(pairs, false);
    enables[0] = true;
    uint32_t rows = 0;
    Then([&] {
        auto& dialog = Channels();
        rows = dialog.GetVisibleRows();
        // The scrolling below needs more than two rows in sight and fewer rows than pairs;
        // otherwise the bar would have nothing to scroll and the later checks would say little.
        ASSERT_GT(rows, 2u);
        ASSERT_LT(rows, pairs);
        const NSTindra::SScrollBarState bar = NSTindraSupport::GetScrollBarState(dialog.GetScrollBar());
        EXPECT_EQ(bar.total, pairs);
        EXPECT_EQ(bar.page, rows);
        EXPECT_EQ(bar.position, 0u);
        EXPECT_EQ(bar.enabled, 1u);
        EXPECT_EQ(VisiblePairs(), Range(0, rows));
        EXPECT_EQ(std::u16string(NSTindraSupport::GetCheckButtonState(*dialog.GetChannelCheckBoxes()[1]).title),
                  u"Out 3 / Out 4");
        EXPECT_TRUE(IsEnabled(dialog.GetOK()));
        // Two line-down steps show the rows from pair 2; a page down from 0 asks for 5.
        dialog.OnPositionChanged(&dialog.GetScrollBar(), NSTindra::kScrollLineDown, 1);
        dialog.OnPositionChanged(&dialog.GetScrollBar(), NSTindra::kScrollLineDown, 1);
        EXPECT_EQ(VisiblePairs(), Range(2, 2 + rows));
        const NSTindra::SFrame first = NSTindraSupport::GetCheckButtonState(*dialog.GetChannelCheckBoxes()[2]).frame;
        const NSTindra::SFrame second = NSTindraSupport::GetCheckButtonState(*dialog.GetChannelCheckBoxes()[3]).frame;
        EXPECT_EQ(second.top - first.top, int32_t(dialog.GetRowHeight()));
        // Back to the top first, so that the page step is measured from 0. ScrollPositionFor is
        // not told how many rows fit, so the 5 is a fixed step and not the page shown by the bar.
        dialog.OnPositionChanged(&dialog.GetScrollBar(), NSTindra::kScrollToPosition, 0);
        dialog.OnPositionChanged(&dialog.GetScrollBar(), NSTindra::kScrollPageDown, 1);
        EXPECT_EQ(NSTindraSupport::GetScrollBarState(dialog.GetScrollBar()).position, 5u);
        // The next step clicks the first pair's box, which has to be in sight again for the click
        // to reach it.
        dialog.OnPositionChanged(&dialog.GetScrollBar(), NSTindra::kScrollToPosition, 0);
    });
    // Unchecking the only checked pair disables OK, and Return then does nothing.
    Click([&] { return NSTindraSupport::GetCheckButtonState(*Channels().GetChannelCheckBoxes()[0]).frame; });
    Then([&] { EXPECT_FALSE(IsEnabled(Channels().GetOK())); });
    Key(kKeyReturn);
    Then([&] { EXPECT_NE(TopWindow(), nullptr) << "Return with OK disabled keeps the dialog open"; });
    Key(kKeyEscape);
    // The box of pair 0 was unchecked in the dialog, yet the answer equals the set passed in: the
    // edits live in the dialog until OK takes them over.
    EXPECT_EQ(RunSelectActiveChannelDialog(enables, OutputNames(2 * pairs)), enables);
    EXPECT_TRUE(NSSkarvUtils::GetModalDialogs().empty());
}

TEST_F(Dialogs, ActiveChannelsOKGivesTheEditedSet)
{
    // Two pairs fit: the bar is disabled and both rows show. Checking the second pair and OK.
    const std::vector<bool> enables{true, false};
    Then([&] {
        EXPECT_EQ(NSTindraSupport::GetScrollBarState(Channels().GetScrollBar()).enabled, 0u);
        EXPECT_EQ(VisiblePairs(), Range(0, 2));
        auto& dialog = Channels();
        // Calls the button's listener function directly, which turns the check over. The second
        // pair started unchecked, so it is now on and the answer has both pairs.
        EXPECT_EQ(dialog.OnValueChanged(dialog.GetChannelCheckBoxes()[1].get()), NSTindra::kTindraSuccess);
        EXPECT_EQ(NSTindraSupport::GetCheckButtonState(*dialog.GetChannelCheckBoxes()[1]).checked, 1u);
    });
    Key(kKeyReturn);
    EXPECT_EQ(RunSelectActiveChannelDialog(enables, OutputNames(4)), (std::vector<bool>{true, true}));

    // No pairs at all: nothing to confirm.
    Then([&] { EXPECT_FALSE(IsEnabled(Channels().GetOK())); });
    Key(kKeyEscape);
    // Without pairs OK is disabled, so the script has to leave by Escape, and an empty set comes
    // back.
    EXPECT_TRUE(RunSelectActiveChannelDialog({}, {}).empty());
}

TEST(ActiveChannelRows, ScrollPositionsAndTitles)
{
    // With a range of 8 the last position is 7: a page down from 5 would reach 10 and stops at 7,
    // and a page up from 2 stops at 0 where the unsigned subtraction would wrap round. A part that
    // is not known, 999, goes to 0, and an empty range stays at 0 although its last position would
    // be below zero.
    const struct
    {
        uint32_t position, range, part, amount, expected;
    } cases[] = {
        {0, 8, NSTindra::kScrollPageDown, 1, 5},    {5, 8, NSTindra::kScrollPageDown, 1, 7},
        {2, 8, NSTindra::kScrollPageUp, 1, 0},      {2, 8, NSTindra::kScrollLineUp, 1, 1},
        {7, 8, NSTindra::kScrollLineDown, 1, 7},    {0, 8, NSTindra::kScrollToPosition, 6, 6},
        {0, 8, NSTindra::kScrollToPosition, 99, 7}, {4, 8, 999, 1, 0},
        {0, 0, NSTindra::kScrollLineDown, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSelectActiveChannelDialog::ScrollPositionFor(c.position, c.range, c.part, c.amount), c.expected)
            << c.position << " " << c.part << " " << c.amount;
    // ^0 and ^1 stand for the names at 2 x pair and 2 x pair + 1. With three names pair 1 finds
    // "Out 3" at index 2 and nothing at index 3, so the missing name becomes empty text and the
    // separator stays.
    EXPECT_EQ(CSelectActiveChannelDialog::PairTitle(u"^0 / ^1", OutputNames(4), 1), u"Out 3 / Out 4");
    EXPECT_EQ(CSelectActiveChannelDialog::PairTitle(u"^0 / ^1", OutputNames(3), 1), u"Out 3 / ");
    EXPECT_EQ(CSelectActiveChannelDialog::PairTitle(u"^0 / ^1", {}, 0), u" / ");
}

// ---------------------------------------------------------------- preferences

namespace {

// Keeps the kind and the order of the notices, so a test can tell a change of the display from a
// change of the options and see that each click is reported once.
class CHeardChanges final : public IPreferencesListener
{
public:
    void PreferencesDisplayChanged() override { fCalls.push_back("display"); }
    void PreferencesOptionsChanged() override { fCalls.push_back("options"); }
    std::vector<std::string> fCalls;
};

// Builds the path where the preferences are expected to be written. Without XDG_CONFIG_HOME it
// points into a directory that should not exist, so the tests that remove the file do not reach
// for one in the user's home.
std::filesystem::path PreferencesFilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return std::filesystem::path(config ? config : "/nonexistent") / "Brannvik Software" / "Tavorin" /
           "Tavorin Preferences File.prf";
}

bool Checked(NSTindra::ICheckButtonView* box) { return NSTindraSupport::GetCheckButtonState(*box).checked != 0; }

} // namespace

// The preferences dialog is modeless: showing it returns at once. These tests therefore queue no
// steps; they send keys and clicks themselves and call RunPending to let the window library handle
// them.
class PreferencesDialog : public Dialogs
{
protected:
    void TearDown() override
    {
        fControl->SetIdleHandler(nullptr);
        uint32_t cancelled = 0;
        // Closing the windows and handling what that leaves pending has to happen while the
        // preferences and the services still exist, since a closing dialog writes its file. The
        // audio objects used by the Audio page go next, and the shared fixture last.
        fSkarv->CloseAllWindows(&cancelled);
        fControl->RunPending();
        CAudioCardManager::DestroyInstance();
        CWavePlayer::DestroyInstance();
        Dialogs::TearDown();
    }
    CTavorinPreferencesDialog& Open()
    {
        ShowPreferencesDialog();
        CTavorinPreferencesDialog* dialog = GetOpenPreferencesDialog();
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // reference. The exception ends the test instead, and googletest reports it as a failure.
        if (!dialog)
            throw std::logic_error("no preferences dialog");
        return *dialog;
    }
};

TEST_F(PreferencesDialog, OneDialogClosedByEscapeOrCloseWritesTheFileEachTime)
{
    std::error_code ignored;
    // The file is removed before each closing, so finding it afterwards proves that this closing
    // wrote it. The error code keeps a failed removal from throwing.
    std::filesystem::remove(PreferencesFilePath(), ignored);
    CTavorinPreferencesDialog& dialog = Open();
    ShowPreferencesDialog();
    EXPECT_EQ(GetOpenPreferencesDialog(), &dialog);
    EXPECT_EQ(NSSkarvUtils::GetModelessDialogs().size(), 1u);
    EXPECT_EQ(dialog.GetCurrentPage(), 0u);

    // Return is not the dialog's; Escape with modifiers closes it and writes the file.
    fControl->KeyDown(dialog.GetIWindow(), kKeyReturn);
    fControl->RunPending();
    EXPECT_EQ(GetOpenPreferencesDialog(), &dialog);
    fControl->KeyDown(dialog.GetIWindow(), kKeyEscape, kModifierShift | kModifierControl);
    // The key only asks for the closing; the dialog is gone after the pending work has run. From
    // then on the reference taken above must not be used, which is why the second half has its
    // own.
    fControl->RunPending();
    EXPECT_EQ(GetOpenPreferencesDialog(), nullptr);
    EXPECT_TRUE(NSSkarvUtils::GetModelessDialogs().empty());
    EXPECT_TRUE(std::filesystem::exists(PreferencesFilePath()));

    // The Close command does the same; the next dialog opens on General again.
    std::filesystem::remove(PreferencesFilePath(), ignored);
    CTavorinPreferencesDialog& again = Open();
    // The tab view's callback is called directly. The dialog's own page number, the page holder
    // and the tab view each keep the page, and all three must agree.
    EXPECT_EQ(again.OnTabSelected(&again.GetTabView(), 1), NSTindra::kTindraSuccess);
    EXPECT_EQ(again.GetCurrentPage(), 1u);
    EXPECT_EQ(NSTindraSupport::GetPagedViewState(again.GetPageHolder()).page, 1);
    EXPECT_EQ(NSTindraSupport::GetTabViewState(again.GetTabView()).selected, 1);
    // The window library's dialogs have no menu bar of their own: the command reaches the
    // dialog's command handler.
    EXPECT_FALSE(again.HandleCommand(TCommandEvent{0, 50004, 0, 0}));
    EXPECT_TRUE(again.HandleCommand(TCommandEvent{0, 50005, 0, 0}));
    fControl->RunPending();
    EXPECT_EQ(GetOpenPreferencesDialog(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(PreferencesFilePath()));
    EXPECT_EQ(Open().GetCurrentPage(), 0u);
}

TEST_F(PreferencesDialog, GeneralOptionsFollowTheClicksAndThePreferences)
{
    CTavorinPreferencesDialog& dialog = Open();
    CHeardChanges heard;
    GetPreferences()->AddListener(&heard);
    const std::vector<NSTindra::ICheckButtonView*> boxes = dialog.GetOptionCheckBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    for (auto* box : boxes)
        EXPECT_FALSE(Checked(box));
    // A click on the fourth toggles the stereo view (a display change), the others options.
    const auto click = [&](NSTindra::ICheckButtonView* box) {
        // The frame is read anew at each click. The events go straight to the window and
        // RunPending completes them, so the lines after a click may check its result at once.
        const NSTindra::SFrame f = NSTindraSupport::GetCheckButtonState(*box).frame;
        fControl->MouseDown(dialog.GetIWindow(), (f.left + f.right) / 2, (f.top + f.bottom) / 2);
        fControl->MouseUp(dialog.GetIWindow(), (f.left + f.right) / 2, (f.top + f.bottom) / 2);
        fControl->RunPending();
    };
    click(boxes[3]);
    EXPECT_TRUE(GetPreferences()->GetViewStereoAsSum());
    EXPECT_TRUE(Checked(boxes[3]));
    click(boxes[1]);
    EXPECT_TRUE(GetPreferences()->GetDefaultBarsToOne());
    click(boxes[1]);
    EXPECT_FALSE(GetPreferences()->GetDefaultBarsToOne());
    EXPECT_FALSE(Checked(boxes[1]));
    // One click on the fourth box and two on the second give three notices in this order. Turning
    // an option off is reported just as turning it on is.
    EXPECT_EQ(heard.fCalls, (std::vector<std::string>{"display", "options", "options"}));
    // A change made elsewhere shows at once.
    GetPreferences()->SetMoveLeftLocatorToFirstSlice(true);
    GetPreferences()->SetCropToLoopOnTransmit(true);
    // There is no RunPending after the setters, so the boxes have to follow within the call
    // itself.
    EXPECT_TRUE(Checked(boxes[0]));
    EXPECT_TRUE(Checked(boxes[2]));
    // The listener is a local object while the preferences live on until TearDown, so it has to be
    // taken off before it goes out of scope.
    GetPreferences()->RemoveListener(&heard);
}

TEST_F(PreferencesDialog, AudioPageShowsTheOpenDriver)
{
    // The program starts on the library's default driver: nothing chosen, nothing to set.
    CTavorinPreferencesDialog& dialog = Open();
    // 0xFFFF is the popup's index for no selection.
    EXPECT_EQ(NSTindraSupport::GetPopupButtonState(dialog.GetDriverPopup()).selected, 0xFFFF);
    EXPECT_TRUE(dialog.GetLampBitmap().IsNone());
    EXPECT_FALSE(NSTindraSupport::GetPushButtonState(dialog.GetControlPanelButton()).enabled);
    EXPECT_FALSE(NSTindraSupport::GetSliderState(dialog.GetBufferSizeFader()).enabled);
    // The popup has one item for each driver in the list, which is what lets an index from the
    // popup be used as an index into GetDriverSpecs.
    EXPECT_EQ(NSTindraSupport::GetItemTexts(dialog.GetDriverPopup()).size(), dialog.GetDriverSpecs().size());

    // Choosing a driver through the popup opens it and the page follows the library's answer.
    if (dialog.GetDriverSpecs().empty())
        GTEST_SKIP() << "no playing driver here";
    EXPECT_EQ(dialog.OnItemSelected(&dialog.GetDriverPopup(), 0), NSTindra::kTindraSuccess);
    NSLjudraUtils::CClient& client = CAudioCardManager::GetInstance().GetClient();
    // The expected selection is looked up from the driver that the client reports as open, so the
    // page is held to the library's state and not to the index that was asked for.
    EXPECT_EQ(NSTindraSupport::GetPopupButtonState(dialog.GetDriverPopup()).selected,
              NSLjudraUtils::FindDriverSpec(*client.GetDriverSpec(), dialog.GetDriverSpecs()));
    EXPECT_FALSE(dialog.GetLampBitmap().IsNone());
    NSLjudraUtils::CDriverSettings settings;
    client.GetSettings(settings);
    EXPECT_EQ(std::u16string(NSTindraSupport::GetStaticTextState(dialog.GetBufferSizeText()).text),
              NSTextPackage::FormatInteger(settings.GetBufferSize(), NSTextPackage::kNumberPunctuation_Locale));
    // An index past the list is refused with a code, nothing else happens.
    EXPECT_NE(dialog.OnItemSelected(&dialog.GetDriverPopup(), 999), NSTindra::kTindraSuccess);
}

// ComputeAudioPageLook works from plain values and gives plain values, so this runs without a
// window or a driver. The cases start from one working input and change a copy in one point each,
// so a failing check names its cause.
TEST(AudioPageLook, WhatThePageShowsForTheDriver)
{
    TAudioPageInput working;
    working.fNoDriver = false;
    working.fWorking = true;
    working.fChannelsSelectable = true;
    working.fSampleRates = {44100, 48000, 96000};
    working.fBufferSizes = {64, 128, 256, 512};
    working.fClockSourceNames = {u"Internal", u"Word Clock", u"S/PDIF"};
    working.fOutputLatencyMicroseconds = 25400;
    working.fHasControlPanel = true;
    // The settings point into the lists above: 48000 is rate 1, 256 is buffer size 2 and the clock
    // is source 1. The outputs are four pairs with the first one on.
    working.fSettings = NSLjudraUtils::CDriverSettings(48000, 256, 1, {true}, {true, false, false, false}, {});
    const std::u16string pattern = u"^0 out of ^1";

    TAudioPageLook look = ComputeAudioPageLook(working, pattern);
    EXPECT_EQ(look.fLamp, 13300u);
    EXPECT_TRUE(look.fSettingsEnabled);
    // The fader moves over indexes, not sizes: four sizes give positions 0 to 3, and 256 stands at
    // 2.
    EXPECT_EQ(look.fFaderRange, 3u);
    EXPECT_EQ(look.fFaderValue, 2u);
    EXPECT_TRUE(look.fFaderEnabled && look.fUpDownEnabled);
    EXPECT_EQ(look.fBufferSizeText, u"256");
    EXPECT_EQ(look.fSampleRateSelected, 1);
    EXPECT_EQ(look.fLatencyText, u"25 ms");
    // The text counts single channels and not pairs: one pair on out of four makes 2 out of 8.
    EXPECT_EQ(look.fActiveChannelsText, u"2 out of 8");
    EXPECT_TRUE(look.fActiveChannelsEnabled);
    EXPECT_EQ(look.fClockSourceSelected, 1);
    EXPECT_TRUE(look.fControlPanelEnabled);

    // One size offered: the fader sits disabled at range 1; a size not offered puts it at -1.
    TAudioPageInput single = working;
    single.fBufferSizes = {256};
    look = ComputeAudioPageLook(single, pattern);
    // The index of the last size would be 0 here, but the range stays at 1, so the disabled fader
    // is not left with an empty one.
    EXPECT_EQ(look.fFaderRange, 1u);
    EXPECT_EQ(look.fFaderValue, 0u);
    EXPECT_FALSE(look.fFaderEnabled || look.fUpDownEnabled);
    EXPECT_EQ(look.fBufferSizeText, u"256");
    TAudioPageInput odd = working;
    odd.fSettings.SetBufferSize(300);
    // The fader's value is unsigned, so the -1 for a size that is not offered appears as
    // 0xFFFFFFFF. Code using it as an index has to look for this first.
    EXPECT_EQ(ComputeAudioPageLook(odd, pattern).fFaderValue, 0xFFFFFFFFu);

    // A clock index past the sources shows the first; the settings stay as they are.
    TAudioPageInput clock = working;
    clock.fSettings.SetClockSource(5);
    EXPECT_EQ(ComputeAudioPageLook(clock, pattern).fClockSourceSelected, 0);

    // One pair, or a family without channel choice: Channels... is off.
    TAudioPageInput onePair = working;
    onePair.fSettings.SetOutputEnables({true});
    EXPECT_FALSE(ComputeAudioPageLook(onePair, pattern).fActiveChannelsEnabled);
    TAudioPageInput noChoice = working;
    noChoice.fChannelsSelectable = false;
    EXPECT_FALSE(ComputeAudioPageLook(noChoice, pattern).fActiveChannelsEnabled);

    // A failing driver: red lamp and every setting off; no driver: no lamp.
    TAudioPageInput failing = working;
    failing.fWorking = false;
    look = ComputeAudioPageLook(failing, pattern);
    EXPECT_EQ(look.fLamp, 13301u);
    EXPECT_FALSE(look.fSettingsEnabled || look.fFaderEnabled || look.fUpDownEnabled || look.fSampleRateEnabled ||
                 look.fActiveChannelsEnabled || look.fClockSourceEnabled || look.fControlPanelEnabled);
    // An input left at its defaults stands for no driver at all, which is told apart from a
    // failing one by the lamp: 0 here against 13301 above.
    TAudioPageInput none;
    look = ComputeAudioPageLook(none, pattern);
    EXPECT_EQ(look.fLamp, 0u);
    EXPECT_FALSE(look.fSampleRateEnabled || look.fClockSourceEnabled);
}

TEST(AudioPageLook, LatencyTextsAndListIndexes)
{
    // Microseconds are cut to whole milliseconds, not rounded up: 25400 gives 25. Anything below
    // 1000 would come out as 0 and is shown as "< 1 ms" instead.
    const std::pair<uint64_t, std::u16string> latencies[] = {
        {0, u"< 1 ms"}, {999, u"< 1 ms"}, {1000, u"1 ms"}, {25400, u"25 ms"}};
    for (const auto& [us, text] : latencies)
        EXPECT_EQ(FormatLatencyText(us), text) << us;
    const std::vector<uint32_t> sizes{64, 128, 256};
    // An index off either end takes the nearest entry: 7 gives the last size and -1 the first.
    // Only an empty list has no value to give, hence the optional.
    EXPECT_EQ(ListValueAt(sizes, 1), 128u);
    EXPECT_EQ(ListValueAt(sizes, 7), 256u);
    EXPECT_EQ(ListValueAt(sizes, -1), 64u);
    EXPECT_EQ(ListValueAt({}, 0), std::nullopt);
}

// ---------------------------------------------------------------- about

class AboutDialog : public Dialogs
{
protected:
    void TearDown() override
    {
        uint32_t cancelled = 0;
        // The about box is modeless and may still be open when a test ends. It is closed, and its
        // pending work done, before the shared fixture takes the drawing environment away.
        fSkarv->CloseAllWindows(&cancelled);
        fControl->RunPending();
        Dialogs::TearDown();
    }
};

TEST_F(AboutDialog, OneBoxWhoseCreditsScrollAndWrap)
{
    NSTrasko::CApplicationTarget module(u"Tavorin");
    CAboutDialog::Show();
    CAboutDialog* box = GetOpenAboutDialog();
    ASSERT_NE(box, nullptr);
    CAboutDialog::Show();
    // A second Show must find the open box and not make another, so the pointer is the same and
    // the count stays at one.
    EXPECT_EQ(GetOpenAboutDialog(), box);
    EXPECT_EQ(NSSkarvUtils::GetModelessDialogs().size(), 1u);
    const NSTrasko::CRect bounds = box->GetContentView()->GetBounds();
    EXPECT_EQ(bounds.GetWidth(), 485);
    EXPECT_EQ(bounds.GetHeight(), 456);

    CAboutContents& contents = box->GetContents();
    EXPECT_EQ(contents.GetScrollLimit(), 1498.0f);
    contents.Advance(100000); // the first call only starts the clock
    EXPECT_EQ(contents.GetScrollPosition(), 0.0f);
    // The clock is in milliseconds and the credits move 15 pixels a second, so 2000 ms after the
    // starting call they stand at 30.
    contents.Advance(102000); // two seconds: 30 pixels
    EXPECT_FLOAT_EQ(contents.GetScrollPosition(), 30.0f);
    EXPECT_FLOAT_EQ(contents.GetShownScrollPosition(), 30.0f);
    contents.SetScrollPosition(1497.5f);
    // 100 ms more are 1.5 pixels: 1497.5 becomes 1499, which is 1 past the limit of 1498, and the
    // scroll goes on from that 1 and not from 0.
    contents.Advance(102100);
    EXPECT_NEAR(contents.GetScrollPosition(), 1.0f, 1e-3f) << "past the limit it starts again near 0";

    const std::u16string line = CAboutContents::VersionLine();
    EXPECT_EQ(line.rfind(u"Tavorin ", 0), 0u);
    // The text after the name is only required to be there, so a new version number does not break
    // the test.
    EXPECT_GT(line.size(), std::u16string(u"Tavorin ").size());

    // Closed, the next command opens a fresh box from an empty window.
    fControl->RequestClose(box->GetIWindow());
    // Once this has run the box is gone, and neither box nor contents may be used again; the lines
    // below ask for the new box each time.
    fControl->RunPending();
    EXPECT_EQ(GetOpenAboutDialog(), nullptr);
    CAboutDialog::Show();
    ASSERT_NE(GetOpenAboutDialog(), nullptr);
    EXPECT_EQ(GetOpenAboutDialog()->GetContents().GetScrollPosition(), 0.0f);
}

TEST(AboutCredits, TheCreditsEnterFromTheBottomEdge)
{
    // The credits' window is 187 rows high. At 30.7 only whole rows count: 30 rows are shown,
    // starting at 187 - 30 = 157. From 187 on the window is full and the source moves instead, so
    // 500 starts at row 500 - 187 = 313.
    const struct
    {
        float shown, sourceTop, destinationTop, height;
    } cases[] = {{0, 0, 187, 0}, {30.7f, 0, 157, 30}, {187, 0, 0, 187}, {500, 313, 0, 187}, {1498, 1311, 0, 187}};
    for (const auto& c : cases) {
        const CAboutContents::TCreditsPart part = CAboutContents::CreditsPart(c.shown);
        EXPECT_EQ(part.sourceTop, c.sourceTop) << c.shown;
        EXPECT_EQ(part.destinationTop, c.destinationTop) << c.shown;
        EXPECT_EQ(part.height, c.height) << c.shown;
    }
    // At the wrap the picture's last 57 rows are still in the window.
    const CAboutContents::TCreditsPart last = CAboutContents::CreditsPart(1498);
    // The picture has 1368 rows and the source starts at 1498 - 187 = 1311, which leaves 57 of
    // them. The other 130 rows of the window lie past the picture's end.
    EXPECT_EQ(1368 - last.sourceTop, 57);
}
