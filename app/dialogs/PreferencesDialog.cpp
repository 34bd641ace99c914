/*
 * Runs the single modeless preferences window, with a General page of four options and an Audio
 * page whose methods are defined separately. The constructor builds the tabs, the page holder and
 * both pages, then fills the controls, registers as a listener and finally publishes itself in two
 * globals. ShowPreferencesDialog and UpdatePreferencesDialogDriverList find the window through
 * those globals. A changed check box goes straight into the preferences object, and the destructor
 * saves the preferences file and undoes the registration.
 */
#include "app/dialogs/PreferencesDialog.h"

#include "app/dialogs/ProgramDialogs.h"
#include "app/shell/PreferencesFile.h"
#include "app/shell/ResourceIDs.h"
#include "gui/glue/Alerts.h"
#include "gui/glue/KeyPredicates.h"
#include "gui/glue/Menus.h"
#include "gui/tindra/DialogItemWidgets.h"
#include "gui/tindra/TindraState.h"

#include <algorithm>
#include <new>

namespace NSTavorin {

using namespace NSTindraSupport;

namespace {

// Set together with the pointer at the end of a successful construction and cleared with it in the
// destructor; the functions below test both.
bool gPreferencesDialogOpen = false;
CTavorinPreferencesDialog* gPreferencesDialog = nullptr;

enum : uint32_t { kTabItem = 1 };
enum : uint32_t { kCommandClose = 50005 };
// Page numbers serve as tab numbers too, since SelectPage gives both views the same index.
// kPageCount must match the number of tabs.
enum : uint32_t { kGeneralPage = 0, kAudioPage = 1, kPageCount = 2 };

// Loads the resource anew on each call.
NSTrasko::CDialogResource LoadPage(const NSTrasko::TResourceID& page) { return NSTrasko::LoadDialogResource(page); }

NSSkarv::TIntPoint ContentSizeOf(const NSTrasko::CDialogResource& resource)
{
    const NSTrasko::CPointBase size = resource.GetExactSize();
    return {int32_t(size.x), int32_t(size.y)};
}

// The General page's options, in template order.
constexpr size_t kOptionCount = 4;

// The index ties four things together: the case here, the same case in SetOption, the position in
// GetOptionCheckBoxes, and the page's item number minus one. An option added or moved in one place
// must follow in the others.
bool GetOption(const CPreferences& preferences, size_t index)
{
    switch (index) {
    case 0:
        return preferences.GetMoveLeftLocatorToFirstSlice();
    case 1:
        return preferences.GetDefaultBarsToOne();
    case 2:
        return preferences.GetCropToLoopOnTransmit();
    // Covers index 3 and would also catch anything higher, so callers have to stay below
    // kOptionCount.
    default:
        return preferences.GetViewStereoAsSum();
    }
}

// Must keep the same numbering as GetOption, because the check box handler reads with one and
// writes with the other.
void SetOption(CPreferences& preferences, size_t index, bool value)
{
    switch (index) {
    case 0:
        preferences.SetMoveLeftLocatorToFirstSlice(value);
        break;
    case 1:
        preferences.SetDefaultBarsToOne(value);
        break;
    case 2:
        preferences.SetCropToLoopOnTransmit(value);
        break;
    default:
        preferences.SetViewStereoAsSum(value);
        break;
    }
}

} // namespace

CTavorinPreferencesDialog* GetOpenPreferencesDialog() { return gPreferencesDialogOpen ? gPreferencesDialog : nullptr; }

// A second request brings the open window to the front instead of making another. The new dialog
// is not stored here, as its constructor sets the globals itself.
void ShowPreferencesDialog()
{
    try {
        if (gPreferencesDialogOpen && gPreferencesDialog) {
            gPreferencesDialog->BringToFront();
            return;
        }
        CTavorinPreferencesDialogData data;
        NSSkarvGlue::NewModelessDialog<CTavorinPreferencesDialog>(kModelessDialogStyle, true, data);
    } catch (const std::bad_alloc&) {
        NSSkarvUtils::ShowAlert(AppAlert(1));
    }
}

// Does nothing while the dialog is closed, since the next one builds its driver list when it
// opens.
void UpdatePreferencesDialogDriverList()
{
    if (gPreferencesDialogOpen && gPreferencesDialog)
        gPreferencesDialog->RebuildDriverList();
}

// The order of the steps matters: the tab view supplies the page holder's place, the holder
// supplies the pages' parents, and the controls must exist before they can join the focus order or
// be updated.
CTavorinPreferencesDialog::CTavorinPreferencesDialog(NSSkarv::IModelessDialog* kind,
                                                     const CTavorinPreferencesDialogData&)
    : CABCModelessDialog(kind, ContentSizeOf(LoadPage(kPreferencesDialogID)),
                         LoadPage(kPreferencesDialogID).GetTitle()),
      fPreferences(GetPreferences())
{
    // When a constructor throws, the destructor does not run, so the catch block has to undo the
    // registration itself before passing the exception on.
    try {
        if (!fPreferences)
            throw std::logic_error("no preferences");
        const NSTrasko::CDialogResource frame = LoadPage(kPreferencesDialogID);
        const NSTrasko::CDialogResource general = LoadPage(kPreferencesGeneralPageID);
        const NSTrasko::CDialogResource audio = LoadPage(kPreferencesAudioPageID);
        NSSkarv::IView* content = GetContentView()->GetIView();
        const NSTrasko::CRect contentFrame = GetContentView()->GetBounds();
        const NSTrasko::CPoint origin(contentFrame.left, contentFrame.top);

        const std::vector<NSTindra::STabItem> tabs{MakeTabItem(u"General", u"General"),
                                                   MakeTabItem(u"Audio", u"Audio")};
        // The controls are placed relative to the top left corner of the content view, which is
        // why origin is taken from its bounds.
        CreateTabViewFromDialogItem(fWinPageTabView, content, origin, frame.GetItem(kTabItem), this, tabs,
                                    uint16_t(fCurrentPage), kDialogControlSize, "fWinPageTabView");
        CreatePagedView(fPageHolder, GetTabViewContentView(*fWinPageTabView), GetTabViewDisplayRect(*fWinPageTabView),
                        kPageCount, "fPageHolder");
        BuildAudioPage(audio);
        BuildGeneralPage(general);
        NSTindra::STabViewState tab = GetTabViewState(*fWinPageTabView);
        tab.selected = uint16_t(fCurrentPage);
        SetTabViewState(*fWinPageTabView, tab);
        // Dereferences controls of both pages, so both have to be built by now.
        AddFocusOrder();
        SelectPage(0);
        UpdateControls();
        // Registration waits until the controls are complete, so no notice from the manager or the
        // preferences can reach a half-built dialog.
        CAudioCardManager::GetInstance().AddListener(this);
        fPreferences->AddListener(this);
        fRegistered = true;
    } catch (...) {
        Unregister();
        throw;
    }
    // Published last, so a failed construction leaves no pointer to a dead dialog behind.
    gPreferencesDialogOpen = true;
    gPreferencesDialog = this;
}

// Saves first and cleans up afterwards. Each part has its own try block, so a failed save does not
// stop the clean-up, and no exception leaves the destructor, which would end the program.
CTavorinPreferencesDialog::~CTavorinPreferencesDialog()
{
    try {
        if (HasPreferences())
            SavePreferencesFile();
    } catch (...) {}
    // The globals are cleared before the members go, so GetOpenPreferencesDialog no longer returns
    // an object that is being destroyed.
    if (gPreferencesDialog == this) {
        gPreferencesDialogOpen = false;
        gPreferencesDialog = nullptr;
    }
    try {
        Unregister();
        // The bitmap view was made with the page view as its parent, so it is released first.
        fDriverIsWorkingBitmap.reset();
        fAudioPageView.reset();
    } catch (...) {}
}

// Used by the destructor and by a constructor that fails, so it cannot assume how far the set-up
// got. The stored preferences pointer is compared with the current object before it is used, which
// keeps a deleted or replaced one from being touched.
void CTavorinPreferencesDialog::Unregister()
{
    // A null manager means there is nothing left to unregister from.
    if (CAudioCardManager* manager = CAudioCardManager::GetExistingInstance())
        manager->RemoveListener(this);
    // The preferences may have gone first when the program ends with the dialog open.
    if (fPreferences && HasPreferences() && GetPreferences() == fPreferences)
        fPreferences->RemoveListener(this);
    fRegistered = false;
}

void CTavorinPreferencesDialog::BuildGeneralPage(const NSTrasko::CDialogResource& page)
{
    NSSkarv::IView* parent = GetPagedViewPage(*fPageHolder, kGeneralPage);
    const NSTrasko::CPoint origin = ShownPageOrigin();
    // The boxes and their names are parallel arrays in option order, and both need kOptionCount
    // entries.
    std::shared_ptr<NSTindra::ICheckButtonView>* boxes[] = {
        &fAlwaysMoveLeftLocatorToFirstSliceCheckBox, &fDefaultBarsToOneCheckBox, &fCropToLoopWhenTransmitAsOneSample,
        &fViewStereoFilesAsSumOfLRCheckBox};
    const char* names[] = {"fAlwaysMoveLeftLocatorToFirstSliceCheckBox", "fDefaultBarsToOneCheckBox",
                           "fCropToLoopWhenTransmitAsOneSample", "fViewStereoFilesAsSumOfLRCheckBox"};
    for (uint32_t i = 0; i < kOptionCount; ++i) {
        // Item numbers start at 1 and options at 0, so option 2 uses item 3.
        CreateCheckButtonFromDialogItem(*boxes[i], parent, origin, page.GetItem(i + 1), this, u"", kDialogControlSize,
                                        names[i]);
        SetCheckButtonChecked(**boxes[i], GetOption(*fPreferences, i));
    }
}

NSTrasko::CPoint CTavorinPreferencesDialog::ShownPageOrigin() const
{
    // The page holder keeps hidden pages out of sight, and a page's controls do not move with it:
    // every page's controls are placed where the shown page lies.
    const NSTrasko::CRect frame = GetPagedViewPageFrame(*fPageHolder, GetPagedViewState(*fPageHolder).page);
    return NSTrasko::CPoint(frame.left, frame.top);
}

// The position in this list is the option's index, which UpdateGeneralPage and the check box
// handler both rely on.
std::vector<NSTindra::ICheckButtonView*> CTavorinPreferencesDialog::GetOptionCheckBoxes() const
{
    return {fAlwaysMoveLeftLocatorToFirstSliceCheckBox.get(), fDefaultBarsToOneCheckBox.get(),
            fCropToLoopWhenTransmitAsOneSample.get(), fViewStereoFilesAsSumOfLRCheckBox.get()};
}

void CTavorinPreferencesDialog::AddFocusOrder()
{
    // A generic lambda, because the views are of different types; a refused view raises an
    // exception and so ends the construction.
    const auto add = [](auto& view) {
        const uint32_t code = view.AddToFocusOrder();
        if (code != NSTindra::kTindraSuccess)
            ThrowTindraResult(code);
    };
    // The order of these calls sets the order in which the focus moves: the General page's boxes
    // first, then the audio controls.
    for (NSTindra::ICheckButtonView* box : GetOptionCheckBoxes())
        add(*box);
    add(*fAudioCardDriverPopup);
    add(*fSampleRatePopup);
    add(*fBufferSizeFader);
    add(*fActiveChannelsButton);
    add(*fClockSourcePopup);
    add(*fControlPanelButton);
}

// Refreshes both pages, the hidden one as well, so switching tabs needs no update of its own.
void CTavorinPreferencesDialog::UpdateControls()
{
    UpdateGeneralPage();
    UpdateAudioPage();
}

// Brings the boxes in line with the stored options, skipping boxes that have not been made.
void CTavorinPreferencesDialog::UpdateGeneralPage()
{
    const std::vector<NSTindra::ICheckButtonView*> boxes = GetOptionCheckBoxes();
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i])
            SetCheckButtonChecked(*boxes[i], GetOption(*fPreferences, i));
}

