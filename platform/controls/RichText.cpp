// "RichEdit20W": read-only styled text. EM_SETTEXTEX takes 8-bit text; text
// that starts with "{\rtf" is read as Rich Text (bold, italic, underline,
// font sizes, paragraphs, line breaks, tabs, hex and Unicode characters;
// destinations such as font and colour tables are skipped), any other text is
// shown as it is. Lines wrap at the control's width; with WS_VSCROLL a scroll
// bar at the right moves through longer text, as do the wheel and the keys.

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/TextConversion.h"
#include "base/UTF8.h"
#include "platform/controls/ControlDraw.h"
#include "platform/controls/ScrollParts.h"

namespace NSControls {

namespace {

// Turns incoming text into styled runs, breaks the runs into positioned lines, and paints the
// lines shifted by the scroll position. Text messages end in SetRuns, which stores the runs, goes
// back to the top and calls Relayout; a new size or font calls Relayout alone. Relayout measures
// words with fonts from FontFor, rebuilds fLines and the content height, and then updates the
// scroll model. Scroll bar, wheel and keys change only the position in that model, in pixels,
// which Paint subtracts from each line's top. Lines and cached fonts are derived data and must be
// rebuilt when the runs, the width or the control's font change.
constexpr int32_t kScrollWidth = 16;
constexpr int32_t kMargin = 2;
constexpr size_t kMaxText = size_t(1) << 22; // characters kept of a longer text
constexpr int32_t kMaxDepth = 256;           // groups nested deeper are read as the deepest

// Serves as the key of the font cache, so both comparisons must cover every field that FontFor
// reads; a field left out would make two styles share one font.
struct TStyle
{
    bool fBold{false};
    bool fItalic{false};
    bool fUnderline{false};
    int32_t fHalfPoints{0}; // 0: the control's font size

