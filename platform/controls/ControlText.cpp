/*
 * Turns classic font descriptions into font objects, and measures, wraps, shortens and draws text
 * through the Brokka pixel library. The library is opened once, on first use; Width and Metrics
 * answer from it, or from fixed fallback sizes when it or the font is missing. DrawTextW builds on
 * both: it strips mnemonic marks, splits the text into lines, applies the ellipses, then either
 * reports the size or hands each line to DrawLine. Widths are rounded to whole pixels in one
 * place, so wrapping, alignment and character positions agree with each other.
 */
#include "platform/controls/ControlText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/brokka/Brokka.h"

namespace NSControls {

// Keeps the description as given, for GetFontDescription, beside the record made from it, which is
// what the library calls take.
struct TFontObject
{
    LOGFONTW fDescription{};
    NSBrokka::TFontRecord fRecord{};
};

namespace {

// Without the pixel library every character is this wide and no glyph is drawn.
constexpr int32_t kFallbackAdvance = 7;
constexpr int32_t kFallbackLineHeight = 13;

struct CTextLibrary
{
    std::unique_ptr<NSBrokka::IBrokka> fBrokka;
    NSBrokka::ITextMeasurer* fMeasurer{nullptr};
};

CTextLibrary& Library()
{
    // A function-local static is initialised once, even when several threads arrive together. A
    // failure is kept too: the empty library stays for the life of the process and opening it is
    // not tried again.
    static CTextLibrary library = [] {
        CTextLibrary l;
        uint32_t code = 0;
        l.fBrokka.reset(Brokka_Create("IBrokka", &code));
        if (!l.fBrokka || code != NSBrokka::kBrokkaOK ||
            l.fBrokka->GetTextMeasurer(&l.fMeasurer) != NSBrokka::kBrokkaOK)
            return CTextLibrary{};
        return l;
    }();
    return library;
}

// A count of 0 or more is taken as it is, without looking for a NUL; a negative count means up to
// the terminator. Null text has length 0 whatever the count.
size_t Length(const char16_t* text, int32_t count)
{
    if (!text)
        return 0;
    if (count >= 0)
        return size_t(count);
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

int32_t Width(HFONT font, const std::u16string& text)
{
    if (text.empty())
        return 0;
    CTextLibrary& l = Library();
    NSBrokka::TSize size;
    // Adding a half before the cut rounds to the nearest pixel: 12.4 gives 12 and 12.5 gives 13.
    if (font && l.fMeasurer && l.fMeasurer->MeasureText(text.c_str(), &font->fRecord, &size) == NSBrokka::kBrokkaOK)
        return int32_t(size.width + 0.5f);
    return int32_t(text.size()) * kFallbackAdvance;
}

struct TMetrics
{
    int32_t ascent{10};
    int32_t lineHeight{kFallbackLineHeight};
};

TMetrics Metrics(HFONT font)
{
    CTextLibrary& l = Library();
    float ascent = 0;
    float line = 0;
    if (font && l.fMeasurer && l.fMeasurer->GetFontMetrics(&font->fRecord, &ascent, &line) == NSBrokka::kBrokkaOK)
        return {int32_t(ascent + 0.5f), std::max(1, int32_t(line + 0.5f))};
    return {};
}

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029; }

// Removes the mnemonic marks: "&&" stays one '&', a single '&' goes.
std::u16string StripPrefixes(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    // "a&&b&c" becomes "a&bc"; a single '&' at the very end is dropped as well.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                ++i;
            else
                continue;
        }
        out += text[i];
    }
    return out;
}

// The text cut with "..." at its end to fit width.
std::u16string EndEllipsis(HFONT font, const std::u16string& text, int32_t width)
{
    if (Width(font, text) <= width)
        return text;
    std::u16string cut = text;
    // Drops one UTF-16 unit at a time and measures again with the dots. When not even the dots fit
    // they are returned anyway, so the answer can be wider than width.
    while (!cut.empty()) {
        cut.pop_back();
        if (Width(font, cut + u"...") <= width)
            return cut + u"...";
    }
    return u"...";
}

