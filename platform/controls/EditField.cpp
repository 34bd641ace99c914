// "EDIT": single-line fields that scroll sideways and fields of several lines
// that wrap by words, with the caret, selection by mouse and keys, the
// clipboard, a length limit, read-only and password forms.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/Control.h"
#include "platform/controls/ControlDraw.h"

namespace NSControls {

namespace {

constexpr uint32_t kBlinkTimer = 1;
constexpr uint32_t kBlinkMs = 530;
constexpr int32_t kMargin = 2;
constexpr size_t kNoLimit = 0x7FFFFFFE;

// Punctuation counts as part of a word, so "a,b" is one word for the double click and Ctrl+arrow.
bool IsWordCharacter(char16_t c) { return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n'; }

// Edits the inherited fText, with fAnchor and fCaret as offsets into it; the selection lies
// between them, in either order, and is empty when they are equal. Both must stay within 0 and the
// text length, since painting and key handling index with them unchecked. Lines are not stored:
// Lines() works them out again from the text, style and width at each call. ShowCaretPosition must
// run after the caret moves for the scroll offsets to follow it; Replace and MoveCaret do this
// themselves.
class CEditField final : public CControl
{
public:
    using CControl::CControl;

    // Read-only fields take the focus too, so their text can be selected and copied.
    bool AcceptsFocus() override { return true; }

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (Multiline() ? uint32_t(DLGC_WANTALLKEYS) : 0u);
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<const char16_t*>(lParam);
            fText = text ? std::u16string(text) : std::u16string();
            // Offsets into the old text may lie past the end of the new one, so caret, selection
            // and scrolling go back to the start. The length limit is not applied to text set this
            // way.
            fAnchor = fCaret = 0;
            fScrollX = 0;
            fTopLine = 0;
            Invalidate();
            if (!Multiline())
                Changed();
            return 1;
        }
        case EM_GETSEL: {
            const uint32_t start = uint32_t(std::min(fAnchor, fCaret));
            const uint32_t end = uint32_t(std::max(fAnchor, fCaret));
            if (auto* p = reinterpret_cast<uint32_t*>(wParam))
                *p = start;
            if (auto* p = reinterpret_cast<uint32_t*>(lParam))
                *p = end;
            // The packed answer holds the start in the low word and the end in the high word: a
            // selection from 3 to 7 gives 0x00070003. Offsets above 65535 are capped there, while
            // the two pointers receive the uncapped values.
            return LRESULT(std::min<uint32_t>(start, 0xFFFF) | (std::min<uint32_t>(end, 0xFFFF) << 16));
        }
        case EM_SETSEL: {
            // A caller may pass -1 as a 32-bit or a 64-bit value; keeping the low 32 bits makes
            // both come out as -1.
            const int64_t start = int32_t(uint32_t(wParam));
            const int64_t end = int32_t(uint32_t(lParam));
            const size_t n = fText.size();
            if (start < 0) {
                fAnchor = fCaret; // deselect
            } else {
                fAnchor = size_t(std::min<int64_t>(start, int64_t(n)));
                // A negative end means the end of the text, so 0 and -1 select everything. A start
                // beyond the end is kept as given and leaves the caret before the anchor.
                fCaret = end < 0 ? n : size_t(std::min<int64_t>(end, int64_t(n)));
            }
            ShowCaretPosition();
            Invalidate();
            return 1;
        }
        case EM_REPLACESEL: {
            const auto* text = reinterpret_cast<const char16_t*>(lParam);
            // The false marks a replacement asked for by the program: it is not held to the limit,
            // and read-only does not stop it.
            Replace(text ? std::u16string(text) : std::u16string(), false);
            return 0;
        }
        case EM_LIMITTEXT:
            fLimit = wParam == 0 ? kNoLimit : size_t(std::min<uint64_t>(wParam, kNoLimit));
            return 0;
        case EM_GETLIMITTEXT:
            return LRESULT(fLimit);
        case EM_SETREADONLY:
            SetStyleBits(wParam ? (fStyle | ES_READONLY) : (fStyle & ~ES_READONLY));
            return 1;
        case WM_COPY:
            Copy();
            return 0;
        case WM_CUT:
            if (!ReadOnly()) {
                Copy();
                Replace(u"", true);
            }
            return 0;
        case WM_CLEAR:
            if (!ReadOnly())
                Replace(u"", true);
            return 0;
        case WM_PASTE:
            Paste();
            return 0;
        case WM_CHAR:
            Character(char16_t(wParam));
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            Key(uint32_t(wParam));
            return 0;
        case WM_LBUTTONDOWN: {
            TakeFocus();
            const size_t at = PositionAt(PointX(lParam), PointY(lParam));
            fCaret = at;
            if (!(wParam & MK_SHIFT))
                fAnchor = at;
            Capture();
            fSelecting = true;
            ShowCaretPosition();
            Invalidate();
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            TakeFocus();
            size_t at = PositionAt(PointX(lParam), PointY(lParam));
            size_t start = at;
            // Grows both ways from the click to the nearest blanks: in "one two" a click at offset
            // 5 selects 4 to 7.
            while (start > 0 && IsWordCharacter(fText[start - 1]))
                --start;
            while (at < fText.size() && IsWordCharacter(fText[at]))
                ++at;
            fAnchor = start;
            fCaret = at;
            Invalidate();
            return 0;
        }
        case WM_MOUSEMOVE:
            if (fSelecting && HasCapture()) {
                fCaret = PositionAt(PointX(lParam), PointY(lParam));
                ShowCaretPosition();
                Invalidate();
            }
            return 0;
        case WM_LBUTTONUP:
            if (fSelecting) {
                fSelecting = false;
                Release();
            }
            return 0;
        case WM_CAPTURECHANGED:
            fSelecting = false;
            return 0;
        case WM_SETFOCUS:
            // The caret shows at once instead of after the first tick, and the timer runs until
            // the focus goes.
            fCaretShown = true;
            StartTimer(kBlinkTimer, kBlinkMs);
            Invalidate();
            NotifyCommand(EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            StopTimer(kBlinkTimer);
            fCaretShown = false;
            Invalidate();
            NotifyCommand(EN_KILLFOCUS);
            return 0;
        case WM_TIMER:
            if (wParam == kBlinkTimer) {
                fCaretShown = !fCaretShown;
                Invalidate();
            }
            return 0;
        case WM_SIZE:
            fScrollX = 0;
            ShowCaretPosition();
            return 0;
        default:
            return CControl::WindowProc(message, wParam, lParam);
        }
    }

