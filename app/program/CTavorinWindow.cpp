/*
 * Builds, lays out and places document windows, and prepares a newly read document before its
 * window appears. OpenDocumentWindow settles the locator and tempo, then hands the document to
 * CreateTavorinWindow, whose constructor takes ownership and builds one of two contents: icon and
 * hint for a blank document, toolbar and waveform for any other. The members of the unused content
 * stay null, which is why later methods test them. A window with a real document listens to it and
 * to the preferences until it is destroyed, and answers changes by repainting and refreshing the
 * menus.
 */
#include "app/program/CTavorinWindow.h"

#include "app/program/CTavorin.h"
#include "app/shell/ResourceIDs.h"
#include "app/toolbars/ToolbarStrip.h"
#include "app/views/WaveformDisplayGroupView.h"

#include "document/CTavorinDocument.h"
#include "document/DocumentChanges.h"
#include "document/DocumentHost.h"
#include "document/commands/DocumentAK.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/commands/SampleProcessing.h"
#include "engine/CABCWaveSample.h"
#include "engine/CAudioCardManager.h"
#include "engine/CExporter.h"
#include "engine/CSliceSequence.h"
#include "engine/CWavePlayer.h"
#include "formats/export/CFileExporter.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportErrors.h"
#include "formats/export/ExportFileTypes.h"

#include "gui/glue/Alerts.h"
#include "gui/glue/CommandDispatch.h"
#include "gui/glue/Icons.h"
#include "gui/glue/KeyPredicates.h"
#include "gui/glue/Menus.h"
#include "gui/glue/ResourceHelpers.h"
#include "gui/glue/ResourceText.h"
#include "gui/glue/Screens.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/WindowCreators.h"
#include "gui/glue/WindowPlacement.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include "bindings/arkel/FileTypes.h"

#include "framework/services/SystemInfo.h"

#include "base/TextFormatting.h"

#include <algorithm>
#include <cmath>

