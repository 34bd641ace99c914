/*
 * Connects the library's mouse captures, key-up call-backs and popup menus to the program's views.
 * BeginMouseCapture hands the library a capture object that points back at the view, and the
 * library's events pass through that object to the view's virtual methods. Unbinding cuts this
 * link, after which the capture object may live on but ignores events. Call-backs run inside
 * barriers because the library is their caller. The current capture and the number of showing
 * menus are shared by all views.
 */
#include "gui/glue/ViewBridge.h"

#include "gui/glue/Barriers.h"
#include "gui/glue/KeyPredicates.h"
#include "gui/glue/Menus.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include <cmath>
#include <cstring>
#include <new>

namespace NSSkarvGlue {

using namespace NSSkarv;
using NSSkarvUtils::CheckSkarvResult;
using NSSkarvUtils::GetSkarv;
using NSSkarvUtils::GetViewWindow;

namespace {

CViewBridgeMouseCapture* gCurrentCapture = nullptr;
// Counts menus instead of flagging one, so a menu opened while another is showing does not clear
// the state when it closes.
uint32_t gPopupMenus = 0;

class CPopupCount
{
public:
    CPopupCount() { ++gPopupMenus; }
    ~CPopupCount() { --gPopupMenus; }
    CPopupCount(const CPopupCount&) = delete;
    CPopupCount& operator=(const CPopupCount&) = delete;
};

// Drops the fraction toward zero: 3.9 becomes 3 and -3.9 becomes -3.
int32_t Truncate(float value) { return int32_t(std::trunc(value)); }

} // namespace

CViewBridgeMouseCapture* GetCurrentMouseCapture() { return gCurrentCapture; }
bool IsPopupMenuShowing() { return gPopupMenus > 0; }

// ---------------------------------------------------------------- the capture object

CViewBridgeMouseCapture::~CViewBridgeMouseCapture()
{
    // A newer capture may already have taken the global, and destroying an older one must not
    // clear it.
    if (gCurrentCapture == this)
        gCurrentCapture = nullptr;
    if (CViewBridge* bridge = fBridge) {
        // Cleared before the call-back, so that a view which starts a new capture from
        // CaptureEnded is not refused as the present owner.
        fBridge = nullptr;
        TMouseEvent zero;
        std::memset(&zero, 0, sizeof zero);
        CallWithReportBarrier([&] { bridge->CaptureEnded(&zero, CViewBridge::kCaptureGone); });
    }
}

uint32_t CViewBridgeMouseCapture::MouseEvent(const TMouseEvent* event)
{
    return CallWithReportBarrier([&] {
        if (fBridge)
            fBridge->MouseEvent(event);
    });
}

uint32_t CViewBridgeMouseCapture::ButtonEvent(const TMouseEvent* event)
{
    return CallWithReportBarrier([&] {
        if (fBridge)
            fBridge->CaptureEnded(event, CViewBridge::kCaptureButtonEvent);
    });
}

uint32_t CViewBridgeMouseCapture::MouseMoved(const TMouseMotionEvent* event)
{
    return CallWithCodeBarrier([&] {
        if (fBridge)
            fBridge->CaptureMouseMoved(event);
    });
}

uint32_t CViewBridgeMouseCapture::ModifiersChanged(const TMouseMotionEvent* state, const TModifierChange* change)
{
    return CallWithReportBarrier([&] {
        if (fBridge) {
            // The cursor is refreshed first; if that fails, the exception skips the view's own
            // notification.
            CheckSkarvResult(GetSkarv()->UpdateCursor());
            fBridge->CaptureModifiersChanged(state, change);
        }
    });
}

uint32_t CViewBridgeMouseCapture::MouseWheel(const TWheelEvent* event, uint32_t* handled)
{
    *handled = 0;
    // Without a bound view the wheel event stays unhandled, so answer 0 goes back. The barrier's
    // second callable answers 1.
    return CallWithReportBarrier([&] { *handled = fBridge && fBridge->MouseWheel(event) ? 1 : 0; },
                                 [&] { *handled = 1; });
}

uint32_t CViewBridgeMouseCapture::KeyEvent(const TKeyEvent* event, uint32_t* answer)
{
    *answer = kCaptureKeyNotHandled;
    return CallWithReportBarrier(
        [&] {
            // Only Escape reaches the view; other keys are answered as not handled without asking
            // it. The order of the tests also keeps an unbound capture from using a null bridge.
            if (NSSkarvUtils::IsEscapeKey(*event) && fBridge && fBridge->HandleKey(event))
                *answer = kCaptureKeyHandled;
        },
        [&] { *answer = kCaptureKeyHandled; });
}

ICursor* CViewBridgeMouseCapture::GetCursor(const TMouseMotionEvent* event, uint32_t* result)
{
    *result = kSkarvSuccess;
    ICursor* cursor = nullptr;
    // The barrier's own answer is dropped, so the result stays at success, and with no bound view
    // the cursor is null.
    CallWithReportBarrier([&] {
        if (fBridge)
            fBridge->GetCursor(event, kMouseMovedHover, cursor);
    });
    return cursor;
}

// ---------------------------------------------------------------- the bridge

CViewBridge::CViewBridge(CABCView* parent, const NSTrasko::CRect& frame, const std::string& name)
    : CABCView(parent, frame, name)
{}

CViewBridge::~CViewBridge()
{
    // The library may still hold the capture object after the view is gone; unbinding stops it
    // from calling a destroyed view.
    if (gCurrentCapture && gCurrentCapture->GetBridge() == this)
        gCurrentCapture->Unbind();
    // The library may have been released already, in which case there is nothing to unregister
    // from. Codes are ignored here because a destructor must not throw.
    if (ISkarv* skarv = GetSkarv())
        for (const TKeyRecord& combination : fKeyUpBindings)
            skarv->UnregisterKeyUpCallback(&combination, this);
}

bool CViewBridge::BeginMouseCapture()
{
    if (gCurrentCapture && gCurrentCapture->GetBridge() == this)
        return false;
    try {
        NSCorvel::CEntryScope scope;
        void* memory = Skarv_New(sizeof(CViewBridgeMouseCapture));
        if (!memory)
            return false; // nothing to hand the library
        // Construction is placed in memory from Skarv_New, so the null test has to come first.
        auto* capture = new (memory) CViewBridgeMouseCapture(this);
        try {
            CheckSkarvResult(GetSkarv()->BeginMouseCapture(capture, GetViewWindow(GetIView()), GetIView()));
        } catch (...) {
            delete capture; // tells the view CaptureEnded(zero record, 56)
            return false;
        }
        // Set only once the library has accepted the capture. If the previous capture is destroyed
        // during that call, its destructor clears the global and tells its own view before the new
        // value is stored here.
        gCurrentCapture = capture;
        return true;
    } catch (...) {
        return false;
    }
}

void CViewBridge::EndMouseCapture()
{
    if (!gCurrentCapture || gCurrentCapture->GetBridge() != this)
        return;
    // Unbinding first means that a view ending its own capture gets no CaptureEnded call. It also
    // makes a second call return early, even if the capture object still exists.
    gCurrentCapture->Unbind();
    CheckSkarvResult(GetSkarv()->EndMouseCapture());
}

bool CViewBridge::AddKeyUpBinding(const TKeyRecord& combination)
{
    try {
        CheckSkarvResult(GetSkarv()->RegisterKeyUpCallback(&combination, this));
        try {
            fKeyUpBindings.push_back(combination);
        } catch (...) {
            // A registration missing from the list would outlive the view, because the destructor
            // unregisters only what the list holds.
            GetSkarv()->UnregisterKeyUpCallback(&combination, this);
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

void CViewBridge::RemoveKeyUpBinding(const TKeyRecord& combination)
{
    // The search runs before the library is changed: a comparison that throws leaves both the
    // registration and the list as they were.
    auto found = fKeyUpBindings.end();
    for (auto it = fKeyUpBindings.begin(); it != fKeyUpBindings.end(); ++it)
        if (NSSkarvUtils::KeySpecsEqual(*it, combination)) {
            found = it;
            break;
        }
    // Called even when the list has no match. The entry is erased only after this succeeds, so a
    // failure leaves it for the destructor to retry.
    CheckSkarvResult(GetSkarv()->UnregisterKeyUpCallback(&combination, this));
    if (found != fKeyUpBindings.end())
        fKeyUpBindings.erase(found);
}

uint32_t CViewBridge::OnKeyUp(const TKeyRecord* combination, uint32_t value)
{
    return CallWithReportBarrier([&] {
        for (auto it = fKeyUpBindings.begin(); it != fKeyUpBindings.end(); ++it)
            if (NSSkarvUtils::KeySpecsEqual(*it, *combination)) {
                // A binding serves one release. It is removed before KeyUp runs, so a view may add
                // the same combination again from there without losing the new entry. Erasing
                // invalidates the iterator, hence the break.
                fKeyUpBindings.erase(it);
                break;
            }
        KeyUp(combination, value);
    });
}

// The whole view reacts to the mouse unless a subclass narrows it.
std::vector<NSTrasko::CRect> CViewBridge::GetMouseRects() { return {GetBounds()}; }

void CViewBridge::CaptureMouseMoved(const TMouseMotionEvent*) {}
void CViewBridge::CaptureModifiersChanged(const TMouseMotionEvent*, const TModifierChange*) {}
void CViewBridge::CaptureEnded(const TMouseEvent*, uint32_t) {}
void CViewBridge::KeyUp(const TKeyRecord*, uint32_t) {}

// ---------------------------------------------------------------- popup menus of every view

bool CABCView::PopupMenuAtPoint(const NSTrasko::CPointBase& point, bool leftButton, const std::vector<TMenuItem>& items,
                                uint16_t& chosenIndex)
{
    std::vector<TMenuItem> shown = items;
    // Keys are cleared on a copy, so the caller's items keep theirs.
    NSSkarvUtils::ClearMenuItemKeys(shown);
    IWindow* window = GetViewWindow(GetIView());
    uint32_t chosen = 0;
    uint32_t code = kSkarvSuccess;
    {
        // The block limits the count to the library call, so it is back down before a failure code
        // is thrown.
        CPopupCount count;
        code = GetSkarv()->PopupMenuAtPoint(shown.data(), uint32_t(shown.size()), window,
                                            {Truncate(point.x), Truncate(point.y)}, leftButton ? 1 : 2, &chosenIndex,
                                            &chosen);
    }
    CheckSkarvResult(code);
    return chosen == 1;
}

bool CABCView::PopupMenuInRect(const NSTrasko::CRect& rect, bool leftButton, const std::vector<TMenuItem>& items,
                               uint16_t& chosenIndex)
{
    IWindow* window = GetViewWindow(GetIView());
    uint32_t chosen = 0;
    uint32_t code = kSkarvSuccess;
    {
        CPopupCount count;
        // The menu is anchored at the rectangle's bottom left corner, and the full rectangle goes
        // along as the last argument.
        code = GetSkarv()->PopupMenuInRect(
            items.data(), uint32_t(items.size()), window, {Truncate(rect.left), Truncate(rect.bottom)},
            leftButton ? 1 : 2, &chosenIndex, &chosen,
            {Truncate(rect.left), Truncate(rect.top), Truncate(rect.right), Truncate(rect.bottom)});
    }
    CheckSkarvResult(code);
    return chosen == 1;
}

bool CABCView::PopupMenuAtPointInRect(const NSTrasko::CPointBase& point, bool leftButton,
                                      const std::vector<TMenuItem>& items, uint16_t& chosenIndex)
{
    // A rectangle of zero size makes the anchor the point itself. Unlike PopupMenuAtPoint, this
    // route passes the items with their keys.
    return PopupMenuInRect(NSTrasko::CRect(point.x, point.y, point.x, point.y), leftButton, items, chosenIndex);
}

} // namespace NSSkarvGlue
