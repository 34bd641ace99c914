/*
 * Wraps a native EDIT control as a view and keeps it in step with a host. The host's records enter
 * through the glue, become a TFieldState and are applied to the control. User actions come the
 * other way as control messages, which the view turns into calls on its handler, the glue, and the
 * glue passes them to the host. The control holds text and selection, so State() reads them
 * afresh. It stores a line break as CR LF while records use U+2029, so both are converted at that
 * border. Counters keep the field's own writes from being reported as edits.
 */
#include "libs/tindra/TextFieldView.h"

#include "libs/tindra/InputMethod.h"
#include "libs/tindra/KindSupport.h"
#include "libs/tindra/Theme.h"

#include <algorithm>

namespace NSViewPackage {

using namespace NSSkarv;
using namespace NSControls;
using NSTindra::SKeyEvent;
using NSTindra::SLayoutInfo;
using NSTindra::STextFieldState;

namespace {

// The one-unit line break used in records and in TFieldState.
constexpr char16_t kBreak = u'\u2029';
// One less than the 1024 units of the record arrays, which leaves room for a closing zero. It
// limits the input in the control and the selection values written for the host.
constexpr uint32_t kLimit = 1023;
// Posted to the field on a focus loss: the host hears that the editing ended after the focus moved.
constexpr uint32_t kEditingFinishedMessage = 0x052F;
// The styles that make a field multi-line. SetState sets or clears them as a group; ES_MULTILINE
// and ES_WANTRETURN are later read back from the control to learn the mode.
constexpr uint32_t kLineStyles = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

struct TFieldState
{
    TIntRect frame{-100, -100, 0, 0};
    std::u16string text;
    // Both positions count units of text with one-unit breaks, not positions in the control.
    uint32_t start{0};
    uint32_t end{0};
    bool singleLine{false};
    bool enabled{true};
    std::u16string toolTip;
};

TFieldState ReadFieldState(const STextFieldState& r)
{
    TFieldState s;
    s.frame = RectOf(r.frame);
    s.text = ReadRecordText(r.text, 1024);
    // The selection is taken as it stands; it is WriteFieldState that bounds it on the way out.
    s.start = r.selectionStart;
    s.end = r.selectionEnd;
    s.singleLine = r.singleLine == 1;
    s.enabled = r.enabled == 1;
    s.toolTip = ReadRecordText(r.toolTip, 1024);
    return s;
}

void WriteFieldState(const TFieldState& s, STextFieldState& r)
{
    r = STextFieldState{};
    r.frame = FrameOf(s.frame);
    WriteRecordText(r.text, 1024, s.text);
    // The end is bounded first and the start by that bounded end, so start <= end <= 1023 holds in
    // the record: 1030 to 1040 becomes 1023 to 1023.
    r.selectionEnd = std::min(s.end, kLimit);
    r.selectionStart = std::min(s.start, r.selectionEnd);
    r.singleLine = s.singleLine ? 1 : 0;
    r.enabled = s.enabled ? 1 : 0;
    WriteRecordText(r.toolTip, 1024, s.toolTip);
}

std::u16string ToControlText(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c == kBreak)
            out += u"\r\n";
        else
            out.push_back(c);
    }
    return out;
}