namespace NSTavorin {

using namespace NSSkarv;
using NSTrasko::CRect;

namespace {

// The drop hint of the blank document.
constexpr char16_t kDropHint[] = u"Drop soundfiles here to open them";

} // namespace

bool IsLoopLengthSet(const CTavorinDocument& document)
{
    return document.GetLoopLengthBars() != 0 || document.GetLoopLengthBeats() != 0;
}

namespace {

// The program's icon, from the resources ('ICON' 1); the widget copies it.
NSSkarvUtils::TIcon LoadApplicationIcon()
{
    return NSSkarvUtils::GetResourceIcon(NSTrasko::WholeResourceID(0x49434F4E, 1));
}

// Cuts each edge to a whole number, towards zero: 10.7 becomes 10 and -0.5 becomes 0.
NSTrasko::CRect Truncated(const NSTrasko::CRect& rect)
{
    return NSTrasko::CRect(std::trunc(rect.left), std::trunc(rect.top), std::trunc(rect.right),
                           std::trunc(rect.bottom));
}

} // namespace

// ---- Creation

CTavorinWindow::CTavorinWindow(IDocumentWindow* kind, CTavorinWindowData& data)
    : CABCDocumentWindow(kind, kDefaultWindowSize, u"")
{
    // The data holds a reference to the caller's pointer, so this move empties the caller's own
    // variable. From here the document lives and dies with the window, even if the constructor
    // throws further on.
    fDocument = std::move(data.fDocument);
    try {
        TDocumentWindowState state;
        GetWindowState(state);
        NSSkarvGlue::SetStateTitle(state.fTitle, fDocument->GetTitle());
        state.fModified = fDocument->IsModified() && !fDocument->IsBlank() ? 1 : 0;
        TIntPoint size = kDefaultWindowSize;
        // Zero means that the document has no stored size and the default stays. Larger values are
        // capped at 32767 before the cast to a signed number.
        if (fDocument->GetWindowWidth() != 0)
            size.x = int32_t(std::min<uint32_t>(fDocument->GetWindowWidth(), 0x7FFF));
        if (fDocument->GetWindowHeight() != 0)
            size.y = int32_t(std::min<uint32_t>(fDocument->GetWindowHeight(), 0x7FFF));
        state.fMinWidth = kMinimumWindowSize.x;
        state.fMinHeight = kMinimumWindowSize.y;
        // Sizes are the content's; the cascade places the whole frame.
        const TIntRect sample = ContentToFrame({0, 0, size.x, size.y});
        // Only the differences matter: the converted frame need not begin at zero, since borders
        // and title lie outside the content.
        state.fPlacement.fFrame = CascadeWindowFrame({sample.right - sample.left, sample.bottom - sample.top});
        state.fPlacement.fZoomed = fDocument->IsWindowZoomed() ? 1 : 0;
        SetWindowState(state);

        NSSkarvGlue::CABCView* content = GetContentView();
        if (fDocument->IsBlank()) {
            const auto icon = LoadApplicationIcon();
            NSTindraSupport::CreateStaticIconView(fEmptyDocumentAppIcon, content->GetIView(), CRect(0, 0, 256, 256),
                                                  icon.get(), u"", NSTindraSupport::kSizeRegular, true,
                                                  "fEmptyDocumentAppIcon");
            // The state is read, changed and written back whole, so the frame and other settings
            // given at creation survive.
            NSTindra::SStaticIconState iconState = NSTindraSupport::GetStaticIconState(*fEmptyDocumentAppIcon);
            iconState.enabled = 0;
            // Windows XP shows the icon at 48 x 48; the system check never answers XP here.
            if (NSTrasko::IsWindowsXP())
                iconState.frame = {iconState.frame.left, iconState.frame.top, iconState.frame.left + 48,
                                   iconState.frame.top + 48};
            NSTindraSupport::SetStaticIconState(*fEmptyDocumentAppIcon, iconState);
            NSTindraSupport::CreateStaticTextView(fEmptyDocumentInstructionMessage, content->GetIView(),
                                                  CRect(0, 0, 256, 48), kDropHint, 9, 334, u"",
                                                  NSTindraSupport::kSizeScaled, "fEmptyDocumentInstructionMessage");
            NSTindraSupport::SetStaticTextEnabled(*fEmptyDocumentInstructionMessage, false);
        } else {
            fToolbar = std::make_unique<CToolbar>(content->GetIView(), *fDocument);
            // The size given here is only a start; Layout below sets the real frame.
            fWaveformDisplayGroupView = NSSkarvGlue::AdoptView(
                new CWaveformDisplayGroupView(content, CRect(0, 0, 800, 300), *fDocument, "fWaveformDisplayGroupView"));
        }
        Layout();
        if (!fDocument->IsBlank()) {
            SetViewList({fWaveformDisplayGroupView->GetIView()});
            // Registration waits until the views exist. A blank document is not listened to, so
            // fListening stays false and RemoveListeners does nothing for it.
            fDocument->AddListener(this);
            if (HasPreferences())
                GetPreferences()->AddListener(this);
            fListening = true;
            FocusMainView();
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor threw. Without this the
        // preferences would keep a pointer to a window that is gone.
        RemoveListeners();
        throw;
    }
}

CTavorinWindow::~CTavorinWindow()
{
    try {
        // The player must let go of the document before it is destroyed below. The try is there
        // because an exception must not leave a destructor.
        if (fDocument->IsPlaying())
            CWavePlayer::GetInstance().Stop();
    } catch (...) {}
    // Has to come while fDocument is still set, as it takes the window off the document's list.
    RemoveListeners();
    fPendingExport.reset();
    fEmptyDocumentInstructionMessage.reset();
    fEmptyDocumentAppIcon.reset();
    // The display group and the toolbar were given a reference to the document, so they go before
    // it.
    fWaveformDisplayGroupView.reset();
    fToolbar.reset();
    fDocument.reset();
}

void CTavorinWindow::RemoveListeners()
{
    if (!fListening)
        return;
    // Cleared first, so a second call returns at once.
    fListening = false;
    fDocument->RemoveListener(this);
    if (HasPreferences())
        GetPreferences()->RemoveListener(this);
}

void CTavorinWindow::Layout()
{
    CRect bounds = GetContentView()->GetBounds();
    // Layout never works with less than the minimum size. Content of 600 x 400 is laid out as 740
    // x 490, and the views then reach past the visible edge instead of being squeezed.
    bounds.right = std::max(bounds.right, bounds.left + float(kMinimumWindowSize.x));
    bounds.bottom = std::max(bounds.bottom, bounds.top + float(kMinimumWindowSize.y));
    if (fEmptyDocumentAppIcon && fEmptyDocumentInstructionMessage) {
        NSTindra::SStaticIconState iconState = NSTindraSupport::GetStaticIconState(*fEmptyDocumentAppIcon);
        CRect icon = NSTindraSupport::FrameToRect(iconState.frame);
        icon.CentreIn(bounds);
        iconState.frame = NSTindraSupport::TruncateFrame(icon);
        NSTindraSupport::SetStaticIconState(*fEmptyDocumentAppIcon, iconState);
        NSTindra::SStaticTextState textState = NSTindraSupport::GetStaticTextState(*fEmptyDocumentInstructionMessage);
        CRect text = NSTindraSupport::FrameToRect(textState.frame);
        // The hint's top goes to the icon's bottom edge, and the next call shifts it sideways
        // only. In content 550 high, the 256 high icon spans 147 to 403 and the text starts at
        // 403.
        text.MoveTo(icon.left, icon.bottom);
        text.CentreHorizontallyIn(bounds);
        textState.frame = NSTindraSupport::TruncateFrame(text);
        NSTindraSupport::SetStaticTextState(*fEmptyDocumentInstructionMessage, textState);
    }
    if (fWaveformDisplayGroupView) {
        float toolbarHeight = 0;
        if (fToolbar) {
            // Positioned before its height is asked, so the height belongs to the current width.
            fToolbar->SetPosition(bounds);
            toolbarHeight = fToolbar->GetHeight();
        }
        CRect main = bounds;
        // The cap keeps the display group from getting a negative height when the toolbar is
        // taller than the content.
        main.top = std::min(bounds.top + toolbarHeight, bounds.bottom);
        fWaveformDisplayGroupView->SetFrame(Truncated(main));
    }
}

void CTavorinWindow::FocusMainView()
{
    if (fWaveformDisplayGroupView)
        fWaveformDisplayGroupView->MakeFocus();
}

bool CTavorinWindow::IsMainViewFocused() const
{
    IView* focused = nullptr;
    NSSkarvUtils::CheckSkarvResult(GetIWindow()->GetFocusView(&focused));
    // No focus at all counts as the main view having it.
    return !focused || (fWaveformDisplayGroupView && focused == fWaveformDisplayGroupView->GetIView());
}

bool CTavorinWindow::IsTextFieldFocused() const { return fToolbar && fToolbar->HasTextFieldFocus(); }

bool CTavorinWindow::IsReadyForKeys() const
{
    // The blank document has nothing that a key could disturb in mid-drag; for others no button
    // may be down.
    if (fDocument->IsBlank())
        return true;
    TEventState state;
    return NSSkarvGlue::GetEventStateRecord(state, this).fButtons == 0;
}

bool CTavorinWindow::CanPlay() const
{
    // IsReadyForKeys is true for a blank document, so there the test for slice points decides.
    if (!IsReadyForKeys() || !fDocument->HasSlicePoints())
        return false;
    return !CAudioCardManager::GetInstance().IsAudioUnavailable();
}

// ---- Window call-backs

void CTavorinWindow::OnResized(const void*, const TIntPoint& size)
{
    // A zoomed size is not stored, so the document keeps the size to return to. Negative sizes
    // become 0, which would otherwise turn into huge unsigned numbers; the constructor reads 0 as
    // no stored size.
    if (!fDocument->IsWindowZoomed())
        fDocument->SetWindowSize(uint32_t(std::max(size.x, 0)), uint32_t(std::max(size.y, 0)));
    Layout();
}

void CTavorinWindow::OnPlacementChanged(const void*, const void* placement)
{
    if (fDocument->IsBlank() || !placement)
        return;
    // OnResized relies on this flag to tell a zoomed size from an ordinary one.
    fDocument->SetWindowZoomed(static_cast<const TWindowPlacement*>(placement)->fZoomed == 1);
}

void CTavorinWindow::OnCloseRequest(uint32_t reason)
{
    if (fDocument->IsPlaying())
        CWavePlayer::GetInstance().Stop();
    // Nothing after this line touches a member, so it does not matter whether the window outlives
    // the call.
    Close();
    // The last document window never goes for good while the program runs: the blank one takes
    // its place, as at start-up. A close for quitting brings none back.
    if (reason != kCloseForQuit)
        EnsureDocumentWindow();
}

// ---- Listeners

void CTavorinWindow::SlicesChanged()
{
    // CanPlay depends on the slice points, so the menus are refreshed along with the picture.
    NSSkarvUtils::UpdateMenus();
    if (fWaveformDisplayGroupView)
        fWaveformDisplayGroupView->Invalidate();
}

void CTavorinWindow::WaveSampleChanged()
{
    NSSkarvUtils::UpdateMenus();
    if (fWaveformDisplayGroupView)
        fWaveformDisplayGroupView->Invalidate();
}

void CTavorinWindow::ViewAndEditAttributesChanged()
{
    NSSkarvUtils::UpdateMenus();
    if (fWaveformDisplayGroupView)
        fWaveformDisplayGroupView->Invalidate();
}

void CTavorinWindow::UndoHistoryChanged() { NSSkarvUtils::UpdateMenus(); }

void CTavorinWindow::TitleChanged()
{
    TDocumentWindowState state;
    // Starting from the current state keeps the placement and minimum size; only the title and the
    // modified mark change.
    GetWindowState(state);
    NSSkarvGlue::SetStateTitle(state.fTitle, fDocument->GetTitle());
    state.fModified = fDocument->IsModified() && !fDocument->IsBlank() ? 1 : 0;
    SetWindowState(state);
    NSSkarvUtils::UpdateMenus();
}

// The display group follows the preferences itself.
void CTavorinWindow::PreferencesDisplayChanged() {}

void CTavorinWindow::PreferencesOptionsChanged()
{
    if (fWaveformDisplayGroupView)
        fWaveformDisplayGroupView->Invalidate();
    NSSkarvUtils::UpdateMenus();
}

// ---- Placement

TIntRect GetMainScreenArea()
{
    const TScreenInfo info = NSSkarvUtils::GetScreenInfo();
    // An index outside the list falls back to the first monitor: with two monitors, an index of 2
    // gives 0.
    const uint32_t main = info.fMainMonitor < info.fMonitorCount && info.fMainMonitor < 32 ? info.fMainMonitor : 0;
    return info.fMonitors[main].fUsable;
}

bool IsFrameOriginTaken(const TIntPoint& point)
{
    for (NSSkarvGlue::CABCDocumentWindow* window : NSSkarvGlue::GetDocumentWindowObjects()) {
        const TIntRect frame = window->GetFrame();
        // Both coordinates must be near, and the upper limit is left out: for a point at 100,
        // corners from 86 to 113 count as taken.
        if (frame.left >= point.x - 14 && frame.left < point.x + 14 && frame.top >= point.y - 14 &&
            frame.top < point.y + 14)
            return true;
    }
    return false;
}

TIntRect CascadeWindowFrame(const TIntPoint& size)
{
    const TIntRect area = GetMainScreenArea();
    const TIntPoint start{area.left + 2, area.top + 2};
    TIntRect frame{start.x, start.y, start.x + size.x, start.y + size.y};
    // A frame too large for the area is cut to end 2 pixels inside it. In an area from 0 to 1024,
    // a width of 1100 starts at 2, is cut at 1022 and becomes 1020.
    if (frame.right > area.right)
        frame.right = area.right - 2;
    if (frame.bottom > area.bottom)
        frame.bottom = area.bottom - 2;
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    // At most one step per pixel of the area: the loop ends even with windows everywhere.
    for (int32_t steps = 0; IsFrameOriginTaken({frame.left, frame.top}) && steps < 10000; ++steps) {
        // In an area of 1920 x 1040, a frame of 1000 x 600 starts at (2, 2) and moves to (32, 32)
        // and so on. The fifteenth step would end at 1052, below the area, so the top returns to 2
        // while the left stays at 452, and the cascade goes on from there.
        frame = {frame.left + 30, frame.top + 30, frame.right + 30, frame.bottom + 30};
        if (frame.bottom > area.bottom)
            frame = {frame.left, area.top + 2, frame.right, area.top + 2 + height};
        if (frame.right > area.right) {
            // Past the right edge the search gives up and takes the starting corner, even if
            // another window is there.
            frame = {start.x, start.y, start.x + width, start.y + height};
            break;
        }
    }
    return frame;
}

// ---- Opening

uint32_t GetOpeningPreviewTempo(uint32_t originalTempo)
{
    if (originalTempo == 0)
        return 130000;
    // In thousandths of a BPM: 15000 opens at 20000, 500000 at 450000, and 120000 stays as it is.
    return std::clamp<uint32_t>(originalTempo, 20000, 450000);
}

CTavorinWindow* CreateTavorinWindow(std::unique_ptr<CTavorinDocument>& document)
{
    // Passes the caller's pointer by reference; after the call it is empty and the window owns the
    // document.
    CTavorinWindowData data{document};
    return NSSkarvGlue::NewDocumentWindow<CTavorinWindow>(CTavorinWindow::kWindowStyle, true, data);
}

void OpenDocumentWindow(std::unique_ptr<CTavorinDocument>& document, bool keepSettings)
{
    // Taken now because creating the window empties the pointer; the reference stays good as long
    // as the window keeps the document.
    CTavorinDocument& opened = *document;
    if (!keepSettings) {
        // A sound file opens with no slice active: its first hit, active or not, is where the loop
        // may begin.
        const int64_t firstSlice = NSDocumentAK::GetLeadInSliceStart(opened);
        // With the first hit at the very start, or no positive position, there is nothing to skip
        // and no question is asked.
        if (firstSlice > 0) {
            uint32_t left = 0;
            // The preference answers in place of the user; the question comes up only when it is
            // off or there are no preferences.
            if (HasPreferences() && GetPreferences()->GetMoveLeftLocatorToFirstSlice())
                left = uint32_t(firstSlice);
            else if (NSSkarvUtils::ShowAlert(kLeftLocatorQuestionAlert) == NSSkarvUtils::kAlertResultButton1)
                left = uint32_t(firstSlice); // No, Yes: the last button answers first
            // Copies the current settings, so the commit changes the left locator alone. It also
            // runs after a No, with the locator at 0.
            TDocumentParameters parameters(opened);
            parameters.fLeftLocator = left;
            NSDocumentAK::CommitParametersWithoutUndo(opened, parameters);
        }
        // Read afresh, so that this second commit carries the left locator just set and does not
        // put the old one back.
        TDocumentParameters parameters(opened);
        parameters.fPreviewTempo = GetOpeningPreviewTempo(opened.GetOriginalTempo());
        NSDocumentAK::CommitParametersWithoutUndo(opened, parameters);
        opened.MoveToLoopStart();
    }
    CreateTavorinWindow(document);
    // Must follow the creation: the window joins the listeners in its constructor and would miss
    // an earlier notification.
    opened.NotifyListeners();
    // The countdown is tested last, so a hint is used up only when all the other conditions for
    // showing it hold.
    if (opened.NeedsSaveAs() && !opened.IsPreviewOn() && !opened.IsBlank() && HasPreferences() &&
        GetPreferences()->ConsumeHintCountdown3())
        NSSkarvUtils::ShowAlert(kEffectsInactiveAlert);
}

std::vector<CTavorinWindow*> GetTavorinWindows()
{
    std::vector<CTavorinWindow*> windows;
    // Document windows of other classes fail the cast and are left out. The list is a snapshot of
    // plain pointers that own nothing, so callers may close windows while going through it.
    for (NSSkarvGlue::CABCDocumentWindow* window : NSSkarvGlue::GetDocumentWindowObjects())
        if (auto* tavorin = dynamic_cast<CTavorinWindow*>(window))
            windows.push_back(tavorin);
    return windows;
}

CTavorinWindow* FindDocumentWindow(const CTavorinDocument& document)
{
    // Compares addresses, not contents: two windows with the same file are told apart.
    for (CTavorinWindow* window : GetTavorinWindows())
        if (&window->GetDocument() == &document)
            return window;
    return nullptr;
}

void FocusDocumentWindow(const CTavorinDocument& document)
{
    // A document without a window is no error here; nothing gets the focus then.
    if (CTavorinWindow* window = FindDocumentWindow(document))
        window->FocusMainView();
}

} // namespace NSTavorin