    bool operator<(const TStyle& o) const
    {
        return std::tie(fBold, fItalic, fUnderline, fHalfPoints) <
               std::tie(o.fBold, o.fItalic, o.fUnderline, o.fHalfPoints);
    }
    bool operator==(const TStyle& o) const = default;
};

struct TRun
{
    TStyle fStyle;
    std::u16string fText; // '\n' ends a line or paragraph
};

// Adds to the last run while the style stays the same, so a run is a stretch of one style. total
// counts characters over all runs, and once it reaches kMaxText further ones are dropped.
void Append(std::vector<TRun>& runs, const TStyle& style, char16_t c, size_t& total)
{
    if (total >= kMaxText)
        return;
    ++total;
    if (runs.empty() || !(runs.back().fStyle == style))
        runs.push_back({style, {}});
    runs.back().fText.push_back(c);
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Answers -1 for a character that is not a hex digit, which the caller uses to detect a cut
// escape.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Rich Text to styled runs. Unknown words are ignored; an unbalanced text ends where it ends.
std::vector<TRun> ParseRichText(std::string_view in)
{
    // The state that a closing brace restores. A new group starts as a copy of the one around it,
    // so it inherits the style and, inside a skipped destination, the skipping too.
    struct TGroup
    {
        TStyle fStyle;
        bool fSkip{false};
        int32_t fUnicodeSkip{1};
    };
    // Any of these words sets fSkip for the rest of its group. Text in the group is then dropped,
    // but its words and braces are still read, so the nesting stays right.
    static const std::string_view kSkipped[] = {
        "fonttbl",   "colortbl",  "stylesheet",   "info",      "pict",    "object",    "header",
        "footer",    "headerl",   "headerr",      "footerl",   "footerr", "listtable", "listoverridetable",
        "generator", "themedata", "latentstyles", "datastore", "xmlnstbl"};
    std::vector<TRun> runs;
    // The bottom entry stands for the text outside all groups and is never popped, so stack.back()
    // is valid even after surplus closing braces.
    std::vector<TGroup> stack(1);
    size_t total = 0;
    int32_t depthBeyond = 0;
    int32_t pendingSkip = 0; // fallback characters after \uN still to drop
    // Every character of output passes through here. The fallback count is used up first, then the
    // group's skip flag decides.
    auto put = [&](char16_t c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!stack.back().fSkip)
            Append(runs, stack.back().fStyle, c, total);
    };
    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i++];
        if (c == '{') {
            // Past the depth limit groups are only counted. Their closing braces use up that count
            // first, so the pops resume at the matching level.
            if (int32_t(stack.size()) < kMaxDepth)
                stack.push_back(stack.back());
            else
                ++depthBeyond;
            // Fallback characters do not reach across a group's edge, so a brace ends the wait for
            // them.
            pendingSkip = 0;
            continue;
        }
        if (c == '}') {
            if (depthBeyond > 0)
                --depthBeyond;
            else if (stack.size() > 1)
                stack.pop_back();
            pendingSkip = 0;
            continue;
        }
        // Raw line ends only lay out the source; breaks in the text come from words such as \par,
        // or from a backslash before the line end.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            put(char16_t(NSTextPackage::CP1252ToUnicode(std::string(1, c))[0]));
            continue;
        }
        if (i >= in.size())
            break;
        const char next = in[i];
        if (!IsLetter(next)) {
            ++i;
            switch (next) {
            case '\'': {
                // For \'e9 the digits give 14 * 16 + 9 = 233, which is U+00E9. If the first digit
                // is bad nothing more is consumed, and that character is read again as ordinary
                // input.
                const int hi = i < in.size() ? HexValue(in[i]) : -1;
                const int lo = i + 1 < in.size() ? HexValue(in[i + 1]) : -1;
                if (hi < 0 || lo < 0) {
                    i += hi >= 0 ? 1 : 0; // a cut escape drops what there is of it
                    break;
                }
                i += 2;
                put(NSTextPackage::CP1252ToUnicode(std::string(1, char(hi * 16 + lo)))[0]);
                break;
            }
            case '*':
                // Marks a destination that a reader may ignore when it does not know it; here all
                // such groups are skipped, whatever word follows.
                stack.back().fSkip = true;
                break;
            case '~':
                put(u'\u00A0');
                break;
            case '_':
                put(u'-');
                break;
            case '\r':
            case '\n':
                put(u'\n');
                break;
            // An optional hyphen shows only where a word is broken, so it is dropped.
            case '-':
                break;
            default: // \\ \{ \} and any other symbol stand for themselves
                put(char16_t(uint8_t(next)));
                break;
            }
            continue;
        }
        const size_t start = i;
        // A word ends after 32 letters at the latest; letters beyond that are read as text.
        while (i < in.size() && IsLetter(in[i]) && i - start < 32)
            ++i;
        const std::string_view word = in.substr(start, i - start);
        bool hasParam = false;
        bool negative = false;
        int64_t param = 0;
        // The minus belongs to the number only if a digit follows; otherwise it stays in the input
        // as text.
        if (i < in.size() && in[i] == '-' && i + 1 < in.size() && in[i + 1] >= '0' && in[i + 1] <= '9') {
            negative = true;
            ++i;
        }
        while (i < in.size() && in[i] >= '0' && in[i] <= '9') {
            hasParam = true;
            // The cap keeps a long row of digits from overflowing; the uses below clamp further to
            // their own ranges.
            param = std::min<int64_t>(param * 10 + (in[i] - '0'), 1 << 30);
            ++i;
        }
        if (negative)
            param = -param;
        // One space after a word is its delimiter and not text; a second space is shown.
        if (i < in.size() && in[i] == ' ')
            ++i;
        // The reference holds for the rest of this pass because only braces change the stack.
        TGroup& g = stack.back();
        // A switch without a number turns on, as does any number but 0: \b and \b1 start bold, \b0
        // ends it.
        const bool on = !hasParam || param != 0;
        if (std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped))
            g.fSkip = true;
        else if (word == "b")
            g.fStyle.fBold = on;
        else if (word == "i")
            g.fStyle.fItalic = on;
        else if (word == "ul")
            g.fStyle.fUnderline = on;
        else if (word == "ulnone")
            g.fStyle.fUnderline = false;
        else if (word == "plain")
            g.fStyle = TStyle{};
        else if (word == "fs")
            g.fStyle.fHalfPoints = int32_t(std::clamp<int64_t>(param, 0, 400));
        else if (word == "par" || word == "line" || word == "sect" || word == "page")
            put(u'\n');
        else if (word == "tab")
            put(u'\t');
        else if (word == "uc")
            g.fUnicodeSkip = int32_t(std::clamp<int64_t>(param, 0, 8));
        else if (word == "u") {
            // The number may be written as signed 16 bits: -3913 becomes 61623, while 40000 passes
            // through the casts unchanged. Characters beyond 16 bits come as two such words, one
            // for each surrogate.
            put(char16_t(uint16_t(int16_t(std::clamp<int64_t>(param, -32768, 65535)))));
            pendingSkip = g.fUnicodeSkip;
        } else if (word == "emdash")
            put(u'\u2014');
        else if (word == "endash")
            put(u'\u2013');
        else if (word == "bullet")
            put(u'\u2022');
        else if (word == "lquote")
            put(u'\u2018');
        else if (word == "rquote")
            put(u'\u2019');
        else if (word == "ldblquote")
            put(u'\u201C');
        else if (word == "rdblquote")
            put(u'\u201D');
    }
    return runs;
}