// Moves the page holder and the tab view together, so the highlighted tab matches the page below
// it whether a click or the constructor asked for the change. Each state is read first to keep its
// other fields.
void CTavorinPreferencesDialog::SelectPage(uint32_t index)
{
    fCurrentPage = index;
    NSTindra::SPagedViewState pages = GetPagedViewState(*fPageHolder);
    pages.page = uint16_t(index);
    SetPagedViewState(*fPageHolder, pages);
    NSTindra::STabViewState tab = GetTabViewState(*fWinPageTabView);
    tab.selected = uint16_t(index);
    SetTabViewState(*fWinPageTabView, tab);
}

// Escape closes the window; for other keys false reports that the dialog did not use them.
bool CTavorinPreferencesDialog::HandleKey(const NSSkarv::TKeyEvent* event)
{
    if (event && NSSkarvUtils::IsEscapeKey(*event)) {
        Close();
        return true;
    }
    return false;
}

// Enables the close command in menu 0, which is the command HandleCommand accepts. The items are
// read, changed and set again.
void CTavorinPreferencesDialog::UpdateMenus(NSSkarv::IMenu* menu)
{
    if (!menu)
        return;
    NSSkarvUtils::TMenuItems file = NSSkarvUtils::GetMenuItems(menu, 0);
    NSSkarvUtils::SetMenuItemFlag(file, kCommandClose, true);
    NSSkarvUtils::SetMenuItems(menu, 0, file);
}

