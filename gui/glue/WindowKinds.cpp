/*
 * Turns the library's behaviour calls on a window into virtual C++ handlers, and carries requests
 * the other way through the kind object. An incoming call such as WindowKey runs its handler
 * behind a barrier, which deals with a handler that throws. Title and placement changes read the
 * whole state record, alter it and write it back; the constructors take the same path to set up a
 * new window. The count of living modal dialogs is the one variable shared between the objects.
 */
#include "gui/glue/WindowKinds.h"

#include "gui/glue/Barriers.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvGeometry.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowCollectors.h"
#include "gui/glue/WindowPlacement.h"

namespace NSSkarvGlue {

using namespace NSSkarv;
using NSSkarvUtils::CheckSkarvResult;

namespace {

// Raised as the last step of the CABCModalDialog constructor and lowered in its destructor. A
// constructor that throws earlier has not counted itself, and as its destructor then never runs,
// the two stay in balance.
int32_t gModalDialogs = 0;

// Runs a window handler under the report barrier; an out-parameter is preset to 0 and stays 0
// when the handler throws.
template <class TCall>
uint32_t Report(uint32_t* out, TCall&& call)
{
    // Handlers without an answer pass null here; the bool they return is then dropped.
    if (out)
        *out = 0;
    return CallWithReportBarrier([&] {
        const bool answer = call();
        if (out)
            *out = answer ? 1 : 0;
    });
}

} // namespace

// ---- The shared kind behaviour

template <class B, class K, class S>
CKindWindow<B, K, S>::CKindWindow(K* kind) : CABCWindow(WindowOf(kind)), fKind(kind)
{}

// Static because the constructor needs its result for the CABCWindow base, before fKind or
// anything else of this object is initialised.
template <class B, class K, class S>
IWindow* CKindWindow<B, K, S>::WindowOf(K* kind)
{
    return NSSkarvUtils::GetKindWindow(kind);
}

template <class B, class K, class S>
void CKindWindow<B, K, S>::Close()
{
    CheckSkarvResult(fKind->Close());
}

template <class B, class K, class S>
void CKindWindow<B, K, S>::GetWindowState(S& state) const
{
    state = S{};
    CheckSkarvResult(fKind->GetState(&state));
}

template <class B, class K, class S>
void CKindWindow<B, K, S>::SetWindowState(const S& state)
{
    CheckSkarvResult(fKind->SetState(&state));
}

template <class B, class K, class S>
void CKindWindow<B, K, S>::BringToFront()
{
    CheckSkarvResult(fKind->BringToFront());
}

template <class B, class K, class S>
void CKindWindow<B, K, S>::SetTitle(const std::u16string& title)
{
    // Needs no initialiser: GetWindowState assigns S{} before the library fills the record. The
    // fields besides the title go back as they were read.
    S state;
    GetWindowState(state);
    SetStateTitle(state.fTitle, title);
    SetWindowState(state);
}

template <class B, class K, class S>
void CKindWindow<B, K, S>::OnResized(const void*, const TIntPoint&)
{}
template <class B, class K, class S>
void CKindWindow<B, K, S>::OnPlacementChanged(const void*, const void*)
{}
template <class B, class K, class S>
void CKindWindow<B, K, S>::OnNoticeA(bool)
{}
// The false of this default reaches the library as handled = 0 through WindowKey; an override
// returns true for a key it has used up.
template <class B, class K, class S>
bool CKindWindow<B, K, S>::HandleKey(const TKeyEvent*)
{
    return false;
}
template <class B, class K, class S>
void CKindWindow<B, K, S>::OnNoticeB(bool)
{}
template <class B, class K, class S>
void CKindWindow<B, K, S>::UpdateMenus(IMenu*)
{}
template <class B, class K, class S>
bool CKindWindow<B, K, S>::HandleCommand(const TCommandEvent&)
{
    return false;
}
template <class B, class K, class S>
bool CKindWindow<B, K, S>::OnQuery()
{
    return false;
}
// An exception from Close() travels on to WindowCloseRequest, which has to see it to stop a quit.
// An override that swallows its own failure also skips that step.
template <class B, class K, class S>
void CKindWindow<B, K, S>::OnCloseRequest(uint32_t)
{
    Close();
}

template <class B, class K, class S>
uint32_t CKindWindow<B, K, S>::WindowResized(const void* first, const TIntPoint* contentSize)
{
    return Report(nullptr, [&] {
        OnResized(first, *contentSize);
        return false;
    });
}

template <class B, class K, class S>
uint32_t CKindWindow<B, K, S>::WindowPlacementChanged(const void* first, const void* placement)
{
    return Report(nullptr, [&] {
        OnPlacementChanged(first, placement);
        return false;
    });
}

template <class B, class K, class S>
uint32_t CKindWindow<B, K, S>::WindowNoticeA(uint32_t value)
{
    return Report(nullptr, [&] {
        OnNoticeA(value != 0);
        return false;
    });
}

template <class B, class K, class S>
uint32_t CKindWindow<B, K, S>::WindowKey(const TKeyEvent* event, uint32_t* handled)
{
    return Report(handled, [&] { return HandleKey(event); });
}

template <class B, class K, class S>
uint32_t CKindWindow<B, K, S>::WindowNoticeB(uint32_t value)
{
    if (NoticeBUsesCodeBarrier())
        return CallWithCodeBarrier([&] { OnNoticeB(value != 0); });
    return Report(nullptr, [&] {
        OnNoticeB(value != 0);
        return false;
    });
}

template <class B, class K, class S>
uint32_t CKindWindow<B, K, S>::WindowUpdateMenus(IMenu* menu)
{
    // Menu updates take the code barrier for every kind, whereas commands, keys and queries go
    // through Report because they also have an answer to fill in.
    return CallWithCodeBarrier([&] { UpdateMenus(menu); });
}

template <class B, class K, class S>
uint32_t CKindWindow<B, K, S>::WindowCommand(const TCommandEvent* event, uint32_t* handled)
{
    return Report(handled, [&] { return HandleCommand(*event); });
}

template <class B, class K, class S>
uint32_t CKindWindow<B, K, S>::WindowQuery(uint32_t* answer)
{
    return Report(answer, [&] { return OnQuery(); });
}

template <class B, class K, class S>
uint32_t CKindWindow<B, K, S>::WindowCloseRequest(uint32_t reason)
{
    return CallWithReportBarrier([&] { OnCloseRequest(reason); },
                                 [&] {
                                     // A failed close while quitting stops the quit.
                                     if (reason == kCloseForQuit)
                                         NSSkarvUtils::GetSkarv()->CancelQuit();
                                 });
}

// The member definitions above are visible in this source file only, so other sources link against
// these four instantiations. A further kind needs its own line here, placed after the definitions.
template class CKindWindow<IDocumentWindowBehavior, IDocumentWindow, TDocumentWindowState>;
template class CKindWindow<IModelessDialogBehavior, IModelessDialog, TModelessDialogState>;
template class CKindWindow<IModalDialogBehavior, IModalDialog, TModalDialogState>;
template class CKindWindow<IFloatingWindowBehavior, IFloatingWindow, TFloatingWindowState>;

// ---- The kinds

namespace {

// Serves the document, modeless and modal kinds, whose kind objects all offer GetDialogParent; the
// floating window has no such method here.
template <class TKind>
uint64_t DialogParentOf(TKind* kind)
{
    uint64_t parent = 0;
    CheckSkarvResult(kind->GetDialogParent(&parent));
    return parent;
}

// Dialogs: a fixed content size, centred, first flag 0.
template <class TWindow, class TState>
void PlaceDialog(TWindow& window, const TIntPoint& contentSize, const std::u16string& title)
{
    TState state;
    window.GetWindowState(state);
    // The same size as wanted, minimum and maximum is what fixes the dialog's size. With false for
    // setStandard the standard size stays as the library reported it.
    SetInitialPlacement(window, contentSize, contentSize, contentSize, false, state);
    // Set after SetInitialPlacement, which leaves this flag as it was read.
    state.fPlacement.fFirstFlag = 0;
    SetStateTitle(state.fTitle, title);
    window.SetWindowState(state);
}

} // namespace

CABCDocumentWindow::CABCDocumentWindow(IDocumentWindow* kind, TIntPoint contentSize, std::u16string title)
    : CKindWindow(kind)
{
    TDocumentWindowState state;
    GetWindowState(state);
    // The size asked for is that of the content while the record holds the frame, so the frame is
    // converted, resized from its content's top-left corner and converted back. With content at
    // (100, 130) and a size of 800 x 600, the new content is {100, 130, 900, 730} before the
    // borders are added again.
    const TIntRect content = FrameToContent(state.fPlacement.fFrame);
    state.fPlacement.fFrame =
        ContentToFrame({content.left, content.top, content.left + contentSize.x, content.top + contentSize.y});
    SetStateTitle(state.fTitle, title);
    SetWindowState(state);
}

uint64_t CABCDocumentWindow::GetDialogParent() const { return DialogParentOf(GetKindObject()); }

CABCModelessDialog::CABCModelessDialog(IModelessDialog* kind, TIntPoint contentSize, std::u16string title)
    : CKindWindow(kind)
{
    PlaceDialog<CABCModelessDialog, TModelessDialogState>(*this, contentSize, title);
}

uint64_t CABCModelessDialog::GetDialogParent() const { return DialogParentOf(GetKindObject()); }

CABCModalDialog::CABCModalDialog(IModalDialog* kind, TIntPoint contentSize, std::u16string title) : CKindWindow(kind)
{
    PlaceDialog<CABCModalDialog, TModalDialogState>(*this, contentSize, title);
    // Must stay behind PlaceDialog, which can throw.
    ++gModalDialogs;
}

CABCModalDialog::~CABCModalDialog() { --gModalDialogs; }

uint64_t CABCModalDialog::GetDialogParent() const { return DialogParentOf(GetKindObject()); }

CABCFloatingWindow::CABCFloatingWindow(IFloatingWindow* kind, TIntPoint contentSize, TIntPoint position,
                                       std::u16string title)
    : CKindWindow(kind)
{
    TFloatingWindowState state;
    GetWindowState(state);
    // The title is written on its own and the state read again, so that the placement below starts
    // from the record the library holds once it has the title.
    SetStateTitle(state.fTitle, title);
    SetWindowState(state);
    GetWindowState(state);
    SetInitialPlacement(*this, contentSize, contentSize, contentSize, false, state);
    // The centring done by SetInitialPlacement is given up here, but its frame size and size
    // limits are kept. A frame of 300 x 200 moved to (50, 60) ends as {50, 60, 350, 260}. The
    // moved frame is not fitted to a screen again in this constructor. Whole coordinates pass
    // through float exactly up to 16777216.
    NSTrasko::CGlobalRect frame = NSSkarvUtils::ToCGlobalRect(state.fPlacement.fFrame);
    frame.MoveTo(float(position.x), float(position.y));
    state.fPlacement.fFrame = {int32_t(frame.left), int32_t(frame.top), int32_t(frame.right), int32_t(frame.bottom)};
    SetWindowState(state);
}

int32_t GetOpenModalDialogCount() { return gModalDialogs; }

std::vector<CABCDocumentWindow*> GetDocumentWindowObjects()
{
    std::vector<CABCDocumentWindow*> windows;
    // A library window without a program object, or with one of another type, fails the cast and
    // is skipped, so the result can be shorter than the library's list.
    for (IDocumentWindow* kind : NSSkarvUtils::GetDocumentWindows())
        if (auto* window = dynamic_cast<CABCDocumentWindow*>(FindWindowFromIWindow(NSSkarvUtils::GetKindWindow(kind))))
            windows.push_back(window);
    return windows;
}

std::vector<CABCDocumentWindow*> GetWindowListDocumentWindows()
{
    std::vector<CABCDocumentWindow*> windows;
    // The list may hold other kinds as well; the cast keeps the document windows and their
    // relative order.
    for (CABCWindow* window : GetWindowList())
        if (auto* document = dynamic_cast<CABCDocumentWindow*>(window))
            windows.push_back(document);
    return windows;
}

} // namespace NSSkarvGlue