class CRichText final : public CControl
{
public:
    CRichText(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
        : CControl(style, exStyle, frame, parent, {}),
          fScroll(true, [this](uint32_t code, int32_t pos) { Scrolled(code, pos); })
    {
        if (!text.empty())
            SetRuns({{TStyle{}, std::move(text)}});
    }
    ~CRichText() override
    {
        // The map holds only fonts made by FontFor, so the control's own font is not deleted here.
        for (auto& [style, font] : fFonts)
            DeleteFont(font);
    }

    bool AcceptsFocus() override { return true; }

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case EM_SETTEXTEX: {
            const auto* how = reinterpret_cast<const SETTEXTEX*>(wParam);
            const auto* bytes = reinterpret_cast<const char*>(lParam);
            // A null pointer counts as empty text, which clears the control.
            std::string_view text = bytes ? std::string_view(bytes) : std::string_view();
            if (text.starts_with("{\\rtf")) {
                SetRuns(ParseRichText(text));
            } else {
                // The limit is applied to the bytes before conversion, so a very long text is not
                // converted in full.
                std::string cut(text.substr(0, kMaxText));
                // Text that is not UTF-8 shows replacement characters where it breaks.
                std::u16string plain = how && how->codepage == 65001
                                           ? NSTextPackage::UTF8ToUTF16Replacing(cut, u'\uFFFD')
                                           : NSTextPackage::CP1252ToUnicode(cut);
                std::u16string lines;
                for (size_t k = 0; k < plain.size(); ++k) {
                    // The layout breaks only at '\n', so a pair of CR and LF becomes one break and
                    // a lone CR becomes one too.
                    if (plain[k] == u'\r' && k + 1 < plain.size() && plain[k + 1] == u'\n')
                        continue;
                    lines.push_back(plain[k] == u'\r' ? u'\n' : plain[k]);
                }
                SetRuns({{TStyle{}, std::move(lines)}});
            }
            return 1;
        }
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<const char16_t*>(lParam);
            SetRuns({{TStyle{}, text ? std::u16string(text) : std::u16string()}});
            return 1;
        }
        case WM_SETFONT:
            fFont = reinterpret_cast<HFONT>(wParam);
            // Cached fonts were derived from the previous control font. They must go before
            // Relayout, which asks FontFor for new ones.
            for (auto& [style, font] : fFonts)
                DeleteFont(font);
            fFonts.clear();
            Relayout();
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_SIZE:
            Relayout();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            TakeFocus();
            // A press that the scroll bar takes starts tracking under capture. The repeat timer is
            // for arrows and track; the thumb follows WM_MOUSEMOVE instead.
            if (fScroll.Press(PointX(lParam), PointY(lParam), IsEnabled())) {
                Capture();
                fRepeat.Reset();
                if (fScroll.HitTest(PointX(lParam), PointY(lParam)) != EScrollHit::kThumb)
                    StartTimer(CScrollArea::kRepeatTimer, CScrollArea::kRepeatMs);
                Invalidate();
            }
            return 0;
        case WM_MOUSEMOVE:
            if (fScroll.IsTracking()) {
                fScroll.Move(PointX(lParam), PointY(lParam));
                Invalidate();
            }
            return 0;
        case WM_TIMER:
            if (wParam == CScrollArea::kRepeatTimer && fScroll.IsTracking() &&
                fRepeat.Tick(CScrollArea::kFirstRepeatMs, CScrollArea::kRepeatMs))
                fScroll.Repeat();
            return 0;
        case WM_LBUTTONUP:
            // Tracking is not ended here but in WM_CAPTURECHANGED, so a release and a capture lost
            // in some other way are cleaned up by the same code.
            if (fScroll.IsTracking())
                Release();
            return 0;
        case WM_CAPTURECHANGED:
            if (fScroll.IsTracking()) {
                StopTimer(CScrollArea::kRepeatTimer);
                fScroll.End();
                Invalidate();
            }
            return 0;
        case WM_MOUSEWHEEL: {
            // The high word is signed: one notch away from the user is 120 and gives 1, moving up
            // three lines; -120 gives -1 and moves down three.
            const int32_t notches = int16_t(HighWord(wParam)) / 120;
            ScrollTo(fScroll.fModel.fPos - notches * 3 * LineStep());
            return 0;
        }
        case WM_KEYDOWN:
            if (IsEnabled())
                fScroll.KeyDown(uint32_t(wParam));
            return 0;
        default:
            return CControl::WindowProc(message, wParam, lParam);
        }
    }

    void Paint(gdi::HDC dc) override
    {
        gdi::TRect inside = Client();
        if (fExStyle & WS_EX_CLIENTEDGE)
            inside = DrawClientEdge(dc, inside);
        FillSysColor(dc, inside, IsEnabled() ? gdi::kColorWindow : gdi::kColorBtnFace);
        if (HasScrollBar()) {
            // The bar's rectangle is set at each paint from the current size. The text area is
            // narrowed afterwards, before the clip is made, so text cannot run over the bar.
            fScroll.fRect = {inside.right - kScrollWidth, inside.top, inside.right, inside.bottom};
            fScroll.Paint(dc, IsEnabled());
            inside.right -= kScrollWidth;
        }
        CClipScope clip(dc, inside);
        const int32_t top = inside.top + kMargin - fScroll.fModel.fPos;
        const gdi::TColorRef colour = gdi::GetSysColor(IsEnabled() ? gdi::kColorWindowText : gdi::kColorGrayText);
        for (const TLine& line : fLines) {
            const int32_t y = top + line.fTop;
            // Lines wholly above or below the view are passed over; one that is partly visible is
            // drawn and cut by the clip.
            if (y + line.fHeight <= inside.top || y >= inside.bottom)
                continue;
            for (const TPiece& piece : line.fPieces) {
                HFONT font = FontFor(piece.fStyle);
                // Despite its name this is the top of the piece. It lines up the baselines of
                // mixed sizes: with a line ascent of 20, a font of ascent 12 starts 8 pixels
                // lower.
                const int32_t baseline = y + line.fAscent - GetFontAscent(font);
                gdi::TRect r{inside.left + kMargin + piece.fX, baseline, inside.right + 4096, baseline + line.fHeight};
                DrawTextW(dc, font, piece.fText.c_str(), int32_t(piece.fText.size()), &r,
                          DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP, colour);
            }
        }
    }

