// The document window's commands, keys and menu states.
#include "app/program/CTavorin.h"
#include "app/program/CTavorinWindow.h"
#include "app/program/CopyLoop.h"
#include "app/program/LoopCommands.h"
#include "app/dialogs/ConvertSampleFormatDialog.h"
#include "app/dialogs/ConvertToMonoDialog.h"
#include "app/dialogs/LoopInformationDialog.h"
#include "app/shell/ResourceIDs.h"
#include "app/views/WaveformDisplayGroupView.h"

#include "document/CTavorinDocument.h"
#include "document/DocumentHost.h"
#include "document/commands/DocumentAK.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/commands/SampleProcessing.h"
#include "engine/CABCWaveSample.h"

#include "gui/glue/KeyPredicates.h"
#include "gui/glue/Menus.h"
#include "gui/glue/ResourceHelpers.h"
#include "gui/glue/ResourceText.h"

#include "framework/TextEditing.h"

namespace NSTavorin {

using namespace NSSkarv;
namespace NSUndoable = NSDocumentUndoableAK;

namespace {

// The numbers link menu items to code: HandleCommand switches on them and UpdateMenus finds items
// by them, so a changed number must change in the menus too. Save, Save As, Cut and Paste are here
// for UpdateMenus alone and have no case in HandleCommand.
enum : uint32_t {
    kCommandExport = 20106,
    kCommandGetInfo = 20108,
    kCommandInvertSelection = 20208,
    kCommandLockSelected = 20250,
    kCommandUnlockSelected = 20251,
    kCommandMuteSelected = 20252,
    kCommandUnmuteSelected = 20253,
    kCommandMagnifyToFit = 20304,
    kCommandMagnifyToFitLoop = 20305,
    kCommandJumpToCursor = 20306,
    kCommandScrollDuringPlayback = 20308,
    kCommandExportAsOneSample = 20401,
    kCommandSilenceSelected = 20402,
    kCommandNormalize = 20403,
    kCommandConvertToMono = 20404,
    kCommandConvertSampleFormat = 20405,
    kCommandCropLoop = 20406,
    kCommandRemoveDC = 20407,
    kCommandReAnalyze = 20408,
    kCommandAddSlicesAtSixteenths = 20409,
    kCommandClose = 50005,
    kCommandSave = 50006,
    kCommandSaveAs = 50007,
    kCommandUndo = 50009,
    kCommandRedo = 50010,
    kCommandCut = 50011,
    kCommandCopy = 50012,
    kCommandPaste = 50013,
    kCommandDelete = 50014,
    kCommandSelectAll = 50015,
};

// Menu positions counted from 0, as UpdateMenus uses them to fetch and store items; moving a menu
// means changing these.
enum : uint32_t { kFileMenuIndex = 0, kEditMenuIndex = 1, kViewMenuIndex = 2, kProcessMenuIndex = 3 };

enum : uint32_t { kEditToolArrow = 685, kEditToolMute = 686, kEditToolLock = 687, kEditToolPen = 688 };

// Does not look at fKeypad itself. Callers add that test where the same key means something else
// on the keypad, as with the digits.
bool IsPlainKey(const TKeyEvent& event, uint32_t code)
{
    return NSSkarvUtils::KeyEventMatches(event, int32_t(code), 0);
}

bool IsKeypadKey(const TKeyEvent& event, char16_t code) { return NSSkarvUtils::IsKeypadCharacter(event, code); }

bool IsCommandKey(const TKeyEvent& event, char16_t code) { return NSSkarvUtils::IsCommandKeyCharacter(event, code); }

// Runs an undoable edit as its own undo step.
template <class TEdit>
void Edit(CTavorinDocument& document, TEdit&& edit)
{
    // The step is closed after the edit, so two presses of "+" remain two undo steps instead of
    // being merged into one.
    edit(document);
    document.StopUndoMerging();
}

// Puts the name in place of the first "^0" only; a text without it comes back without the name. A
// text "Undo ^0" with the name "Normalize" has the mark at 5, loses two units there and becomes
// "Undo Normalize".
std::u16string ItemText(const NSTrasko::TResourceID& id, const std::u16string& name)
{
    std::u16string text = NSSkarvUtils::LoadResourceText(id);
    const size_t at = text.find(u"^0");
    if (at != std::u16string::npos)
        text.replace(at, 2, name);
    // The cut comes after the insertion, so a long step name cannot push the whole text past 255
    // units.
    return text.substr(0, 255);
}

} // namespace

// ---- Keys

bool CTavorinWindow::HandleKey(const TKeyEvent* event)
{
    // DoKey takes a reference and dereferences the document without a test, so null events, other
    // event kinds and windows that are not ready have to be stopped here.
    if (!event || event->fKind != kEventKeyDown || !IsReadyForKeys())
        return false;
    return DoKey(*event);
}

// Goes through the keys in order and the first match ends the search. True means the key is used
// up, even when playing is not possible and nothing happens. False comes back for unknown keys,
// for slice keys without focus on the main view, and for a sensitivity already at its limit.
bool CTavorinWindow::DoKey(const TKeyEvent& event)
{
    CTavorinDocument& document = *fDocument;
    // Unlike the space bar below, Enter does not ask whether the loop is playing: it calls
    // PlayLoop again instead of stopping.
    if (IsKeypadKey(event, kKeyEnter)) {
        if (CanPlay())
            document.PlayLoop();
        return true;
    }
    if (IsPlainKey(event, ' ')) {
        if (CanPlay()) {
            if (document.IsPlaying())
                document.StopPlaying();
            else
                document.PlayLoop();
        }
        return true;
    }
    // The order of the two tests shows in the result: when playing is not possible the key is used
    // up wherever the focus is, and only a playable document without focus on the main view
    // returns it.
    if (IsKeypadKey(event, '8') || (!event.fKey.fKeypad && IsPlainKey(event, kKeyUp))) {
        if (!CanPlay())
            return true;
        if (!IsMainViewFocused())
            return false;
        document.PlayCurrentSlice();
        return true;
    }
    if (IsKeypadKey(event, '7')) {
        if (CanPlay())
            document.PlayPreviousSlice();
        return true;
    }
    if (IsKeypadKey(event, '9')) {
        if (CanPlay())
            document.PlayCurrentSliceAndMoveToNext();
        return true;
    }
    if (IsKeypadKey(event, '0')) {
        if (CanPlay())
            document.StopPlaying();
        return true;
    }
    // One row per tool: a digit with the command key, or a letter without it on the main keys. The
    // command key has to be part of the digit's test, since "1" with it picks the arrow tool while
    // a plain "1" sets the sensitivity to 11.
    static constexpr struct
    {
        char16_t fCommandKey;
        char16_t fPlainKey;
        uint32_t fTool;
    } kTools[] = {{u'1', u'q', kEditToolArrow},
                  {u'2', u'w', kEditToolMute},
                  {u'3', u'e', kEditToolLock},
                  {u'4', u'r', kEditToolPen}};
    for (const auto& tool : kTools)
        if (IsCommandKey(event, tool.fCommandKey) || (!event.fKey.fKeypad && IsPlainKey(event, tool.fPlainKey))) {
            NSDocumentAK::SetEditTool(document, tool.fTool);
            return true;
        }
    // With the command key, plus and minus zoom; without it the same characters change the
    // sensitivity further down. The key is used up even while there is no waveform view.
    if (IsCommandKey(event, u'+')) {
        if (fWaveformDisplayGroupView)
            fWaveformDisplayGroupView->ZoomIn();
        return true;
    }
    if (IsCommandKey(event, u'-')) {
        if (fWaveformDisplayGroupView)
            fWaveformDisplayGroupView->ZoomOut();
        return true;
    }
    if (IsPlainKey(event, kKeyBackspace) || IsPlainKey(event, kKeyDelete)) {
        NSUndoable::DeleteSelectedSlices(document);
        return true;
    }
    // The keypad's 4 and 6 and the main arrow keys move by slice only while the main view has the
    // focus; otherwise the key is returned unhandled.
    if (IsKeypadKey(event, '4') || (!event.fKey.fKeypad && IsPlainKey(event, kKeyLeft))) {
        if (!IsMainViewFocused())
            return false;
        document.MoveToPreviousSlice();
        return true;
    }
    if (IsKeypadKey(event, '6') || (!event.fKey.fKeypad && IsPlainKey(event, kKeyRight))) {
        if (!IsMainViewFocused())
            return false;
        document.MoveToNextSlice();
        return true;
    }
    // The jumps to the loop's ends ask neither for focus nor for a playable document, unlike the
    // slice keys above.
    if (IsKeypadKey(event, '1')) {
        document.MoveToLoopStart();
        return true;
    }
    if (IsKeypadKey(event, '2')) {
        document.MoveToLoopEnd();
        return true;
    }
    // Ten digits span the whole range in steps of 11: 0 gives 0, 5 gives 55 and 9 gives 99. Keypad
    // digits are left out because they play and move.
    if (!event.fKey.fKeypad)
        for (char16_t digit = u'0'; digit <= u'9'; ++digit)
            if (IsPlainKey(event, digit)) {
                SetSensitivityByKey(int32_t(digit - u'0') * 11);
                return true;
            }
    if (!event.fKey.fKeypad && IsPlainKey(event, '+')) {
        // 99 is the top value, the same that the digit 9 sets. At the limit the key is returned
        // unhandled and no undo step is made.
        if (document.GetSensitivity() >= 99)
            return false;
        SetSensitivityByKey(document.GetSensitivity() + 1);
        return true;
    }
    if (!event.fKey.fKeypad && IsPlainKey(event, '-')) {
        // Stops at 0 before the subtraction: SetSensitivityByKey converts to unsigned, where -1
        // would become 4294967295.
        if (document.GetSensitivity() <= 0)
            return false;
        SetSensitivityByKey(document.GetSensitivity() - 1);
        return true;
    }
    return false;
}

// Does no range check of its own, so callers must pass 0 to 99. Each call makes one undo step.
void CTavorinWindow::SetSensitivityByKey(int32_t sensitivity)
{
    Edit(*fDocument, [&](CTavorinDocument& d) { NSUndoable::SetSensitivity(d, uint32_t(sensitivity)); });
}

// ---- Commands

bool CTavorinWindow::HandleCommand(const TCommandEvent& event)
{
    CTavorinDocument& document = *fDocument;
    // Only the default case returns false. A command that finds nothing to do, such as a zoom
    // without a waveform view, still counts as handled.
    switch (event.fCommand) {
    case kCommandExport:
        // May leave by XSilentAbort, when the loop length is refused or there is nothing to
        // export, and then the return below is not reached.
        ExportSound(document);
        return true;
    case kCommandGetInfo:
        CLoopInformationDialog::Run(GetDialogParent(), &document);
        return true;
    case kCommandCopy:
        // The same condition that enables Copy in UpdateMenus, tested again where the command is
        // carried out.
        if (!document.IsBlank())
            NSDocumentAK::CopyLoop(document);
        return true;
    case kCommandInvertSelection:
        Edit(document, NSUndoable::InvertSliceSelection);
        return true;
    case kCommandLockSelected:
    case kCommandUnlockSelected:
        // Two commands share one edit, and the comparison gives the new state: Lock passes true,
        // Unlock false. Capturing by reference is enough because Edit runs the function before it
        // returns.
        Edit(document, [&](CTavorinDocument& d) {
            NSUndoable::SetSelectedSlicesLocked(d, event.fCommand == kCommandLockSelected);
        });
        return true;
    case kCommandMuteSelected:
    case kCommandUnmuteSelected:
        Edit(document, [&](CTavorinDocument& d) {
            NSUndoable::SetSelectedSlicesMuted(d, event.fCommand == kCommandMuteSelected);
        });
        return true;
    case kCommandMagnifyToFit:
        if (fWaveformDisplayGroupView)
            fWaveformDisplayGroupView->MagnifyToFit();
        return true;
    case kCommandMagnifyToFitLoop:
        if (fWaveformDisplayGroupView)
            fWaveformDisplayGroupView->MagnifyToFitLoop();
        return true;
    case kCommandJumpToCursor:
        if (fWaveformDisplayGroupView)
            fWaveformDisplayGroupView->JumpToCursor();
        return true;
    case kCommandScrollDuringPlayback:
        ToggleScrollDuringPlayback();
        return true;
    case kCommandExportAsOneSample:
        Edit(document, NSUndoable::ToggleExportAsOneSample);
        return true;
    case kCommandSilenceSelected:
        Edit(document, NSUndoable::ToggleSilenceSelected);
        return true;
    case kCommandNormalize:
        Edit(document, NSUndoable::Normalize);
        return true;
    case kCommandConvertSampleFormat:
        // No edit is made here. The dialog starts from the sample's present rate and depth and
        // gets this window, whose ConvertSampleFormat makes the undoable change.
        CConvertSampleRateDialog::Run(GetDialogParent(), document.GetWaveSample()->GetSampleRate(),
                                      document.GetWaveSample()->GetBitDepth(), this);
        return true;
    case kCommandCropLoop:
        Edit(document, NSUndoable::CropLoop);
        return true;
    case kCommandRemoveDC:
        Edit(document, NSUndoable::RemoveDC);
        return true;
    case kCommandReAnalyze:
        Edit(document, NSUndoable::Reanalyze);
        return true;
    case kCommandAddSlicesAtSixteenths:
        Edit(document, NSUndoable::AddSlicesAtSixteenths);
        return true;
    case kCommandConvertToMono:
        // A mono sample opens no dialog, yet the command is used up. The edit itself is in
        // ConvertToMono.
        if (document.GetWaveSample()->IsStereo())
            CConvertToMonoDialog::Run(GetDialogParent(), this);
        return true;
    case kCommandClose:
        OnCloseRequest(kCloseByUser);
        return true;
    case kCommandUndo:
        // Undo and Redo are called without Edit, since they move along existing steps and do not
        // make a new one.
        document.Undo();
        return true;
    case kCommandRedo:
        document.Redo();
        return true;
    case kCommandDelete:
        Edit(document, NSUndoable::DeleteSelectedSlices);
        return true;
    case kCommandSelectAll:
        Edit(document, NSUndoable::SelectAllSlices);
        return true;
    default:
        // Open, Save, Save As, Cut, Paste and Open Recent are not the window's.
        return false;
    }
}

void CTavorinWindow::ConvertSampleFormat(uint32_t sampleRate, uint32_t bitDepth)
{
    // Stays alive to the end of the function and so covers the whole edit. It needs its name: an
    // unnamed temporary would be destroyed at the end of this line, before the edit starts.
    CAudioSuspension suspension;
    Edit(*fDocument, [&](CTavorinDocument& d) { NSUndoable::ConvertSampleFormat(d, sampleRate, bitDepth); });
}

void CTavorinWindow::ConvertToMono(EConvertToMonoMode mode)
{
    // Again has to be declared before the edit, so that it is in force while the samples are
    // converted.
    CAudioSuspension suspension;
    Edit(*fDocument, [&](CTavorinDocument& d) { NSDocumentUndoableAK::ConvertToMono(d, mode); });
}

// ---- Menu states

void CTavorinWindow::UpdateMenus(IMenu* menu)
{
    using namespace NSSkarvUtils;
    // Each of the four menus is handled alike: its items are fetched into a local list, changed
    // there and handed back with SetMenuItems. A change made after that last call would not be in
    // what the menu was given.
    const CTavorinDocument& document = *fDocument;
    const bool notBlank = !document.IsBlank();

    TMenuItems file = GetMenuItems(menu, kFileMenuIndex);
    SetMenuItemFlag(file, kCommandClose, true);
    // Needs a loop length as well as sound, while Export needs only sound because ExportSound asks
    // for a missing length itself.
    SetMenuItemFlag(file, kCommandGetInfo, notBlank && IsLoopLengthSet(document));
    SetMenuItemFlag(file, kCommandExport, notBlank);
    // These have no handler in the window: shown disabled rather than doing nothing.
    SetMenuItemFlag(file, kCommandSave, false);
    SetMenuItemFlag(file, kCommandSaveAs, false);
    SetMenuItems(menu, kFileMenuIndex, file);

    // While a text field has the focus the Edit menu is left as it came, so the document's undo,
    // copy and delete states do not replace those for the text.
    if (!IsTextFieldFocused()) {
        TMenuItems edit = GetMenuItems(menu, kEditMenuIndex);
        // Only the positive case is written: with nothing to undo, the item keeps the text and
        // state it had when fetched. Redo works the same way.
        if (document.CanUndo()) {
            SetMenuItemText(edit, kCommandUndo, ItemText(kUndoMenuText, document.GetUndoStepName()));
            SetMenuItemFlag(edit, kCommandUndo, true);
        }
        if (document.CanRedo()) {
            SetMenuItemText(edit, kCommandRedo, ItemText(kRedoMenuText, document.GetRedoStepName()));
            SetMenuItemFlag(edit, kCommandRedo, true);
        }
        SetMenuItemText(edit, kCommandCopy, ItemText(kCopyLoopText, u""));
        SetMenuItemFlag(edit, kCommandCopy, notBlank);
        SetMenuItemFlag(edit, kCommandCut, false);
        SetMenuItemFlag(edit, kCommandPaste, false);
        SetMenuItemFlag(edit, kCommandDelete, document.HasSelectedSlices() && notBlank);
        SetMenuItemFlag(edit, kCommandSelectAll, notBlank);
        SetMenuItemFlag(edit, kCommandInvertSelection, document.HasSelectedSlices() && notBlank);
        SetMenuItems(menu, kEditMenuIndex, edit);
    }

    TMenuItems view = GetMenuItems(menu, kViewMenuIndex);
    for (uint32_t command :
         {kCommandMagnifyToFit, kCommandMagnifyToFitLoop, kCommandJumpToCursor, kCommandScrollDuringPlayback})
        SetMenuItemFlag(view, command, notBlank);
    SetMenuItemChecked(view, kCommandScrollDuringPlayback,
                       HasPreferences() && GetPreferences()->GetScrollDuringPlayback());
    SetMenuItems(menu, kViewMenuIndex, view);

    TMenuItems process = GetMenuItems(menu, kProcessMenuIndex);
    // Bound before any test for a blank document, so GetWaveSample has to return an object for a
    // blank one too.
    const CABCWaveSample& sample = *document.GetWaveSample();
    SetMenuItemFlag(process, kCommandExportAsOneSample, notBlank);
    // The document's flag is set when every slice goes to a file of its own.
    SetMenuItemChecked(process, kCommandExportAsOneSample, !document.IsExportAsOneSample());
    // Usable only while the preview is on, but the check mark shows the setting in either case.
    SetMenuItemFlag(process, kCommandSilenceSelected, notBlank && document.IsPreviewOn());
    SetMenuItemChecked(process, kCommandSilenceSelected, document.IsSilenceSelected());
    SetMenuItemFlag(process, kCommandNormalize, notBlank);
    SetMenuItemFlag(process, kCommandConvertToMono, notBlank && sample.IsStereo());
    SetMenuItemFlag(process, kCommandConvertSampleFormat, notBlank);
    // Enabled when there is something to cut off at either end. With 1000 frames, locators at 0
    // and 1000 leave it disabled, while 1 and 1000 or 0 and 999 enable it. Both sides become
    // int64_t, so the comparison is signed whatever integer types the getters return.
    SetMenuItemFlag(process, kCommandCropLoop,
                    notBlank && (document.GetLeftLocator() >= 1 ||
                                 int64_t(document.GetRightLocator()) < int64_t(sample.GetFrameCount())));
    SetMenuItemFlag(process, kCommandRemoveDC, notBlank);
    SetMenuItemFlag(process, kCommandReAnalyze, notBlank);
    SetMenuItemFlag(process, kCommandAddSlicesAtSixteenths, IsLoopLengthSet(document));
    SetMenuItems(menu, kProcessMenuIndex, process);
}

} // namespace NSTavorin