    void StyleChanged() override
    {
        fScrollX = 0;
        fTopLine = 0;
    }

    // Paints in layers: the background, the whole line, the selected part again on the highlight,
    // then the caret on top. The character positions are measured once for a line, and the
    // selection and caret take their x from that same array.
    void Paint(gdi::HDC dc) override
    {
        gdi::TRect inside = Client();
        if (ExStyle() & WS_EX_CLIENTEDGE)
            inside = DrawClientEdge(dc, inside);
        const bool plain = IsEnabled() && !ReadOnly();
        FillSysColor(dc, inside, plain ? gdi::kColorWindow : gdi::kColorBtnFace);
        const gdi::TRect area = TextArea();
        const int32_t lineHeight = GetFontLineHeight(Font());
        const size_t selStart = std::min(fAnchor, fCaret);
        const size_t selEnd = std::max(fAnchor, fCaret);
        const bool focused = HasFocus();
        const std::vector<TLine> lines = Lines();
        for (size_t i = fTopLine; i < lines.size(); ++i) {
            const int32_t y = area.top + int32_t(i - fTopLine) * lineHeight;
            if (y >= area.bottom)
                break;
            const TLine& line = lines[i];
            const std::u16string shown = Shown(line);
            std::vector<int32_t> x(shown.size() + 1);
            GetCharacterPositions(Font(), shown.c_str(), int32_t(shown.size()), x.data());
            const int32_t left = area.left - fScrollX;
            const gdi::TRect lineRect{area.left, y, area.right, std::min(area.bottom, y + lineHeight)};
            gdi::TRect text{left, y, left + x.back() + 1, y + lineHeight};
            text.right = std::max(text.right, text.left);
            const int colour = IsEnabled() ? gdi::kColorWindowText : gdi::kColorGrayText;
            // Clipped to the text area through the line's own rectangle.
            DrawLineText(dc, shown, text, lineRect, gdi::GetSysColor(colour));
            if (focused && selStart < selEnd && selEnd > line.start && selStart < line.start + line.length + 1) {
                const size_t a = std::max(selStart, line.start) - line.start;
                const size_t b = std::min(selEnd, line.start + line.length) - line.start;
                if (a < b) {
                    const gdi::TRect mark =
                        gdi::IntersectRects({left + x[a], y, left + x[b], y + lineHeight}, lineRect);
                    FillSysColor(dc, mark, gdi::kColorHighlight);
                    const std::u16string part = shown.substr(a, b - a);
                    gdi::TRect partRect{left + x[a], y, left + x[b] + 1, y + lineHeight};
                    DrawLineText(dc, part, partRect, mark, gdi::GetSysColor(gdi::kColorHighlightText));
                }
            }
            // At a word wrap the end of one line and the start of the next are the same offset;
            // the caret is then drawn on the later line, which is also the one LineOf picks. At a
            // real break the next line starts beyond the caret, so it stays at the end of its own
            // line.
            if (focused && fCaretShown && fCaret >= line.start && fCaret <= line.start + line.length &&
                (fCaret < line.start + line.length || i + 1 == lines.size() || lines[i + 1].start > fCaret)) {
                const int32_t cx = left + x[fCaret - line.start];
                if (cx >= area.left && cx < area.right)
                    FillColor(dc, {cx, y, cx + 1, std::min(area.bottom, y + lineHeight)},
                              gdi::GetSysColor(gdi::kColorWindowText));
            }
        }
    }

private:
    // Offsets into fText. Wrapped lines adjoin, while a real break leaves a gap of 1 or 2
    // characters between the end of a line and the next start.
    struct TLine
    {
        size_t start;
        size_t length; // without the line break
    };