std::u16string FromControlText(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Breaks are expected as CR LF, the way ToControlText writes them, so the unit after a CR
        // is skipped without being looked at.
        if (text[i] == u'\r') {
            out.push_back(kBreak);
            ++i; // the LF after it
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The control counts a line break as two characters, the text as one.
void SelectionFromControl(const std::u16string& text, uint32_t& start, uint32_t& end)
{
    // Here i counts text units, and a break that lies before a position takes one off it. For "a",
    // break, "b" the control's 3 to 4 becomes 2 to 3. The text has to be what the control holds,
    // already with one-unit breaks.
    for (size_t i = 0; i < end && i < text.size(); ++i) {
        if (text[i] != kBreak)
            continue;
        if (i < start)
            --start;
        if (i < end)
            --end;
    }
}

// The reverse of SelectionFromControl: i counts text units and p control positions, and a break
// before a position adds one to it. For "a", break, "b" the range 2 to 3 becomes 3 to 4.
void SelectionToControl(const std::u16string& text, uint32_t& start, uint32_t& end)
{
    if (end == 0)
        return;
    size_t p = 0;
    for (size_t i = 0; p < end && i < text.size(); ++i, ++p) {
        if (text[i] != kBreak)
            continue;
        if (p < start)
            ++start;
        if (p < end)
            ++end;
        // Steps over the second half of CR LF; the loop header steps over the first.
        ++p;
    }
}

// Messages whose default handling does not look at the selection.
bool IsQuietMessage(uint32_t message)
{
    // EM_GETSEL has to stay in this list, because DefaultHandling sends it itself and would
    // otherwise set off one query after another without end. EM_SETSEL and the two text queries
    // are sent by Select and ReadText, so they pass without a selection check as well.
    switch (message) {
    case WM_NULL:
    case WM_DESTROY:
    case WM_MOVE:
    case WM_SIZE:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_SETCURSOR:
    case WM_GETDLGCODE:
    case EM_GETSEL:
    case EM_SETSEL:
        return true;
    default:
        return false;
    }
}

// What the field tells its glue.
class ITextFieldEvents
{
public:
    virtual void FocusGained() = 0;
    // True from this, KeyDown or EditCommand means that the host has dealt with the matter.
    virtual bool ReturnKey() = 0;
    virtual bool KeyDown(const SKeyEvent& event) = 0;
    // Text and selection are changed in place; both are in text units with one-unit breaks.
    virtual void FilterText(std::u16string& text, uint32_t& start, uint32_t& end) = 0;
    virtual void TextCommitted() = 0;
    virtual void EditingFinished() = 0;
    virtual void UpdateEditMenu(IMenu* menu) = 0;
    virtual bool EditCommand(uint32_t command) = 0;

protected:
    // Protected and not virtual, so an object cannot be deleted through this interface: the field
    // merely borrows its handler.
    ~ITextFieldEvents() = default;
};

// Holds the native control and sees its messages before the control's own window procedure, which
// arrives as previous. While fHandler is null nothing is reported, and construction relies on
// that.
class CTextFieldViewImplementation final : public CABCViewBehaviour,
                                           public IWinNativeControlCallback,
                                           public CFrameLayoutable<CTextFieldViewImplementation>
{
public:
    CTextFieldViewImplementation(IView* view, const TFieldState& s, uint32_t sizeStyle, bool password)
        : CABCViewBehaviour(view)
    {
        uint32_t style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        style |= s.singleLine ? uint32_t(ES_AUTOHSCROLL) : kLineStyles;
        if (password)
            style |= ES_PASSWORD | ES_AUTOHSCROLL;
        fControl.Create(view, this, u"EDIT", u"", style, s.frame, WS_EX_CLIENTEDGE);
        try {
            HWND control = fControl.Handle();
            SendMessage(control, WM_SETFONT,
                        reinterpret_cast<uintptr_t>(GetDefaultFont(sizeStyle == NSTindra::kSizeScaled)), 0);
            SendMessage(control, EM_LIMITTEXT, kLimit, 0);
            // The text goes in before the selection, because Select converts its positions by the
            // breaks in that text. No handler is set yet, so this first filling is not reported to
            // the host.
            WriteText(s.text);
            Select(s.text, s.start, s.end);
            // The flags are set before the view state is read, so vs already contains them when it
            // is written back whole. The other way round, the write would drop them.
            SetViewStateFlag(view, kFlagEnabled, s.enabled);
            SetViewStateFlag(view, kFlagTakesFocus | kFlagTakesMouse, true);
            TViewState vs = GetViewState(view);
            vs.fAttributeC = kDrawModeNative;
            vs.fFrame = s.frame;
            SetViewState(view, vs);
            // The control has an enabled state of its own, matched here once; afterwards
            // OnEnabledChanged keeps it in step.
            if (!IsViewEnabled(view))
                EnableControl(control, false);
            SetToolTip(s.toolTip);
        } catch (...) {
            // The destructor does not run for an object whose constructor threw, so the control is
            // released here.
            fControl.Release();
            throw;
        }
    }
    ~CTextFieldViewImplementation() override
    {
        // The input method is closed first, while the control's handle is still there to name it.
        CloseIMEIfOpen(fControl.Handle());
        fControl.Release();
    }

    // The text cursor over the field while the pointer hovers it.
    ICursor* OnGetCursor(const TMouseMotionEvent*, uint32_t area, uint32_t* handled) override
    {
        *handled = 0;
        if (area != kMouseMovedHover)
            return nullptr;
        ICursor* cursor = fTextCursor.Get();
        *handled = 1;
        return cursor;
    }

    void SetHandler(ITextFieldEvents* handler) { fHandler = handler; }
    void ClearHandler() { fHandler = nullptr; }
    uint32_t LayoutSpacing() const { return 5; }
    bool IsFocused() const { return fFocused; }
    bool HasHandler() const { return fHandler != nullptr; }
    HWND Control() const { return fControl.Handle(); }

    TFieldState State()
    {
        TFieldState s;
        s.frame = GetViewFrame(GetView());
        s.text = ReadText();
        // Needs the text read just before, whose breaks convert the control's positions.
        ReadSelection(s.text, s.start, s.end);
        // The mode is not stored in the view; the control's style is where it is kept.
        s.singleLine = !(GetControlStyle(fControl.Handle()) & ES_MULTILINE);
        s.enabled = TestViewStateFlag(GetView(), kFlagEnabled);
        s.toolTip = GetToolTip();
        return s;
    }

    void SetState(const TFieldState& next, bool force = false)
    {
        const TFieldState now = State();
        TViewState vs = GetViewState(GetView());
        bool recordChanged = false;
        if (!SameRect(now.frame, next.frame)) {
            if (ApplyFrame(GetView(), now.frame, next.frame)) {
                fControl.MoveTo(next.frame);
                recordChanged = true;
            }
            // vs was read before ApplyFrame, so it still has the old frame. It is updated even
            // when ApplyFrame returns false, because a write for the enabled flag further down
            // would otherwise put the old frame back.
            vs.fFrame = next.frame;
        }
        if (now.singleLine != next.singleLine) {
            const uint32_t style = GetControlStyle(fControl.Handle());
            SetControlStyle(fControl.Handle(), next.singleLine ? (style & ~kLineStyles) : (style | kLineStyles));
        }
        // While the field has the focus, the host's text and selection are skipped unless forced,
        // so a state sent in the middle of typing does not overwrite it. The other fields are
        // applied either way.
        if (force || !fFocused) {
            if (now.text != next.text) {
                // WriteBack keeps the new text from returning to the host as an edit. The
                // selection is set again even if its numbers are unchanged, since replacing the
                // text resets it in the control.
                WriteBack(next.text);
                Select(next.text, next.start, next.end);
            } else if (now.start != next.start || now.end != next.end) {
                Select(next.text, next.start, next.end);
            }
        }
        if (now.enabled != next.enabled) {
            // Changes just the view's flag; the native control is switched in OnEnabledChanged.
            vs.fFlags = next.enabled ? (vs.fFlags | kFlagEnabled) : (vs.fFlags & ~kFlagEnabled);
            recordChanged = true;
        }
        SetToolTip(next.toolTip);
        if (recordChanged)
            SetViewState(GetView(), vs);
    }

    // ---- Kit control messages ----
    uint32_t ParentNotify(uint32_t message, WPARAM wParam, LPARAM, LRESULT* result) override
    {
        *result = 0;
        return SkarvGuard([&] {
            // The control sends EN_UPDATE after a text change and before it shows the result, so
            // the host can correct the text before the user sees it.
            if (message == WM_COMMAND && HighWord(wParam) == EN_UPDATE)
                Filter();
        });
    }
    uint32_t ControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam, WNDPROC previous,
                            LRESULT* result) override
    {
        return SkarvGuard([&] { *result = HandleMessage(control, message, wParam, lParam, previous); });
    }

protected:
    void OnFocusChanged(bool gained) override
    {
        if (!gained)
            return;
        // Gaining the focus selects all of a single-line field, so that typing replaces it; a
        // multi-line one keeps its selection. The change goes through SetState without force, so
        // it takes effect only while fFocused is still false, that is before WM_SETFOCUS is
        // handled.
        TFieldState s = State();
        if (!s.singleLine)
            return;
        s.start = 0;
        s.end = uint32_t(s.text.size());
        SetState(s, false);
    }
    // The whole frame, so that the pointer over the field finds it for the cursor.
    void OnGetMouseRects(IRectsGetter* getter) override
    {
        const TIntRect r = GetViewFrame(GetView());
        CheckSkarv(getter->AddRects(&r, 1));
    }
    // The Edit items and commands are the host's while the field has the keyboard.
    void OnUpdateMenus(IMenu* menu) override
    {
        if (fFocused && fHandler)
            fHandler->UpdateEditMenu(menu);
    }
    bool OnCommand(const TCommandEvent* event) override
    {
        // Returns false, leaving the command unhandled, for other event kinds, without the focus
        // and without a handler.
        return event->fKind == kEventCommand && fFocused && fHandler && fHandler->EditCommand(event->fCommand);
    }
    void OnMovedBy(int32_t dx, int32_t dy) override { fControl.MoveBy(dx, dy); }
    void OnEnabledChanged(uint32_t enabled) override { EnableControl(fControl.Handle(), enabled == 1); }
    uint64_t OnGetNativeControl() override { return reinterpret_cast<uint64_t>(fControl.Handle()); }

private:
    LRESULT HandleMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam, WNDPROC previous)
    {
        auto passOn = [&] { return SendToParentWindow(control, message, wParam, lParam); };
        switch (message) {
        case WM_GETDLGCODE:
            // Return, Tab and Escape come here first; the field passes on what it does not take.
            return CallWindowProc(previous, control, message, wParam, lParam) | DLGC_WANTALLKEYS | DLGC_WANTTAB;
        case WM_SETFOCUS:
            // Set before the handler is told, so a host that asks HasFocus from within the
            // callback gets 1.
            fFocused = true;
            if (fHandler)
                fHandler->FocusGained();
            RestoreIME(control);
            break;
        case WM_KILLFOCUS:
            SaveAndCloseIME(control);
            // With fFocused already false, a host may set a new text from TextCommitted without
            // force. The message is posted before that call, so EditingFinished comes later, when
            // the message is handled, and stays queued even if TextCommitted throws.
            fFocused = false;
            PostControlMessage(control, kEditingFinishedMessage, 0, 0);
            if (fHandler)
                fHandler->TextCommitted();
            break;
        case kEditingFinishedMessage:
            if (fHandler)
                fHandler->EditingFinished();
            break;
        case WM_CHAR:
            // The key presses behind these characters were dealt with at WM_KEYDOWN; for Escape,
            // Tab and Return the virtual key value equals the character code. Let through, a Tab
            // could still end up in a multi-line text.
            if (wParam == VK_ESCAPE || wParam == VK_TAB)
                return 0;
            // Return reaches the control in one case: the main key in a field with ES_WANTRETURN,
            // where it makes a line break. The keypad's Enter has the extended bit and is dropped
            // here in both modes.
            if (wParam == VK_RETURN && ((lParam & kKeyExtended) || !(GetControlStyle(control) & ES_WANTRETURN)))
                return 0;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            // The host sees the key first, and if it takes the key the field does nothing more.
            // Key 0xFF is not offered to it.
            if (wParam != 0xFF && fHandler && fHandler->KeyDown(KeyEvent(control, wParam, lParam)))
                return 0;
            if (wParam == VK_RETURN) {
                // A line break is wanted, so the key goes on to the control. In the remaining
                // cases the host is asked through ReturnKey, and the parent window gets what the
                // host leaves.
                if (!(lParam & kKeyExtended) && (GetControlStyle(control) & ES_WANTRETURN))
                    break;
                if (fHandler && fHandler->ReturnKey())
                    return 0;
                return passOn();
            }
            // These go to the parent window in place of the control, in both modes.
            if (wParam == VK_TAB || wParam == VK_ESCAPE || wParam == VK_F1)
                return passOn();
            break;
        }
        default:
            break;
        }
        return DefaultHandling(control, message, wParam, lParam, previous);
    }

    // Passes the message on; a selection it moved is shown to the host unless the host has
    // seen the change already.
    LRESULT DefaultHandling(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam, WNDPROC previous)
    {
        if (IsQuietMessage(message))
            return CallWindowProc(previous, control, message, wParam, lParam);
        uint32_t start = 0, end = 0, start2 = 0, end2 = 0;
        // Read in control positions before and after the call. No conversion is needed, as they
        // are merely compared with each other.
        SendMessage(control, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        // Shows afterwards whether Filter ran during the call. A typed letter raises EN_UPDATE,
        // the counter goes from 4 to 5, and the moved selection is not reported a second time. An
        // arrow key leaves it at 4, so Filter runs below.
        const uint32_t filtered = fFilterRuns;
        const LRESULT result = CallWindowProc(previous, control, message, wParam, lParam);
        // The message may have ended the field (a host acting on a key).
        if (message == WM_DESTROY || !fControl.Handle())
            return result;
        SendMessage(control, EM_GETSEL, WPARAM(&start2), LPARAM(&end2));
        if ((start != start2 || end != end2) && filtered == fFilterRuns)
            Filter();
        return result;
    }

    void Filter()
    {
        // fWriteBack is above 0 while the field itself replaces the text. Without this test,
        // writing the host's correction would ask the host again, and so on.
        if (fWriteBack > 0 || !fHandler)
            return;
        ++fFilterRuns;
        std::u16string text = ReadText();
        const std::u16string before = text;
        uint32_t start = 0, end = 0;
        ReadSelection(text, start, end);
        fHandler->FilterText(text, start, end);
        // A selection altered by the host is applied together with an altered text; with the same
        // text it is dropped and the control stays untouched.
        if (text != before) {
            WriteBack(text);
            Select(text, start, end);
        }
    }

    SKeyEvent KeyEvent(HWND control, WPARAM wParam, LPARAM lParam)
    {
        SKeyEvent e{};
        e.virtualKey = uint32_t(wParam);
        // In a key message's lParam, bits 16 to 23 are the scan code, bit 24 marks an extended key
        // and bit 30 a key that was already down. 0x401E0001 gives scan code 0x1E, extended 0 and
        // repeat 1.
        e.scanCode = uint32_t((lParam >> 16) & 0xFF);
        e.extended = uint32_t((lParam >> 24) & 1);
        // Without a host the modifiers and the time stay 0.
        if (IControlHost* host = control->GetHost()) {
            const uint32_t m = host->Modifiers();
            e.modifiers = ((m & MK_SHIFT) ? NSTindra::kKeyShift : 0u) | ((m & MK_ALT) ? NSTindra::kKeyAlt : 0u) |
                          ((m & MK_CONTROL) ? NSTindra::kKeyCtrl : 0u);
            e.time = int64_t(host->Milliseconds());
        }
        e.repeat = uint32_t((lParam >> 30) & 1);
        return e;
    }

    std::u16string ReadText()
    {
        HWND control = fControl.Handle();
        const LRESULT length = SendMessage(control, WM_GETTEXTLENGTH, 0, 0);
        // One unit more than the length for the closing zero; a negative length counts as 0. The
        // buffer is then cut at its first zero, because the announced length can be larger than
        // the text delivered.
        std::u16string buffer(size_t(std::max<LRESULT>(length, 0)) + 1, u'\0');
        SendMessage(control, WM_GETTEXT, buffer.size(), LPARAM(buffer.data()));
        buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
        return FromControlText(buffer);
    }
    void ReadSelection(const std::u16string& text, uint32_t& start, uint32_t& end)
    {
        SendMessage(fControl.Handle(), EM_GETSEL, WPARAM(&start), LPARAM(&end));
        SelectionFromControl(text, start, end);
    }
    void WriteText(const std::u16string& text)
    {
        const std::u16string native = ToControlText(text);
        // WM_SETTEXT answers 1 on success. For an empty text the answer is ignored.
        if (SendMessage(fControl.Handle(), WM_SETTEXT, 0, LPARAM(native.c_str())) != 1 && !text.empty())
            throw std::runtime_error("text refused");
    }
    void WriteBack(const std::u16string& text)
    {
        // The count is taken back on an exception as well; left above 0 it would keep Filter off
        // for good.
        ++fWriteBack;
        try {
            WriteText(text);
        } catch (...) {
            --fWriteBack;
            throw;
        }
        --fWriteBack;
    }
    void Select(const std::u16string& text, uint32_t start, uint32_t end)
    {
        // The parameters are copies, so the conversion leaves the caller's positions in text
        // units.
        SelectionToControl(text, start, end);
        SendMessage(fControl.Handle(), EM_SETSEL, start, LPARAM(end));
    }

    CNativeControl fControl;
    // Follows WM_SETFOCUS and WM_KILLFOCUS of the control, not the view's OnFocusChanged.
    bool fFocused{false};
    uint32_t fWriteBack{0};
    // Compared for equality around one message, so its size has no meaning.
    uint32_t fFilterRuns{0};
    // Borrowed and null until SetHandler; the calls on it are guarded by a test.
    ITextFieldEvents* fHandler{nullptr};
    CKindCursor fTextCursor{kCursorText};
};