// Returns false for other commands, so they count as not handled here.
bool CTavorinPreferencesDialog::HandleCommand(const NSSkarv::TCommandEvent& event)
{
    if (event.fCommand != kCommandClose)
        return false;
    OnCloseRequest(0);
    return true;
}

// ---- Widget handlers

uint32_t CTavorinPreferencesDialog::HandleMouseDown(NSTindra::ITabView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*)
{
    return NSTindra::kTindraSuccess;
}

uint32_t CTavorinPreferencesDialog::OnTabSelected(NSTindra::ITabView* view, uint16_t index)
{
    return GuardedWidgetCall([&] {
        // Events from a view other than the dialog's own tab view are ignored.
        if (view && view == fWinPageTabView.get())
            SelectPage(index);
    });
}

uint32_t CTavorinPreferencesDialog::HandleMouseDown(NSTindra::IPushButtonView*, const NSSkarv::TIntPoint*, uint64_t,
                                                    uint32_t*)
{
    return NSTindra::kTindraSuccess;
}

uint32_t CTavorinPreferencesDialog::HandleMouseDown(NSTindra::IPopupButtonView*, const NSSkarv::TIntPoint*, uint64_t,
                                                    uint32_t*)
{
    return NSTindra::kTindraSuccess;
}

uint32_t CTavorinPreferencesDialog::HandleMouseDown(NSTindra::IUpDownButtonView*, const NSSkarv::TIntPoint*, uint64_t,
                                                    uint32_t*)
{
    return NSTindra::kTindraSuccess;
}