private:
    struct TPiece
    {
        int32_t fX;
        TStyle fStyle;
        std::u16string fText;
    };
    struct TLine
    {
        int32_t fTop{0};
        int32_t fHeight{0};
        int32_t fAscent{0};
        std::vector<TPiece> fPieces;
    };

    bool HasScrollBar() const { return (fStyle & WS_VSCROLL) != 0; }

    // Plain style uses the control's font directly; any other is made once from that font's
    // description and kept in fFonts. If creation fails the control's font is returned but not
    // stored, since the map's fonts get deleted.
    HFONT FontFor(const TStyle& style)
    {
        if (style == TStyle{})
            return Font();
        auto found = fFonts.find(style);
        if (found != fFonts.end())
            return found->second;
        LOGFONTW d{};
        GetFontDescription(Font(), &d);
        // Half points to pixels at 96 to the inch: 24 half points are 12 points, and 24 * 96 / 144
        // = 16. The negative sign asks for character height rather than cell height.
        if (style.fHalfPoints > 0)
            d.lfHeight = -std::max(1, style.fHalfPoints * 96 / 144);
        d.lfWeight = style.fBold ? 700 : 400;
        d.lfItalic = style.fItalic ? 1 : 0;
        d.lfUnderline = style.fUnderline ? 1 : 0;
        HFONT font = CreateFontIndirectW(&d);
        if (!font)
            font = Font();
        else
            fFonts.emplace(style, font);
        return font;
    }

    int32_t LineStep() { return std::max(1, GetFontLineHeight(Font())); }

    void SetRuns(std::vector<TRun> runs)
    {
        fRuns = std::move(runs);
        // fText holds the same characters as the runs, joined without their styles.
        fText.clear();
        for (const TRun& run : fRuns)
            fText += run.fText;
        fScroll.fModel.fPos = 0;
        Relayout();
    }

    // Lines broken at spaces (or inside a word longer than the line) to fit the width.
    void Relayout()
    {
        fLines.clear();
        int32_t width = Width() - 2 * kMargin - (HasScrollBar() ? kScrollWidth : 0);
        if (fExStyle & WS_EX_CLIENTEDGE)
            width -= 4;
        // Keeps the width positive in a control narrower than its margins and scroll bar.
        width = std::max(width, 1);
        TLine line;
        int32_t x = 0;
        int32_t top = 0;
        auto finish = [&] {
            // A line without pieces, from two breaks in a row, still takes up the height of the
            // control's font.
            if (line.fHeight == 0) {
                line.fHeight = GetFontLineHeight(Font());
                line.fAscent = GetFontAscent(Font());
            }
            line.fTop = top;
            top += line.fHeight;
            fLines.push_back(std::move(line));
            line = TLine{};
            x = 0;
        };
        auto place = [&](const TStyle& style, std::u16string_view word) {
            HFONT font = FontFor(style);
            TTextSize size;
            GetTextExtentPoint32W(font, word.data(), int32_t(word.size()), &size);
            // The test on x keeps a word at the start of a line where it is, however wide, so no
            // empty line comes before it. A space never wraps; it hangs past the edge and the next
            // word moves down.
            if (x > 0 && x + size.cx > width && word != u" ")
                finish();
            // A word joins the previous piece only if the style matches and that piece ends
            // exactly at x. After a tab there is a gap, so a new piece begins.
            if (!line.fPieces.empty() && line.fPieces.back().fStyle == style &&
                line.fPieces.back().fX + Measure(font, line.fPieces.back().fText) == x)
                line.fPieces.back().fText += word;
            else
                line.fPieces.push_back({x, style, std::u16string(word)});
            x += size.cx;
            // Height and ascent grow to the largest font on the line, which is why Paint shifts
            // smaller pieces down.
            line.fHeight = std::max(line.fHeight, GetFontLineHeight(font));
            line.fAscent = std::max(line.fAscent, GetFontAscent(font));
        };
        for (const TRun& run : fRuns) {
            const std::u16string& t = run.fText;
            size_t k = 0;
            while (k < t.size()) {
                if (t[k] == u'\n') {
                    finish();
                    ++k;
                    continue;
                }
                if (t[k] == u'\t') {
                    const int32_t stop = 48;
                    // Goes to the next multiple of 48, always moving forward: 50 becomes 96, and
                    // 48 becomes 96 too.
                    x = (x / stop + 1) * stop;
                    ++k;
                    continue;
                }
                size_t end = k;
                if (t[k] == u' ') {
                    end = k + 1;
                } else {
                    while (end < t.size() && t[end] != u' ' && t[end] != u'\n' && t[end] != u'\t')
                        ++end;
                }
                place(run.fStyle, std::u16string_view(t).substr(k, end - k));
                k = end;
            }
        }
        // Text that ends in a break has already had its last line finished, so no empty line is
        // added after it.
        if (!line.fPieces.empty())
            finish();
        fContentHeight = top + 2 * kMargin;
        UpdateScrollModel();
        Invalidate();
    }

    int32_t Measure(HFONT font, const std::u16string& text)
    {
        TTextSize size;
        GetTextExtentPoint32W(font, text.c_str(), int32_t(text.size()), &size);
        return size.cx;
    }

    int32_t VisibleHeight() const { return std::max(0, Height() - ((fExStyle & WS_EX_CLIENTEDGE) ? 4 : 0)); }

    void UpdateScrollModel()
    {
        TScrollModel& m = fScroll.fModel;
        m.fMin = 0;
        // The maximum is the last pixel row, counted from 0: content 164 pixels high gives 163.
        // Range and page must be set before the clamp, which brings a position left over from a
        // taller layout back into range.
        m.fMax = std::max(0, fContentHeight - 1);
        m.fPage = uint32_t(VisibleHeight());
        ClampScrollModel(m);
        fScroll.fDisabledArrows = CanScroll(m) ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
    }

    // The one place where user scrolling changes the position. Callers may pass any value, as it
    // is clamped in 64 bits; without a scroll bar, or when nothing changes, there is no redraw.
    void ScrollTo(int64_t pos)
    {
        TScrollModel& m = fScroll.fModel;
        const int32_t next = int32_t(std::clamp<int64_t>(pos, m.fMin, MaxScrollPos(m)));
        if (!HasScrollBar() || next == m.fPos)
            return;
        m.fPos = next;
        Invalidate();
    }

    // Receives the scroll area's codes through the callback set up in the constructor and turns
    // them into pixel positions. It need not check the ends: SB_BOTTOM passes fMax, and ScrollTo
    // lowers it to the last valid position.
    void Scrolled(uint32_t code, int32_t pos)
    {
        const TScrollModel& m = fScroll.fModel;
        switch (code) {
        case SB_LINEUP:
            ScrollTo(int64_t(m.fPos) - LineStep());
            break;
        case SB_LINEDOWN:
            ScrollTo(int64_t(m.fPos) + LineStep());
            break;
        case SB_PAGEUP:
            ScrollTo(int64_t(m.fPos) - std::max<int64_t>(1, m.fPage - LineStep()));
            break;
        case SB_PAGEDOWN:
            ScrollTo(int64_t(m.fPos) + std::max<int64_t>(1, m.fPage - LineStep()));
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            ScrollTo(pos);
            break;
        case SB_TOP:
            ScrollTo(m.fMin);
            break;
        case SB_BOTTOM:
            ScrollTo(m.fMax);
            break;
        default:
            break;
        }
    }

    std::vector<TRun> fRuns;
    std::vector<TLine> fLines;
    // Owns its fonts: they are deleted on WM_SETFONT and in the destructor.
    std::map<TStyle, HFONT> fFonts;
    int32_t fContentHeight{0};
    CScrollArea fScroll;
    TRepeat fRepeat;
};

} // namespace

CControl* MakeRichText(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
{
    return new CRichText(style, exStyle, frame, parent, std::move(text));
}

} // namespace NSControls