// Turns host calls into view calls and, as the field's handler, field events into calls on the
// host's handler, whose results go through CheckHost.
class CTextFieldViewGlue final : public CFocusKindGlue<NSTindra::ITextFieldView, CTextFieldViewImplementation>,
                                 public ITextFieldEvents
{
public:
    explicit CTextFieldViewGlue(NSTindra::ITextFieldViewHandler* handler) : fHostHandler(handler) {}
    ~CTextFieldViewGlue() override
    {
        // A field that goes while focused still hands its edit over.
        try {
            // Both steps are called directly, as a posted message would no longer find the field.
            // Exceptions end here because one that left a destructor would terminate the program.
            if (fImpl && fImpl->HasHandler() && fImpl->IsFocused()) {
                TextCommitted();
                EditingFinished();
            }
        } catch (...) {}
    }

    void Create(IView* parent, const STextFieldState& record, uint32_t sizeStyle, bool password, const char* name)
    {
        const TFieldState state = ReadFieldState(record);
        fImpl = CreateKindView<CTextFieldViewImplementation>(
            parent, name, "CTextFieldView", [&](void* memory, IView* view) {
                return new (memory) CTextFieldViewImplementation(view, state, sizeStyle, password);
            });
        // Set after the view is complete, so nothing that happens during construction reaches the
        // host.
        fImpl->SetHandler(this);
    }

    uint32_t SetState(const STextFieldState* state, int32_t force) override
    {
        // Force counts for exactly 1; other values respect the focus.
        return TindraGuard([&] { fImpl->SetState(ReadFieldState(*state), force == 1); });
    }
    uint32_t GetState(STextFieldState* state) override
    {
        return TindraGuard([&] { WriteFieldState(fImpl->State(), *state); });
    }
    // These four become control messages and act on the control's current selection; the arguments
    // are not used.
    uint32_t Cut(uint32_t, uint64_t, uint64_t) override { return Send(WM_CUT); }
    uint32_t Copy(uint32_t, uint64_t, uint64_t) override { return Send(WM_COPY); }
    uint32_t Paste(uint32_t, uint64_t, uint64_t) override { return Send(WM_PASTE); }
    uint32_t Clear(uint32_t, uint64_t, uint64_t) override { return Send(WM_CLEAR); }
    uint32_t CanPaste(uint32_t* can) override
    {
        return TindraGuard([&] {
            uint32_t available = 0;
            // A disabled field answers 0 without asking the clipboard.
            if (TestViewStateFlag(fImpl->GetView(), kFlagEnabled))
                CheckSkarv(GetSkarv()->GetClipboardData("utxt", &available));
            *can = available == 1 ? 1 : 0;
        });
    }
    uint32_t HasFocus(uint32_t* focused) override
    {
        return TindraGuard([&] { *focused = fImpl->IsFocused() ? 1 : 0; });
    }
    // ---- from the field ----
    void FocusGained() override { TellFocusGained(fHostHandler, this); }
    bool ReturnKey() override
    {
        // Stays 0 without a host handler, so the key counts as not taken and keeps its usual way.
        uint32_t handled = 0;
        if (fHostHandler)
            CheckHost(fHostHandler->OnReturnKey(this, &handled));
        return handled == 1;
    }
    bool KeyDown(const SKeyEvent& event) override
    {
        uint32_t handled = 0;
        if (fHostHandler)
            CheckHost(fHostHandler->HandleKey(this, &event, &handled));
        return handled == 1;
    }
    void FilterText(std::u16string& text, uint32_t& start, uint32_t& end) override
    {
        if (!fHostHandler)
            return;
        // The host edits a fixed buffer of 1024 units, so the positions are first bounded to 1023.
        // The results are copied back after CheckHost returns; if it throws, the caller's text and
        // selection remain as they were.
        char16_t buffer[1024] = {};
        WriteRecordText(buffer, 1024, text);
        uint32_t e = std::min(end, kLimit);
        uint32_t s = std::min(start, e);
        CheckHost(fHostHandler->FilterText(this, buffer, &s, &e));
        text = ReadRecordText(buffer, 1024);
        start = s;
        end = e;
    }
    void TextCommitted() override
    {
        if (fHostHandler)
            CheckHost(fHostHandler->OnTextCommitted(this));
    }
    void EditingFinished() override
    {
        if (fHostHandler)
            CheckHost(fHostHandler->OnEditingFinished(this));
    }
    void UpdateEditMenu(IMenu* menu) override
    {
        if (fHostHandler)
            CheckHost(fHostHandler->UpdateEditMenu(this, reinterpret_cast<uint64_t>(menu)));
    }
    bool EditCommand(uint32_t command) override
    {
        uint32_t handled = 0;
        if (fHostHandler)
            CheckHost(fHostHandler->HandleEditCommand(this, command, &handled));
        // Here any nonzero answer means handled, whereas the two key callbacks ask for exactly 1.
        return handled != 0;
    }

private:
    uint32_t Send(uint32_t message)
    {
        return TindraGuard([&] { SendMessage(fImpl->Control(), message, 0, 0); });
    }

    NSTindra::ITextFieldViewHandler* fHostHandler;
};

} // namespace