uint32_t CTavorinPreferencesDialog::HandleMouseDown(NSTindra::ICheckButtonView*, const NSSkarv::TIntPoint*, uint64_t,
                                                    uint32_t*)
{
    return NSTindra::kTindraSuccess;
}

uint32_t CTavorinPreferencesDialog::HandleMouseDown(NSTindra::ISliderView*, const NSSkarv::TIntPoint*, uint64_t,
                                                    uint32_t*)
{
    return NSTindra::kTindraSuccess;
}

// The view serves only to find the option; the new value is the opposite of the stored one, not
// the box's state. If a box showed 0 while its option was already 1, a click would store 0, so the
// boxes must be kept in step through UpdateGeneralPage.
uint32_t CTavorinPreferencesDialog::OnValueChanged(NSTindra::ICheckButtonView* view)
{
    return GuardedWidgetCall([&] {
        const std::vector<NSTindra::ICheckButtonView*> boxes = GetOptionCheckBoxes();
        const auto found = std::find(boxes.begin(), boxes.end(), view);
        // Tested before the index is worked out, since an unknown view would give index 4 and
        // SetOption would treat that as the last option.
        if (!view || found == boxes.end())
            return;
        const size_t index = size_t(found - boxes.begin());
        SetOption(*fPreferences, index, !GetOption(*fPreferences, index));
    });
}

} // namespace NSTavorin
