/*
 * Shows a lengthy operation's progress in a modal dialog and records the user's wish to stop.
 * CLengthyOperationUI opens the window, whose constructor places three widgets from a dialog
 * template and shows the first record if there is one. Each SetProgress stores the record and then
 * pushes it to the widgets by reading, changing and writing back their state. Button presses and
 * Escape arrive as callbacks, pass TakesStop and end in RequestStop; they never close the window
 * themselves.
 */
#include "gui/progress/ProgressWindow.h"

#include "base/CallScopes.h"
#include "base/FailureCodes.h"
#include "bindings/codes/TindraFailureCodes.h"
#include "gui/glue/CABCView.h"
#include "gui/glue/DialogResources.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "platform/endsignals/EndSignals.h"

#include <algorithm>
#include <stdexcept>

namespace NSTrasko {

using namespace NSSkarv;

namespace {

constexpr uint32_t kStopButtonRole = 99;
// These limits are what bounds the copies into the widget states' fixed arrays, as std::copy
// checks nothing. Each must leave room for a final zero, because GetShownText reads the array as a
// terminated string.
constexpr uint32_t kTitleLimit = 1023;
constexpr uint32_t kStopTextLimit = 255;

void CheckTindra(uint32_t code)
{
    if (code != NSTindra::kTindraSuccess)
        NSTindraSupport::ThrowTindraResult(code);
}

// Template measures count at 96 dpi: at 144 dpi, 100 becomes 150 and 7 becomes 10, the fraction
// being dropped. The product is formed in 64 bits so that it cannot overflow before the division.
int32_t Scaled(int32_t value) { return int32_t(int64_t(value) * int32_t(GetScreenDpi()) / 96); }

// The dialog's size in pixels for the screen.
TIntPoint ScaledSize(const CDialogResource& dialog)
{
    const CPointBase size = dialog.GetExactSize();
    return {Scaled(int32_t(size.x)), Scaled(int32_t(size.y))};
}

// An item's place in pixels for the screen, in the coordinates of the content's origin.
TIntRect ItemFrame(const CDialogResource& dialog, uint32_t item, const TIntRect& origin)
{
    // Each edge is scaled by itself, not as a position plus a width, so items that share an edge
    // in the template still share it in pixels. The origin is added unscaled, and only its left
    // and top count.
    const CRect r = dialog.GetItemRect(item);
    return {Scaled(int32_t(r.left)) + origin.left, Scaled(int32_t(r.top)) + origin.top,
            Scaled(int32_t(r.right)) + origin.left, Scaled(int32_t(r.bottom)) + origin.top};
}

// The library's objects go back through their own deleting destructors.
template <class T>
std::shared_ptr<T> Own(T* object)
{
    return std::shared_ptr<T>(object, [](T* p) { delete p; });
}

} // namespace

const TResourceID kProgressDialogResourceID = DialogResourceID(10000);

// ---------------------------------------------------------------- the modal window base

CABCModalLengthyOperationWindow::CABCModalLengthyOperationWindow(IModalDialog* dialog, const std::u16string& title,
                                                                 TIntPoint size)
    : CABCModalDialog(dialog, size, title)
{}

void CABCModalLengthyOperationWindow::Close() { CABCModalDialog::Close(); }

bool CABCModalLengthyOperationWindow::HandleKey(const TKeyEvent* event)
{
    // Escape under any modifiers asks to stop.
    if (!event || event->fKey.fCode != kKeyEscape)
        return false;
    // Only the key going down can request a stop, but Escape returns true for other event kinds
    // too, and also while stopping is not allowed.
    if (event->fKind == kEventKeyDown && TakesStop())
        RequestStop();
    return true;
}

void CABCModalLengthyOperationWindow::OnCloseRequest(uint32_t reason)
{
    // The close box is ignored; a quit (the system asks the program to end) presses Stop, and the
    // work closes the window as it ends.
    if (reason == kCloseForQuit)
        RequestStop();
}

// ---------------------------------------------------------------- the simple progress window

CSimpleLengthyOperationWindow::CSimpleLengthyOperationWindow(IModalDialog* dialog,
                                                             const CSimpleLengthyOperationWindowData& data)
    : CABCModalLengthyOperationWindow(dialog, data.fTitle, ScaledSize(CDialogResource(kProgressDialogResourceID)))
{
    NSTindra::ITindra* tindra = data.fTindra;
    if (!tindra)
        throw std::logic_error("no widget library");
    // The template is loaded a second time because the base class needed its size before this body
    // could run.
    const CDialogResource resource(kProgressDialogResourceID);
    NSSkarvGlue::CABCView* content = GetContentView();
    const CRect bounds = content->GetBounds();
    const TIntRect origin{int32_t(bounds.left), int32_t(bounds.top), 0, 0};

    uint32_t result = NSTindra::kTindraSuccess;
    NSTindra::SPushButtonState stop{};
    const TIntRect stopFrame = ItemFrame(resource, kStopItem, origin);
    stop.frame = {stopFrame.left, stopFrame.top, stopFrame.right, stopFrame.bottom};
    // The template's text is a starting title; the first SetProgress replaces it with the record's
    // own stop text.
    const std::u16string stopTitle = resource.GetItemText(kStopItem).substr(0, kStopTextLimit);
    std::copy(stopTitle.begin(), stopTitle.end(), stop.title);
    stop.enabled = 1;
    // The button gets this window as its handler, so it must not outlive the window. Here and
    // below the result is wrapped by Own before the code is checked, so an object returned along
    // with a failure code is still deleted when CheckTindra throws.
    fStopButton =
        Own(tindra->CreatePushButtonView(content->GetIView(), this, &stop, kStopButtonRole, 0, 0, NSTindra::kSizeScaled,
                                         NSTindra::kPushNative, "StopButton", &result));
    CheckTindra(result);

    auto text = std::make_unique<NSTindra::SStaticTextState>();
    *text = NSTindra::SStaticTextState{};
    const TIntRect titleFrame = ItemFrame(resource, kTitleItem, origin);
    text->frame = {titleFrame.left, titleFrame.top, titleFrame.right, titleFrame.bottom};
    text->alignment = NSTindra::kAlignLeft;
    text->fontStyle = NSTindra::kTextNormal;
    text->overflow = NSTindra::kOverflowWrap;
    text->enabled = 1;
    fTitleView = Own(
        tindra->CreateStaticTextView(content->GetIView(), text.get(), NSTindra::kSizeScaled, "fTitleView", &result));
    CheckTindra(result);

    NSTindra::SProgressState bar{};
    const TIntRect barFrame = ItemFrame(resource, kBarItem, origin);
    bar.frame = {barFrame.left, barFrame.top, barFrame.right, barFrame.bottom};
    bar.enabled = 1;
    fProgressBarView = Own(
        tindra->CreateProgressView(content->GetIView(), &bar, 0, NSTindra::kSizeScaled, "fProgressBarView", &result));
    CheckTindra(result);

    // Must come last, since SetProgress uses all three widgets. Without a first record the text
    // line stays empty and the button keeps the template's title.
    if (data.fFirst)
        SetProgress(*data.fFirst);
}

CSimpleLengthyOperationWindow::~CSimpleLengthyOperationWindow()
{
    // The widgets go in reverse order of creation and before the base dialog, in whose content
    // view they were created.
    fProgressBarView.reset();
    fTitleView.reset();
    fStopButton.reset();
}

void CSimpleLengthyOperationWindow::SetProgress(const CABCProgressInfo& info)
{
    const auto* simple = dynamic_cast<const CSimpleProgressInfo*>(&info);
    if (!simple)
        NSCorvel::ThrowWithObjectType(std::runtime_error("bad cast"));
    // Stored before anything is shown, because ShowStop and TakesStop read the record from here.
    // If a widget call below throws, the new record is already in place.
    fLastProgress = *simple;

    auto text = std::make_unique<NSTindra::SStaticTextState>();
    // Starts from the current state so that the frame, font and alignment survive; only the text
    // is changed.
    CheckTindra(fTitleView->GetState(text.get()));
    // Clears the whole array, as the copy writes no terminator: "Copying" over "Preparing" would
    // otherwise read "Copyingng".
    std::fill(std::begin(text->text), std::end(text->text), u'\0');
    const std::u16string shown = simple->fText.substr(0, kTitleLimit);
    std::copy(shown.begin(), shown.end(), text->text);
    CheckTindra(fTitleView->SetState(text.get()));

    ShowStop();

    NSTindra::SProgressState bar{};
    CheckTindra(fProgressBarView->GetState(&bar));
    bar.value = simple->fProgress;
    CheckTindra(fProgressBarView->SetState(&bar));
}

void CSimpleLengthyOperationWindow::PassPointOfNoReturn()
{
    // The base call comes first so that TakesStop, asked by ShowStop, already sees the point as
    // passed.
    CABCModalLengthyOperationWindow::PassPointOfNoReturn();
    ShowStop();
}

void CSimpleLengthyOperationWindow::ShowStop()
{
    NSTindra::SPushButtonState stop{};
    CheckTindra(fStopButton->GetState(&stop));
    std::fill(std::begin(stop.title), std::end(stop.title), u'\0');
    const std::u16string stopText = fLastProgress.fStopText.substr(0, kStopTextLimit);
    std::copy(stopText.begin(), stopText.end(), stop.title);
    // Combines the record's own flag with the point of no return, so a later record that allows
    // stopping cannot enable the button again once that point is passed.
    stop.enabled = TakesStop() ? 1 : 0;
    CheckTindra(fStopButton->SetState(&stop));
}

// Reads the text back from the widget, not from fLastProgress, so a long text comes back cut to
// kTitleLimit.
std::u16string CSimpleLengthyOperationWindow::GetShownText() const
{
    auto text = std::make_unique<NSTindra::SStaticTextState>();
    CheckTindra(fTitleView->GetState(text.get()));
    return std::u16string(text->text);
}

uint32_t CSimpleLengthyOperationWindow::OnFocusGained(NSTindra::IPushButtonView*) { return NSTindra::kTindraSuccess; }

// Leaves the mouse handling to the button itself; the stop is taken in OnPressed.
uint32_t CSimpleLengthyOperationWindow::HandleMouseDown(NSTindra::IPushButtonView*, const TIntPoint*, uint64_t,
                                                        uint32_t* answer)
{
    *answer = NSTindra::kLetControlAct;
    return NSTindra::kTindraSuccess;
}

uint32_t CSimpleLengthyOperationWindow::OnPressed(NSTindra::IPushButtonView*)
{
    // Called by the widget library, so no exception from the body may travel back through it; a
    // failure is handled here and success is still reported. The scope object lives inside the try
    // block, so it has ended before the handler runs.
    try {
        NSCorvel::CCallScope scope("OnPressed");
        // A press queued before the button was disabled comes too late.
        if (TakesStop())
            RequestStop();
    } catch (...) {
        NSCorvel::RespondToCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

// ---------------------------------------------------------------- the user interface

void CLengthyOperationUI::BeginBusyCursor()
{
    // Calls nest, and only the outermost one sets the cursor. The depth is raised before anything
    // can fail, so EndBusyCursor stays balanced even when no cursor could be created.
    if (fBusyDepth++ > 0)
        return;
    ISkarv* skarv = NSSkarvUtils::GetSkarv();
    uint32_t result = kSkarvLogicError;
    ICursor* cursor = skarv ? skarv->CreateCursor(kCursorBusy, &result) : nullptr;
    if (!cursor)
        return;
    skarv->SetCursor(cursor);
    delete cursor;
}

void CLengthyOperationUI::EndBusyCursor()
{
    // The zero test comes first because decrementing an unsigned 0 would wrap to 4294967295 and
    // leave the count stuck. After two begins, the first end lowers the depth to 1 and returns;
    // the second reaches 0 and restores the cursor.
    if (fBusyDepth == 0 || --fBusyDepth > 0)
        return;
    if (ISkarv* skarv = NSSkarvUtils::GetSkarv()) {
        skarv->SetCursor(nullptr);
        skarv->UpdateCursor();
    }
}

CABCLengthyOperationWindow* CLengthyOperationUI::OpenProgressWindow(const std::u16string& title,
                                                                    const CABCProgressInfo& first)
{
    // The data holds only a pointer to the first record; the window's constructor copies that
    // record into fLastProgress and keeps no pointer to it. The constructor throws
    // std::logic_error if fTindra is null.
    CSimpleLengthyOperationWindowData data{title, &first, fTindra};
    return NSSkarvGlue::OpenModalDialog<CSimpleLengthyOperationWindow>(data);
}

// Key and button callbacks can run inside this call, so the window's stop state may differ
// afterwards.
void CLengthyOperationUI::PumpEvents() { NSSkarvUtils::CheckSkarvResult(NSSkarvUtils::GetSkarv()->PumpEvents()); }

bool CLengthyOperationUI::IsEndRequested() { return NSEndSignals::IsAsked(); }

void CLengthyOperationUI::Beep()
{
    if (ISkarv* skarv = NSSkarvUtils::GetSkarv())
        skarv->Beep();
}

} // namespace NSTrasko