NSTindra::ITextFieldView* CreateTextFieldGlue(IView* parent, NSTindra::ITextFieldViewHandler* handler,
                                              const STextFieldState* state, uint32_t sizeStyle, int32_t password,
                                              const char* name)
{
    // Parent and state are required; the handler may be null, and the field then works without
    // reporting.
    if (!parent || !state)
        throw std::invalid_argument("");
    return MakeHandledGlue<CTextFieldViewGlue>(handler, parent, *state, sizeStyle, password == 1, name);
}

NSTindra::SSize GetTextFieldSize(const char16_t* text, uint32_t widthLimit, uint32_t sizeStyle)
{
    std::u16string measured = text ? std::u16string(text) : std::u16string();
    // A null or empty text would give no useful width, so a sample text is measured in its place.
    if (measured.empty())
        measured = u"Default text for textfield";
    const bool scaled = sizeStyle == NSTindra::kSizeScaled;
    // A limit of 0 stands for no limit and is replaced by 30000.
    const TIntPoint size =
        GetMultiLineTextSize(measured, GetDefaultFont(scaled), widthLimit == 0 ? 30000 : int32_t(widthLimit));
    // Adds the room around the text, scaled for the DPI: 6 on both sides across, 5 and 4 down.
    // Where scaling leaves these values unchanged, a text of 100 by 16 gives 112 by 25.
    return {size.x + 2 * ScaleForDpi(scaled, 6), size.y + ScaleForDpi(scaled, 5) + ScaleForDpi(scaled, 4)};
}

} // namespace NSViewPackage