    bool Multiline() const { return (fStyle & ES_MULTILINE) != 0; }
    bool ReadOnly() const { return (fStyle & ES_READONLY) != 0; }
    bool Password() const { return (fStyle & ES_PASSWORD) != 0 && !Multiline(); }

    gdi::TRect TextArea() const
    {
        gdi::TRect r = Client();
        if (fExStyle & WS_EX_CLIENTEDGE)
            r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        // A 100 by 20 client area with the client edge gives left 4, top 3, right 96 and bottom
        // 17. In a very narrow field the right side is held at the left one, so the width does not
        // go negative.
        return {r.left + kMargin, r.top + 1, std::max(r.left + kMargin, r.right - kMargin), r.bottom - 1};
    }

    std::u16string Shown(const TLine& line) const
    {
        // One star per character keeps offsets the same in the shown and the real text, which the
        // position arrays rely on.
        if (Password())
            return std::u16string(line.length, u'*');
        return fText.substr(line.start, line.length);
    }

    int32_t Width(const std::u16string& s) const
    {
        TTextSize size;
        GetTextExtentPoint32W(Font(), s.c_str(), int32_t(s.size()), &size);
        return size.cx;
    }

    // Lines: at the breaks, and for fields of several lines also where words wrap.
    std::vector<TLine> Lines() const
    {
        // The result holds at least one line, also for empty text; Key, PositionAt and
        // ShowCaretPosition index into it without a test.
        std::vector<TLine> lines;
        if (!Multiline()) {
            lines.push_back({0, fText.size()});
            return lines;
        }
        const int32_t width = std::max(1, TextArea().right - TextArea().left);
        size_t start = 0;
        while (true) {
            size_t end = start;
            while (end < fText.size() && fText[end] != u'\r' && fText[end] != u'\n')
                ++end;
            // Wrap the paragraph [start, end).
            size_t lineStart = start;
            while (lineStart < end) {
                size_t lineEnd = end;
                if (Width(fText.substr(lineStart, lineEnd - lineStart)) > width) {
                    // Starts from one character so that each line takes at least one, however
                    // narrow the field; otherwise the loop would not advance.
                    size_t fit = lineStart + 1;
                    while (fit < end && Width(fText.substr(lineStart, fit + 1 - lineStart)) <= width)
                        ++fit;
                    lineEnd = fit;
                    // Back to the last space, when there is one.
                    size_t space = fit;
                    while (space > lineStart && fText[space - 1] != u' ')
                        --space;
                    // The spaces stay at the end of the line: with room for 8 equally wide
                    // characters, "hello world" first fits 8, goes back to 6 and gives "hello "
                    // and "world". Without a space the word is cut at fit.
                    if (space > lineStart)
                        lineEnd = space;
                }
                lines.push_back({lineStart, lineEnd - lineStart});
                lineStart = lineEnd;
            }
            if (lineStart == start)
                lines.push_back({start, 0});
            if (end >= fText.size())
                break;
            start = end + ((fText[end] == u'\r' && end + 1 < fText.size() && fText[end + 1] == u'\n') ? 2 : 1);
            // Text that ends in a break has an empty last line: "a\r\n" gives {0, 1} and {3, 0}.
            if (start >= fText.size()) {
                lines.push_back({start, 0});
                break;
            }
        }
        return lines;
    }

