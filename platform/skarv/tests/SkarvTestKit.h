/*
 * Gives tests a scripted program to run against the library and a text log to compare afterwards.
 * Views, captures, windows and the run object append a line to one caller-owned CLog as the
 * library calls them, so the order of entries shows the order of calls across objects. MakeView
 * and MakeDocumentWindow pass a creator to the library, which calls back for the behaviour, and
 * then hand the test a pointer to it. Public flags and std::function members on these objects
 * steer their answers or run extra steps. The log must outlive the objects, because their
 * destructors still write to it.
 */
#pragma once

// A small program side for the library's tests: views that fill their frame
// with a colour and record every call-back, windows of the four kinds, a run
// behaviour and the creators that make them.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/skarv/Skarv.h"
#include "platform/skarv/SkarvHeadless.h"

namespace NSSkarvTest {

// Clipboard data over a byte string.
class CTestBytes final : public NSSkarv::IData
{
public:
    explicit CTestBytes(std::string bytes) : fBytes(std::move(bytes)) {}
    bool IsValid() override { return !fBytes.empty(); }
    uint32_t GetSize(uint64_t* size) override
    {
        *size = fBytes.size();
        return NSSkarv::kSkarvSuccess;
    }
    // A read may end exactly at the last byte but not beyond it. With 5 bytes, position 3 and
    // count 2 gives 5 and is copied; position 4 and count 2 gives 6, returns kSkarvInvalidArgument
    // and leaves the destination untouched.
    uint32_t Read(uint64_t position, uint64_t count, void* destination) override
    {
        if (position + count > fBytes.size())
            return NSSkarv::kSkarvInvalidArgument;
        std::memcpy(destination, fBytes.data() + position, count);
        return NSSkarv::kSkarvSuccess;
    }
    std::string fBytes;
};

using namespace NSSkarv;

using CLog = std::vector<std::string>;

// Constructs the object in storage from Skarv_New instead of the ordinary heap, so whoever
// releases it must use the matching way. The behaviours and captures handed to the library here
// are made through this.
template <class T, class... TArgs>
T* NewOwned(TArgs&&... args)
{
    return new (Skarv_New(sizeof(T))) T(std::forward<TArgs>(args)...);
}

// Writes the four edges, not a width and height: a 640 by 480 rectangle at (100, 100) becomes
// "100,100,740,580". Expected log lines in tests depend on this exact form, without spaces.
inline std::string Rect(const TIntRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Declared ahead because the capture and the view point at each other. The capture methods that
// call into the view are defined after CTestView, where its members are known.
class CTestView;

// Logs what arrives during a drag and tells the view when a button event comes and when the
// capture is destroyed. It does not end the capture itself. fView may be null; otherwise the view
// must still exist when the capture is destroyed, since the destructor calls it.
class CTestCapture final : public IMouseCapture
{
public:
    CTestCapture(CLog& log, CTestView* view) : fLog(log), fView(view) {}
    uint32_t MouseEvent(const TMouseEvent* e) override;
    uint32_t ButtonEvent(const TMouseEvent* e) override;
    uint32_t MouseMoved(const TMouseMotionEvent* e) override
    {
        fLog.push_back("CaptureMoved " + std::to_string(e->fState.fX) + "," + std::to_string(e->fState.fY));
        return kSkarvSuccess;
    }
    uint32_t ModifiersChanged(const TMouseMotionEvent*, const TModifierChange* c) override
    {
        fLog.push_back("CaptureModifiers " + std::to_string(c->fModifiers));
        return kSkarvSuccess;
    }
    uint32_t MouseWheel(const TWheelEvent* e, uint32_t* handled) override
    {
        fLog.push_back("CaptureWheel " + std::to_string(e->fDeltaY));
        *handled = 1;
        return kSkarvSuccess;
    }
    // Escape is reported as handled, other keys as not handled, and both are logged. The drag goes
    // on as far as this object is concerned, because nothing here calls EndMouseCapture.
    uint32_t KeyEvent(const TKeyEvent* e, uint32_t* answer) override
    {
        fLog.push_back("CaptureKey " + std::to_string(e->fKey.fCode));
        *answer = e->fKey.fCode == kKeyEscape ? kCaptureKeyHandled : kCaptureKeyNotHandled;
        return kSkarvSuccess;
    }
    ICursor* GetCursor(const TMouseMotionEvent*, uint32_t* result) override
    {
        *result = kSkarvSuccess;
        return nullptr;
    }
    ~CTestCapture() override;

    CLog& fLog;
    CTestView* fView;
};

// A view behaviour whose fIView is filled in by MakeView only after CreateView has returned. Draw,
// EnabledChanged, GetMouseRects and a dragging MouseEvent use it without a null check, so they
// rely on that step having been done.
class CTestView final : public IViewBehavior
{
public:
    CTestView(ISkarv* skarv, CLog& log, std::string name, uint32_t color)
        : fSkarv(skarv), fLog(log), fName(std::move(name)), fColor(color)
    {}

    uint32_t Draw(IDrawTools* tools) override
    {
        gdi::HRGN clip = nullptr;
        tools->GetClipRegion(&clip);
        gdi::HDC dc = nullptr;
        tools->BeginDeviceContext(&dc);
        TIntRect bounds{0, 0, 0, 0};
        // Joins the clip rectangles into one box for the log. An empty box marks the first
        // rectangle, which is taken as it is; otherwise the initial zeros would pull left and top
        // to 0. For {10,10,20,20} and {30,5,40,15} the result is 10,5,40,20. An empty clip logs
        // 0,0,0,0.
        for (const gdi::TRect& r : clip->rects) {
            const bool first = bounds.right <= bounds.left;
            bounds = {first ? r.left : std::min(bounds.left, r.left), first ? r.top : std::min(bounds.top, r.top),
                      first ? r.right : std::max(bounds.right, r.right),
                      first ? r.bottom : std::max(bounds.bottom, r.bottom)};
        }
        // Logs the box of the clip region before it is cut to the view's frame, so the logged area
        // can be larger than what this view paints.
        fLog.push_back("Draw " + fName + " " + Rect(bounds));
        TViewState state{};
        fIView->GetState(&state);
        uint32_t enabled = 1;
        fIView->IsEnabled(&enabled);
        const uint32_t color = enabled ? fColor : 0xFF808080;
        // Paints each clip rectangle cut to the frame, so pixels outside either stay as they were.
        // Where the two don't meet, the loops run zero times. The surface starts at the context's
        // origin, hence the subtraction: with originX 100, x 103 is the pixel at index 3 of its
        // row. The stride is applied before the cast to 32-bit pixels, the column after it.
        for (const gdi::TRect& r : clip->rects)
            for (int32_t y = std::max(r.top, state.fFrame.top); y < std::min(r.bottom, state.fFrame.bottom); ++y)
                for (int32_t x = std::max(r.left, state.fFrame.left); x < std::min(r.right, state.fFrame.right); ++x)
                    reinterpret_cast<uint32_t*>(dc->target.bits +
                                                (y - dc->originY) * dc->target.stride)[x - dc->originX] = color;
        tools->EndDeviceContext();
        // The result is returned after painting and after the context is closed, so a test that
        // sets fDrawResult to a failure still gets the pixels and the log line.
        return fDrawResult;
    }
    uint32_t DrawOverlay(IDrawTools*) override { return kSkarvSuccess; }
    uint32_t Moved(int32_t dx, int32_t dy) override
    {
        fLog.push_back("Moved " + fName + " " + std::to_string(dx) + "," + std::to_string(dy));
        return kSkarvSuccess;
    }
    uint32_t EnabledChanged(uint32_t enabled) override
    {
        fLog.push_back("EnabledChanged " + fName + " " + std::to_string(enabled));
        // As the program's views do: a view that dims redraws itself.
        TViewState state{};
        fIView->GetState(&state);
        return fSkarv->InvalidateRect(fIView, state.fFrame);
    }
    uint32_t FocusChanged(uint32_t focused) override
    {
        fLog.push_back("FocusChanged " + fName + " " + std::to_string(focused));
        return kSkarvSuccess;
    }
    uint32_t MouseEvent(const TMouseEvent* e, uint32_t* handled) override
    {
        fLog.push_back("Mouse " + fName + " " + std::to_string(e->fKind) + " " + std::to_string(e->fX) + "," +
                       std::to_string(e->fY) + " b" + std::to_string(e->fButton));
        *handled = 1;
        // Only a mouse-down on a view with fDrags set asks the library whether a drag begins. The
        // answer is logged whatever it is, and a capture is made just for the two drag answers.
        // The log then reads "Mouse", "Track", and after that the capture's own lines.
        if (fDrags && e->fKind == kEventMouseDown) {
            IWindow* window = nullptr;
            fIView->GetWindow(&window);
            uint32_t answer = 0;
            fSkarv->TrackMouseDown(window, e, &answer);
            fLog.push_back("Track " + std::to_string(answer));
            if (answer == kTrackDrag || answer == kTrackDragCopy) {
                fCapture = NewOwned<CTestCapture>(fLog, this);
                fSkarv->BeginMouseCapture(fCapture, window, fIView);
            }
        }
        // Runs last, so the hook already sees fCapture set when this event started a drag.
        if (fOnMouse)
            fOnMouse(*e);
        return kSkarvSuccess;
    }
    uint32_t GetMouseRects(IRectsGetter* getter) override
    {
        // Adding no rectangle and still returning success is how the view declares that it takes
        // no mouse input; with fTakesMouse set, its whole frame counts.
        if (!fTakesMouse)
            return kSkarvSuccess;
        TViewState state{};
        fIView->GetState(&state);
        return getter->AddRects(&state.fFrame, 1);
    }
    uint32_t MouseWheel(const TWheelEvent* e, uint32_t* handled) override
    {
        // The wheel is logged even when fTakesWheel is false, so a test can see that the view was
        // asked and declined.
        fLog.push_back("Wheel " + fName + " " + std::to_string(e->fDeltaY));
        *handled = fTakesWheel ? 1 : 0;
        return kSkarvSuccess;
    }
    uint32_t MouseMoved(const TMouseMotionEvent* e, uint32_t code, uint32_t* handled) override
    {
        fLog.push_back("Hover " + fName + " " + std::to_string(e->fState.fX) + "," + std::to_string(e->fState.fY) +
                       " " + std::to_string(code));
        *handled = 1;
        return kSkarvSuccess;
    }
    uint32_t MouseOverChanged(uint32_t inside) override
    {
        fLog.push_back("Over " + fName + " " + std::to_string(inside));
        return kSkarvSuccess;
    }
    ICursor* GetCursor(const TMouseMotionEvent*, uint32_t, uint32_t* handled, uint32_t* result) override
    {
        *result = kSkarvSuccess;
        *handled = fCursor ? 1 : 0;
        return fCursor;
    }
    // A key is handled only if its code equals fHandledKey; with the default 0 that is a key of
    // code 0. Keypad keys get a suffix, as in "Key left 13 m0 k1", while others have no suffix at
    // all. HandleCommand matches fHandledCommand in the same way.
    uint32_t HandleKey(const TKeyEvent* e, uint32_t* handled) override
    {
        fLog.push_back("Key " + fName + " " + std::to_string(e->fKey.fCode) + " m" +
                       std::to_string(e->fKey.fModifiers) + (e->fKey.fKeypad ? " k1" : ""));
        *handled = e->fKey.fCode == fHandledKey ? 1 : 0;
        return kSkarvSuccess;
    }
    uint32_t OnNotice(uint64_t) override { return kSkarvSuccess; }
    uint32_t HandleCommand(const TCommandEvent* e, uint32_t* handled) override
    {
        fLog.push_back("ViewCommand " + fName + " " + std::to_string(e->fCommand));
        *handled = e->fCommand == fHandledCommand ? 1 : 0;
        return kSkarvSuccess;
    }
    uint32_t GetNativeControl(uint64_t* handle) override
    {
        *handle = 0;
        return kSkarvSuccess;
    }
    // The view owns fCursor and deletes it here, so one cursor object must not be given to two
    // views or deleted by the test.
    ~CTestView() override
    {
        fLog.push_back("ViewDeleted " + fName);
        if (fCursor)
            delete fCursor;
    }

    // Called with 55 for each button event and with 56 from the capture's destructor. Only 56
    // clears fCapture, because after 55 the capture object still exists. A finished drag therefore
    // logs "CaptureEnded" twice, once with each number, if one button event came.
    void CaptureEnded(uint32_t reason)
    {
        fLog.push_back("CaptureEnded " + fName + " " + std::to_string(reason));
        if (reason != 56)
            return;
        fCapture = nullptr;
    }

    ISkarv* fSkarv;
    CLog& fLog;
    std::string fName;
    uint32_t fColor;
    IView* fIView{nullptr};
    bool fTakesMouse{true};
    bool fTakesWheel{true};
    bool fDrags{false};
    uint32_t fHandledKey{0};
    uint32_t fHandledCommand{0};
    uint32_t fDrawResult{kSkarvSuccess};
    ICursor* fCursor{nullptr};
    CTestCapture* fCapture{nullptr};
    std::function<void(const TMouseEvent&)> fOnMouse;
};

inline uint32_t CTestCapture::MouseEvent(const TMouseEvent* e)
{
    fLog.push_back("CaptureMouse " + std::to_string(e->fKind));
    return kSkarvSuccess;
}

inline uint32_t CTestCapture::ButtonEvent(const TMouseEvent* e)
{
    fLog.push_back("CaptureButton " + std::to_string(e->fKind));
    if (fView)
        fView->CaptureEnded(55);
    return kSkarvSuccess;
}

inline CTestCapture::~CTestCapture()
{
    fLog.push_back("CaptureDeleted");
    if (fView)
        fView->CaptureEnded(56);
}

// A capture as the editor's drag helpers write it: moves are kept and tracked
// before whatever comes next; the drag ends on an event of its button (kind 44)
// by ending the capture itself; Escape cancels; destruction while tracking cancels.
class CTrackingCapture final : public IMouseCapture
{
public:
    CTrackingCapture(ISkarv* skarv, CLog& log, uint32_t endButton) : fSkarv(skarv), fLog(log), fEndButton(endButton) {}
    uint32_t MouseEvent(const TMouseEvent*) override { return kSkarvSuccess; }
    uint32_t ButtonEvent(const TMouseEvent* e) override
    {
        // Flushing first puts the last position into the log before "EndTracking"; after End the
        // pending move would be dropped, since Flush logs only while tracking.
        Flush();
        if (fTracking && e->fKind == kEventMouseDown && e->fButton == fEndButton) {
            // End writes to members after EndMouseCapture returns, so this object has to survive
            // that call. fTracking is still true during it: a destructor run at that point would
            // log 92 instead of 93.
            fSkarv->EndMouseCapture();
            End(93);
        }
        return kSkarvSuccess;
    }
    // Only the newest position is kept. Moves to (10, 10) and (12, 15) followed by a button event
    // give the single line "Tracked 12,15".
    uint32_t MouseMoved(const TMouseMotionEvent* e) override
    {
        fPending = true;
        fX = e->fState.fX;
        fY = e->fState.fY;
        return kSkarvSuccess;
    }
    uint32_t ModifiersChanged(const TMouseMotionEvent*, const TModifierChange*) override
    {
        Flush();
        return kSkarvSuccess;
    }
    uint32_t MouseWheel(const TWheelEvent*, uint32_t* handled) override
    {
        *handled = 0;
        return kSkarvSuccess;
    }
    uint32_t KeyEvent(const TKeyEvent* e, uint32_t* answer) override
    {
        *answer = kCaptureKeyNotHandled;
        Flush();
        // Escape counts only while tracking; once the drag has ended it is answered as not
        // handled, like other keys.
        if (fTracking && e->fKey.fCode == kKeyEscape) {
            fSkarv->EndMouseCapture();
            End(92);
            *answer = kCaptureKeyHandled;
        }
        return kSkarvSuccess;
    }
    ICursor* GetCursor(const TMouseMotionEvent*, uint32_t* result) override
    {
        *result = kSkarvSuccess;
        return nullptr;
    }
    // Logs the cancel only if no end was logged before, so a drag has one "EndTracking" line. A
    // move still pending here is not flushed and leaves no "Tracked" line.
    ~CTrackingCapture() override
    {
        if (fTracking)
            End(92);
        fLog.push_back("TrackerDeleted");
    }

private:
    // The pending mark is cleared even when tracking is over, so a position is logged at most
    // once.
    void Flush()
    {
        if (fTracking && fPending)
            fLog.push_back("Tracked " + std::to_string(fX) + "," + std::to_string(fY));
        fPending = false;
    }
    void End(uint32_t reason)
    {
        fTracking = false;
        fLog.push_back("EndTracking " + std::to_string(reason));
    }

    ISkarv* fSkarv;
    CLog& fLog;
    uint32_t fEndButton;
    bool fTracking{true};
    bool fPending{false};
    int32_t fX{0};
    int32_t fY{0};
};

// Creates a view under parent and keeps its behaviour's IView.
inline CTestView* MakeView(ISkarv* skarv, CLog& log, IView* parent, const std::string& name, TIntRect frame,
                           uint32_t color)
{
    // The creator lives on the stack for the length of CreateView and remembers the behaviour it
    // made, since the library returns the IView and not the behaviour.
    struct CCreator final : IViewCreator
    {
        CTestView* fMade{nullptr};
        ISkarv* fSkarv;
        CLog* fLog;
        std::string fName;
        uint32_t fColor;
        IViewBehavior* CreateBehavior(IView*, uint32_t* result) override
        {
            fMade = NewOwned<CTestView>(fSkarv, *fLog, fName, fColor);
            *result = kSkarvSuccess;
            return fMade;
        }
    } creator;
    creator.fSkarv = skarv;
    creator.fLog = &log;
    creator.fName = name;
    creator.fColor = color;
    // Starts as an error, so a CreateView that leaves the result unwritten counts as a failure and
    // the caller gets null.
    uint32_t result = kSkarvLogicError;
    IView* view = skarv->CreateView(&creator, parent, name.c_str(), &result);
    if (result != kSkarvSuccess || !view)
        return nullptr;
    creator.fMade->fIView = view;
    TViewState state{};
    // The state is read first and only the frame replaced, so the other settings the library gave
    // the view are written back unchanged.
    view->GetState(&state);
    state.fFrame = frame;
    view->SetState(&state);
    return creator.fMade;
}

// One body serves both document and modal windows, because the overridden calls have the same
// signatures in either interface. The hooks may be left empty, except fClose, which must be set
// unless fRefuseClose is true.
template <class TBehavior>
class CTestWindow final : public TBehavior
{
public:
    CTestWindow(CLog& log, std::string name) : fLog(log), fName(std::move(name)) {}

    uint32_t WindowResized(const void*, const TIntPoint* size) override
    {
        fLog.push_back("Resized " + fName + " " + std::to_string(size->x) + "x" + std::to_string(size->y));
        return kSkarvSuccess;
    }
    uint32_t WindowPlacementChanged(const void*, const void* placement) override
    {
        // The placement arrives untyped; the cast holds only if the library passes a
        // TWindowPlacement here.
        const auto* p = static_cast<const TWindowPlacement*>(placement);
        fLog.push_back("Placement " + fName + " zoomed " + std::to_string(p->fZoomed) + " " + Rect(p->fFrame));
        return kSkarvSuccess;
    }
    uint32_t WindowNoticeA(uint32_t) override { return kSkarvSuccess; }
    uint32_t WindowKey(const TKeyEvent* e, uint32_t* handled) override
    {
        fLog.push_back("WindowKey " + fName + " " + std::to_string(e->fKey.fCode));
        *handled = 0;
        if (fOnKey)
            *handled = fOnKey(*e) ? 1 : 0;
        return kSkarvSuccess;
    }
    uint32_t WindowNoticeB(uint32_t) override { return kSkarvSuccess; }
    uint32_t WindowUpdateMenus(IMenu* menu) override
    {
        fLog.push_back("WindowUpdateMenus " + fName);
        if (fOnMenus)
            fOnMenus(menu);
        return kSkarvSuccess;
    }
    uint32_t WindowCommand(const TCommandEvent* e, uint32_t* handled) override
    {
        // Whether the command is handled depends on fHandledCommand alone. fOnCommand runs for
        // each command, handled or not, and can't change the answer.
        fLog.push_back("WindowCommand " + fName + " " + std::to_string(e->fCommand));
        *handled = e->fCommand == fHandledCommand ? 1 : 0;
        if (fOnCommand)
            fOnCommand(e->fCommand);
        return kSkarvSuccess;
    }
    uint32_t WindowQuery(uint32_t* answer) override
    {
        *answer = 0;
        return kSkarvSuccess;
    }
    uint32_t WindowCloseRequest(uint32_t reason) override
    {
        fLog.push_back("CloseRequest " + fName + " " + std::to_string(reason));
        // Calling an empty std::function throws, so a window not made by MakeDocumentWindow needs
        // its own fClose before a close request reaches it. With fRefuseClose the request is
        // logged and the window stays.
        if (!fRefuseClose)
            fClose();
        return kSkarvSuccess;
    }
    ~CTestWindow() override { fLog.push_back("WindowDeleted " + fName); }

    CLog& fLog;
    std::string fName;
    uint32_t fHandledCommand{0};
    bool fRefuseClose{false};
    std::function<void()> fClose;
    std::function<bool(const TKeyEvent&)> fOnKey;
    std::function<void(IMenu*)> fOnMenus;
    std::function<void(uint32_t)> fOnCommand;
};

using CDocWindow = CTestWindow<IDocumentWindowBehavior>;
using CModalWindow = CTestWindow<IModalDialogBehavior>;

// Holds plain pointers and owns nothing; copies refer to the same window. All four null means that
// creation failed.
struct CMadeDocument
{
    CDocWindow* fBehavior{nullptr};
    IDocumentWindow* fKind{nullptr};
    IWindow* fWindow{nullptr};
    IView* fContent{nullptr};
};

// A document window with the given content size, placed at (100, 100).
inline CMadeDocument MakeDocumentWindow(ISkarv* skarv, CLog& log, const std::string& name, int32_t width,
                                        int32_t height, const std::function<void(CMadeDocument&)>& build = {})
{
    struct CCreator final : IDocumentWindowCreator
    {
        CMadeDocument fMade;
        CLog* fLog;
        std::string fName;
        int32_t fWidth, fHeight;
        std::function<void(CMadeDocument&)> fBuild;
        IDocumentWindowBehavior* Create(IDocumentWindow* kind, uint32_t* result) override
        {
            fMade.fBehavior = NewOwned<CDocWindow>(*fLog, fName);
            fMade.fKind = kind;
            kind->GetWindow(&fMade.fWindow);
            fMade.fWindow->GetContentView(&fMade.fContent);
            TDocumentWindowState state{};
            kind->GetState(&state);
            // The wanted size is that of the content, but the placement stores the outer frame, so
            // the rectangle is converted first. A width of 640 and a height of 480 give the
            // content {100, 100, 740, 580}.
            TIntRect content{100, 100, 100 + fWidth, 100 + fHeight};
            fMade.fWindow->ContentToFrame(&content, &state.fPlacement.fFrame);
            state.fPlacement.fMode = kPlacementFrame;
            const char16_t title[] = u"Test";
            // Five units are four letters and the terminating zero.
            std::copy(title, title + 5, state.fTitle);
            kind->SetState(&state);
            IDocumentWindow* k = kind;
            // Captures the window pointer by value and not the creator, which is gone once
            // MakeDocumentWindow returns while the window lives on.
            fMade.fBehavior->fClose = [k] { k->Close(); };
            // Runs while the window is still being created, with all pointers in fMade set and the
            // placement applied, so a test can add views and hooks before the library has the
            // behaviour. It gets fMade by reference, and its changes reach the caller.
            if (fBuild)
                fBuild(fMade);
            *result = kSkarvSuccess;
            return fMade.fBehavior;
        }
    } creator;
    creator.fLog = &log;
    creator.fName = name;
    creator.fWidth = width;
    creator.fHeight = height;
    creator.fBuild = build;
    uint32_t result = kSkarvLogicError;
    skarv->CreateDocumentWindow(&creator, 0xF00000, 1, &result);
    return result == kSkarvSuccess ? creator.fMade : CMadeDocument{};
}

// The application-level behaviour. Most calls go through Note, which logs and then runs an
// optional hook; the hooks let a test act at a set moment, such as building windows in Startup.
class CTestRun final : public ISkarvRunBehavior
{
public:
    explicit CTestRun(CLog& log) : fLog(log) {}
    uint32_t Startup() override { return Note("Startup", fOnStartup); }
    uint32_t Shutdown() override { return Note("Shutdown"); }
    uint32_t QuitRequested() override { return Note("QuitRequested", fOnQuitRequested); }
    uint32_t OpenApplication(int32_t code) override { return Note("OpenApplication " + std::to_string(code)); }
    uint32_t OpenDocuments(const char* const* urls, uint32_t count) override
    {
        std::string line = "OpenDocuments";
        // All URLs go into one entry, separated by spaces, so one call gives one log line however
        // many documents it names.
        for (uint32_t i = 0; i < count; ++i)
            line += std::string(" ") + urls[i];
        return Note(line, fOnDocuments);
    }
    uint32_t Reserved5() override { return kSkarvSuccess; }
    uint32_t UpdateMenus(IMenu* menu) override
    {
        fLog.push_back("AppUpdateMenus");
        if (fOnMenus)
            fOnMenus(menu);
        return kSkarvSuccess;
    }
    uint32_t DoCommand(const TCommandEvent* e, uint32_t* handled) override
    {
        fLog.push_back("AppCommand " + std::to_string(e->fCommand));
        *handled = 1;
        if (fOnCommand)
            fOnCommand(e->fCommand);
        return kSkarvSuccess;
    }
    uint32_t GetCommandStatus(uint32_t command, uint32_t* flag) override
    {
        // Queries are kept in their own list instead of the log, so they don't disturb comparisons
        // of the log. Without fCommandStatus the flag is 0.
        fStatusAsked.push_back(command);
        *flag = fCommandStatus && fCommandStatus(command) ? 1 : 0;
        return kSkarvSuccess;
    }
    uint32_t Idle(uint64_t* delay) override
    {
        // The delay is read from fIdleDelay at each call, so a hook can change it between two idle
        // calls.
        fLog.push_back("Idle");
        *delay = fIdleDelay;
        return kSkarvSuccess;
    }
    uint32_t BeginDraw(IDrawTools*) override { return Note("BeginDraw"); }
    uint32_t EndDraw(IDrawTools*) override { return Note("EndDraw"); }
    uint32_t ActivationChanged(uint32_t state) override { return Note("Activation " + std::to_string(state)); }
    uint32_t SystemSettingsChanged() override { return Note("SettingsChanged"); }
    uint32_t Reserved14() override { return kSkarvSuccess; }
    uint32_t Reserved15() override { return kSkarvSuccess; }
    uint32_t PostedMessage(int32_t message, uint64_t value) override
    {
        return Note("Posted " + std::to_string(message) + " " + std::to_string(value), fOnPosted);
    }
    void ReportResult(uint32_t code) override
    {
        fLog.push_back("Report " + std::to_string(code));
        if (fOnReport)
            fOnReport();
    }
    ~CTestRun() override { fLog.push_back("RunDeleted"); }

    // The line is added before the hook runs, so whatever the hook causes appears after it in the
    // log. The hook can't make the call fail.
    uint32_t Note(const std::string& text, const std::function<void()>& then = {})
    {
        fLog.push_back(text);
        if (then)
            then();
        return kSkarvSuccess;
    }

    CLog& fLog;
    uint64_t fIdleDelay{10000};
    std::function<void()> fOnStartup;
    std::function<void()> fOnDocuments;
    std::function<void()> fOnQuitRequested;
    std::function<void(IMenu*)> fOnMenus;
    std::function<void()> fOnReport;
    std::function<void()> fOnPosted;
    std::function<void(uint32_t)> fOnCommand;
    std::function<bool(uint32_t)> fCommandStatus;
    std::vector<uint32_t> fStatusAsked;
};

// Entries of the log that start with prefix, in order.
inline std::vector<std::string> Filter(const CLog& log, const std::string& prefix)
{
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start of the line. The prefix is
    // plain text: "Draw a" also finds "Draw ab", so end it with a space to pick one name.
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// Coordinates are the surface's own, counted from 0, and are not checked here; the caller must
// keep them inside the surface.
inline uint32_t PixelAt(const PixelSurface& s, int32_t x, int32_t y) { return PixelSurface_Row(s, y)[x]; }

} // namespace NSSkarvTest