// The text with its middle replaced by "..." so that the part after the last
// path separator stays whole when it can.
std::u16string PathEllipsis(HFONT font, const std::u16string& text, int32_t width)
{
    if (Width(font, text) <= width)
        return text;
    const size_t slash = text.find_last_of(u"\\/");
    if (slash == std::u16string::npos || slash == 0)
        return EndEllipsis(font, text, width);
    // The tail keeps its separator: for "C:\dir\file.txt" it is "\file.txt", the head is "C:\dir",
    // and the first candidate is "C:\di...\file.txt".
    const std::u16string tail = text.substr(slash);
    std::u16string head = text.substr(0, slash);
    while (!head.empty()) {
        head.pop_back();
        const std::u16string candidate = head + u"..." + tail;
        if (Width(font, candidate) <= width)
            return candidate;
    }
    return EndEllipsis(font, u"..." + tail, width);
}

// Lines of the text: explicit breaks always; with word breaking also where a
// line grows wider than width (a word too long for a line is cut by
// characters only with breakWords).
std::vector<std::u16string> SplitLines(HFONT font, const std::u16string& text, bool wordBreak, int32_t width,
                                       bool breakWords)
{
    std::vector<std::u16string> paragraphs;
    std::u16string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsBreak(c)) {
            paragraphs.push_back(current);
            current.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    // The last paragraph is added even when it is empty, so empty text gives one line and "a\r\n"
    // gives two.
    paragraphs.push_back(current);
    if (!wordBreak)
        return paragraphs;
    std::vector<std::u16string> lines;
    for (const std::u16string& p : paragraphs) {
        if (p.empty() || Width(font, p) <= width) {
            lines.push_back(p);
            continue;
        }
        std::u16string line;
        size_t i = 0;
        while (i < p.size()) {
            // The next word with the spaces before it.
            size_t j = i;
            while (j < p.size() && p[j] == u' ')
                ++j;
            while (j < p.size() && p[j] != u' ')
                ++j;
            const std::u16string word = p.substr(i, j - i);
            // An empty line takes the word whatever its width; without that an overlong word would
            // never be consumed and the loop would not end.
            if (Width(font, line + word) <= width || line.empty()) {
                if (line.empty() && Width(font, word) > width && breakWords) {
                    // Cut the word by characters.
                    std::u16string piece;
                    for (char16_t c : word) {
                        // The piece must hold something before it is pushed, so even a character
                        // wider than the line gets placed.
                        if (!piece.empty() && Width(font, piece + c) > width) {
                            lines.push_back(piece);
                            piece.clear();
                        }
                        if (!(piece.empty() && c == u' ' && !lines.empty()))
                            piece += c;
                    }
                    line = piece;
                } else {
                    line += word;
                }
                i = j;
            } else {
                lines.push_back(line);
                line.clear();
                // The spaces that ended the line do not begin the next one.
                while (i < p.size() && p[i] == u' ')
                    ++i;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

void DrawLine(gdi::HDC dc, HFONT font, const std::u16string& line, int32_t x, int32_t baseline, gdi::TColorRef colour,
              const gdi::TRect* clip)
{
    CTextLibrary& l = Library();
    if (!dc || !font || !l.fBrokka || line.empty())
        return;
    uint32_t code = 0;
    std::unique_ptr<NSBrokka::ICanvas> canvas(l.fBrokka->CreateCanvasOnDeviceContext(&dc, &code));
    if (!canvas || code != NSBrokka::kBrokkaOK)
        return;
    if (clip) {
        const NSBrokka::TRect r = NSBrokka::FloatRect(*clip);
        canvas->ClipToRect(&r);
    }
    const NSBrokka::TTextItem item{float(x), float(baseline), line.c_str()};
    // A TColorRef holds red in its low byte, then green, then blue, so 0x0000FF is pure red. The
    // text is drawn opaque.
    const NSBrokka::TColor c{uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF),
                             255};
    canvas->DrawTextItems(&item, 1, &font->fRecord, &c);
}

} // namespace

HFONT CreateFontIndirectW(const LOGFONTW* d)
{
    if (!d || !d->lfFaceName[0] || d->lfHeight == 0 || d->lfHeight > 1000 || d->lfHeight < -1000)
        return nullptr;
    auto font = std::make_unique<TFontObject>();
    font->fDescription = *d;
    font->fDescription.lfFaceName[31] = 0;
    for (size_t i = 0; i < 32 && d->lfFaceName[i]; ++i)
        font->fRecord.face[i] = d->lfFaceName[i];
    // A cell height holds the character with a little leading above it.
    font->fRecord.size = d->lfHeight < 0 ? float(-d->lfHeight) : float(d->lfHeight) * 0.85f;
    // Weights from 600 up count as bold, since the record has a flag and not a weight: 500 is
    // regular, 700 is bold.
    font->fRecord.bold = d->lfWeight >= 600 ? 1 : 0;
    font->fRecord.italic = d->lfItalic ? 1 : 0;
    font->fRecord.underline = d->lfUnderline ? 1 : 0;
    // Ownership passes to the caller, who gives the font back through DeleteFont.
    return font.release();
}

void DeleteFont(HFONT font) { delete font; }

HFONT GetDefaultControlFont()
{
    // One shared font, made at the first call. It must not go to DeleteFont, because later calls
    // would still hand out the same pointer.
    static const HFONT font = [] {
        LOGFONTW d{};
        d.lfHeight = -11;
        d.lfWeight = 400;
        std::memcpy(d.lfFaceName, u"MS Shell Dlg 2", sizeof(u"MS Shell Dlg 2"));
        return CreateFontIndirectW(&d);
    }();
    return font;
}

bool GetFontDescription(HFONT font, LOGFONTW* description)
{
    if (!font || !description)
        return false;
    *description = font->fDescription;
    return true;
}

bool GetTextExtentPoint32W(HFONT font, const char16_t* text, int32_t count, TTextSize* size)
{
    if (!size || (!text && count > 0))
        return false;
    // Null text with a count of -1 or 0 is measured as empty: width 0, but still the full line
    // height.
    const std::u16string s(text ? text : u"", Length(text, count));
    size->cx = Width(font, s);
    size->cy = Metrics(font).lineHeight;
    return true;
}

int32_t GetFontLineHeight(HFONT font) { return Metrics(font).lineHeight; }

int32_t GetFontAscent(HFONT font) { return Metrics(font).ascent; }

// Measures growing prefixes instead of adding up single characters, so that each position equals
// what Width gives for the text before it. positions needs room for one value more than there are
// characters, and the work grows with the square of the length.
void GetCharacterPositions(HFONT font, const char16_t* text, int32_t count, int32_t* positions)
{
    const size_t n = Length(text, count);
    positions[0] = 0;
    std::u16string prefix;
    for (size_t i = 0; i < n; ++i) {
        prefix += text[i];
        positions[i + 1] = Width(font, prefix);
    }
}

int32_t DrawTextW(gdi::HDC dc, HFONT font, const char16_t* text, int32_t count, gdi::TRect* rect, uint32_t format,
                  gdi::TColorRef colour)
{
    if (!rect)
        return 0;
    if (!font)
        font = GetDefaultControlFont();
    std::u16string s(text ? text : u"", Length(text, count));
    if (!(format & DT_NOPREFIX))
        s = StripPrefixes(s);
    const TMetrics m = Metrics(font);
    const int32_t width = rect->right - rect->left;
    std::vector<std::u16string> lines;
    if (format & DT_SINGLELINE) {
        for (char16_t& c : s)
            if (IsBreak(c))
                c = u' ';
        lines.push_back(s);
    } else {
        lines = SplitLines(font, s, (format & DT_WORDBREAK) != 0, std::max(width, 1), (format & DT_EDITCONTROL) != 0);
    }
    // Shortening comes before measuring, so DT_CALCRECT reports the size of the shortened text.
    // The path form wins when both flags are set.
    for (std::u16string& line : lines) {
        if (format & DT_PATH_ELLIPSIS)
            line = PathEllipsis(font, line, width);
        else if (format & DT_END_ELLIPSIS)
            line = EndEllipsis(font, line, width);
    }
    int32_t widest = 0;
    for (const std::u16string& line : lines)
        widest = std::max(widest, Width(font, line));
    const int32_t height = m.lineHeight * int32_t(lines.size());
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int32_t top = rect->top;
    // Vertical alignment applies to single lines only. With a rect 21 high and a line height of
    // 13, DT_VCENTER puts the top 4 pixels down.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - m.lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - m.lineHeight;
    }
    const gdi::TRect* clip = (format & DT_NOCLIP) ? nullptr : rect;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int32_t w = Width(font, lines[i]);
        int32_t x = rect->left;
        // A line wider than the rect gets a negative offset and overhangs both sides: width 50 and
        // w 60 start it 5 pixels left of the rect.
        if (format & DT_CENTER)
            x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        DrawLine(dc, font, lines[i], x, top + int32_t(i) * m.lineHeight + m.ascent, colour, clip);
    }
    return height;
}

} // namespace NSControls