    size_t LineOf(const std::vector<TLine>& lines, size_t position) const
    {
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i].start <= position)
                return i;
        return 0;
    }

    int32_t XOf(const TLine& line, size_t position) const
    {
        const std::u16string shown = Shown(line);
        std::vector<int32_t> x(shown.size() + 1);
        GetCharacterPositions(Font(), shown.c_str(), int32_t(shown.size()), x.data());
        // position must not lie before the line's start, because the subtraction is unsigned; one
        // inside the line break is held to the line's end.
        return x[std::min(position - line.start, shown.size())];
    }

    size_t PositionInLine(const TLine& line, int32_t x) const
    {
        const std::u16string shown = Shown(line);
        std::vector<int32_t> xs(shown.size() + 1);
        GetCharacterPositions(Font(), shown.c_str(), int32_t(shown.size()), xs.data());
        // A point left of a character's middle goes before it, otherwise after it. With edges 0, 7
        // and 14, x = 2 gives the first offset and x = 3 the second, since 7 / 2 is cut to 3.
        for (size_t i = 0; i < shown.size(); ++i)
            if (x < (xs[i] + xs[i + 1]) / 2)
                return line.start + i;
        return line.start + shown.size();
    }

    size_t PositionAt(int32_t x, int32_t y) const
    {
        const gdi::TRect area = TextArea();
        const std::vector<TLine> lines = Lines();
        const int32_t lineHeight = std::max(1, GetFontLineHeight(Font()));
        // Signed arithmetic, since a point above the area asks for the line before the top one,
        // which could wrap in size_t. During a drag this lets ShowCaretPosition scroll up by a
        // line per mouse move. The clamp below keeps points past either end on the first or last
        // line.
        int64_t index = int64_t(fTopLine) + (y < area.top ? -1 : (y - area.top) / lineHeight);
        index = std::clamp<int64_t>(index, 0, int64_t(lines.size()) - 1);
        return PositionInLine(lines[size_t(index)], x - area.left + fScrollX);
    }

    void DrawLineText(gdi::HDC dc, const std::u16string& text, gdi::TRect rect, const gdi::TRect& clip,
                      gdi::TColorRef colour)
    {
        if (text.empty() || clip.IsEmpty())
            return;
        // Clip through the device context's clip region for the one call.
        const bool hadClip = dc->hasClip;
        const gdi::TRegion saved = dc->clip;
        gdi::TRegion r = gdi::RegionFromRect(clip);
        // The clip region is kept relative to the device and the rectangle is logical, hence the
        // shift by the origin.
        gdi::OffsetRgn(&r, -dc->originX, -dc->originY);
        dc->clip = hadClip ? gdi::CombineRegions(saved, r, gdi::kRgnAnd) : r;
        dc->hasClip = true;
        // DT_NOCLIP because rect is the place of the full text, which may reach outside the
        // visible area; the device context's clip does the cutting. DT_NOPREFIX keeps each '&' as
        // typed.
        DrawTextW(dc, Font(), text.c_str(), int32_t(text.size()), &rect,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP, colour);
        dc->clip = saved;
        dc->hasClip = hadClip;
    }

    // Keeps the caret in view: sideways on one line, by lines on several.
    void ShowCaretPosition()
    {
        const gdi::TRect area = TextArea();
        const std::vector<TLine> lines = Lines();
        const size_t index = LineOf(lines, fCaret);
        if (Multiline()) {
            const int32_t lineHeight = std::max(1, GetFontLineHeight(Font()));
            const size_t visible = size_t(std::max(1, (area.bottom - area.top) / lineHeight));
            if (index < fTopLine)
                fTopLine = index;
            else if (index >= fTopLine + visible)
                fTopLine = index + 1 - visible;
            return;
        }
        const int32_t x = XOf(lines[index], fCaret);
        const int32_t width = area.right - area.left;
        // Goes a third of the width further than needed, so that moving on does not scroll at each
        // character. With width 90 and x = 100 from offset 0, fScrollX becomes 40 and the caret
        // stands at 60.
        if (x - fScrollX < 0)
            fScrollX = std::max(0, x - width / 3);
        else if (x - fScrollX >= width)
            fScrollX = x - width + width / 3;
    }

    void Changed()
    {
        NotifyCommand(EN_UPDATE);
        NotifyCommand(EN_CHANGE);
    }

    // Replaces the selection; typed text keeps to the limit.
    void Replace(std::u16string text, bool byUser)
    {
        const size_t start = std::min(fAnchor, fCaret);
        const size_t end = std::max(fAnchor, fCaret);
        if (!Multiline()) {
            // One line: a pasted break ends the text there.
            const size_t cut = text.find_first_of(u"\r\n");
            if (cut != std::u16string::npos)
                text.resize(cut);
        }
        const size_t kept = fText.size() - (end - start);
        // With a limit of 10, 8 characters of which 2 are selected, and 6 pasted, kept is 6, room
        // is 4 and the first 4 go in. If kept already exceeds the limit, room is 0 instead of
        // wrapping round.
        if (byUser && kept + text.size() > fLimit) {
            const size_t room = fLimit > kept ? fLimit - kept : 0;
            text.resize(std::min(text.size(), room));
            // With a selection the edit goes on even when nothing is left to insert, so deleting
            // still works in text longer than the limit.
            if (text.empty() && start == end) {
                NotifyCommand(EN_MAXTEXT);
                return;
            }
        }
        fText.replace(start, end - start, text);
        fAnchor = fCaret = start + text.size();
        fCaretShown = true;
        ShowCaretPosition();
        Invalidate();
        Changed();
    }

    void Copy()
    {
        const size_t start = std::min(fAnchor, fCaret);
        const size_t end = std::max(fAnchor, fCaret);
        if (start < end && fHost && !Password())
            fHost->SetClipboardText(fText.data() + start, uint32_t(end - start));
    }

    void Paste()
    {
        if (ReadOnly() || !fHost)
            return;
        // The first call asks for the length and the second fetches the text; its answer sets the
        // final size, so a shorter result leaves no trailing NULs.
        const uint32_t length = fHost->GetClipboardText(nullptr, 0);
        if (length == 0)
            return;
        std::u16string text(length, u'\0');
        text.resize(fHost->GetClipboardText(text.data(), length));
        Replace(text, true);
    }

    void Character(char16_t c)
    {
        switch (c) {
        case 1: // Ctrl+A
            fAnchor = 0;
            fCaret = fText.size();
            Invalidate();
            return;
        case 3: // Ctrl+C
            Copy();
            return;
        case 22: // Ctrl+V
            Paste();
            return;
        case 24: // Ctrl+X
            if (!ReadOnly()) {
                Copy();
                Replace(u"", true);
            }
            return;
        case 8: // Backspace
            if (ReadOnly())
                return;
            if (fAnchor == fCaret) {
                if (fCaret == 0)
                    return;
                // Without a selection, selects the character before the caret and lets Replace
                // delete it; CR LF goes as a pair, so no half break stays behind.
                fAnchor = fCaret - 1;
                if (fAnchor > 0 && fText[fAnchor] == u'\n' && fText[fAnchor - 1] == u'\r')
                    --fAnchor;
            }
            Replace(u"", true);
            return;
        case 13:
            if (Multiline() && (fStyle & ES_WANTRETURN) && !ReadOnly())
                Replace(u"\r\n", true);
            return;
        default:
            if (c < u' ' || ReadOnly())
                return;
            Replace(std::u16string(1, c), true);
        }
    }

    void MoveCaret(size_t to)
    {
        fCaret = std::min(to, fText.size());
        if (!(Modifiers() & MK_SHIFT))
            fAnchor = fCaret;
        fCaretShown = true;
        ShowCaretPosition();
        Invalidate();
    }

    void Key(uint32_t key)
    {
        const bool control = (Modifiers() & MK_CONTROL) != 0;
        const std::vector<TLine> lines = Lines();
        const size_t index = LineOf(lines, fCaret);
        const TLine& line = lines[index];
        switch (key) {
        case VK_LEFT:
            // Without Shift an arrow first collapses the selection to the edge on its side and
            // moves no further.
            if (!(Modifiers() & MK_SHIFT) && fAnchor != fCaret) {
                MoveCaret(std::min(fAnchor, fCaret));
            } else if (fCaret > 0) {
                size_t to = fCaret - 1;
                if (to > 0 && fText[to] == u'\n' && fText[to - 1] == u'\r')
                    --to;
                // Walks back until a word character has a blank before it: in "one two" from the
                // end, 6 and 5 fail and 4, the start of "two", stops it.
                if (control)
                    while (to > 0 && !(IsWordCharacter(fText[to]) && !IsWordCharacter(fText[to - 1])))
                        --to;
                MoveCaret(to);
            }
            break;
        case VK_RIGHT:
            if (!(Modifiers() & MK_SHIFT) && fAnchor != fCaret) {
                MoveCaret(std::max(fAnchor, fCaret));
            } else if (fCaret < fText.size()) {
                size_t to = fCaret + 1;
                if (fText[fCaret] == u'\r' && to < fText.size() && fText[to] == u'\n')
                    ++to;
                if (control)
                    while (to < fText.size() && !(IsWordCharacter(fText[to]) && !IsWordCharacter(fText[to - 1])))
                        ++to;
                MoveCaret(to);
            }
            break;
        case VK_HOME:
            MoveCaret(control ? 0 : line.start);
            break;
        case VK_END:
            MoveCaret(control ? fText.size() : line.start + line.length);
            break;
        case VK_UP:
        case VK_PRIOR:
            if (Multiline() && index > 0) {
                const size_t step = key == VK_UP ? 1 : std::max<size_t>(1, VisibleLines());
                // No column is remembered: the caret's x on its present line picks the nearest
                // position on the target, so a short line on the way pulls it left.
                MoveCaret(PositionInLine(lines[index > step ? index - step : 0], XOf(line, fCaret)));
            }
            break;
        case VK_DOWN:
        case VK_NEXT:
            if (Multiline() && index + 1 < lines.size()) {
                const size_t step = key == VK_DOWN ? 1 : std::max<size_t>(1, VisibleLines());
                MoveCaret(PositionInLine(lines[std::min(lines.size() - 1, index + step)], XOf(line, fCaret)));
            }
            break;
        case VK_DELETE:
            if (ReadOnly())
                break;
            if (Modifiers() & MK_SHIFT) {
                Copy();
                Replace(u"", true);
                break;
            }
            if (fAnchor == fCaret) {
                if (fCaret >= fText.size())
                    break;
                fAnchor = fCaret +
                          ((fText[fCaret] == u'\r' && fCaret + 1 < fText.size() && fText[fCaret + 1] == u'\n') ? 2 : 1);
            }
            Replace(u"", true);
            break;
        case VK_INSERT:
            if (control)
                Copy();
            else if (Modifiers() & MK_SHIFT)
                Paste();
            break;
        default:
            break;
        }
    }

    size_t VisibleLines() const
    {
        const gdi::TRect area = TextArea();
        return size_t(std::max(1, (area.bottom - area.top) / std::max(1, GetFontLineHeight(Font()))));
    }

    size_t fAnchor{0};
    size_t fCaret{0};
    size_t fLimit{30000};
    // An index into Lines(), not an offset in the text. It serves fields of several lines, while
    // fScrollX, in pixels, serves the single line.
    size_t fTopLine{0};
    int32_t fScrollX{0};
    bool fCaretShown{false};
    bool fSelecting{false};
};

} // namespace

CControl* MakeEditField(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
{
    // The caller gets a bare pointer and with it the ownership of the field.
    return new CEditField(style, exStyle, frame, parent, std::move(text));
}

} // namespace NSControls
