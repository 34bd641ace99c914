/*
 * Measures, wraps, shortens and draws text with FreeType, using font files that fontconfig picks.
 * A font record is reduced to a substitute family, then to a file, then to a face opened at one
 * pixel size, and glyphs are rendered into that face when a character is first asked for. One
 * process-wide cache holds all of this, so measuring and drawing work from the same advances.
 * Widths are summed in 26.6 fixed point and rounded to pixels only when a sum is compared or
 * returned. When no font can be opened, text measures zero and nothing is drawn.
 */
#include "platform/brokka/BrokkaImpl.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace NSBrokka {

namespace {

// A glyph that failed to load keeps these zeros, so it takes no room and draws nothing.
struct TGlyph
{
    int32_t advance{0}; // 26.6
    int32_t left{0};
    // Counted upwards from the baseline to the bitmap's first row, so Draw subtracts it, while
    // left is added to the pen.
    int32_t top{0};
    int32_t width{0};
    int32_t rows{0};
    // width * rows bytes without padding between rows; Draw finds a pixel at row * width + column.
    std::vector<uint8_t> coverage;
};

struct TFace
{
    // Opened by Lookup and closed by ~CFontCache; destroying a TFace does not release it.
    FT_Face face{nullptr};
    TFontMetrics metrics;
    std::unordered_map<char32_t, TGlyph> glyphs;
};

// Families stand in for the faces the program names: monospaced ones map to
// DejaVu Sans Mono; the dialog and control faces, narrower than DejaVu Sans
// (the dialogs' units were laid out for their widths), to DejaVu Sans
// Condensed; every other face to DejaVu Sans.
std::string FamilyFor(const char16_t* face)
{
    std::string name;
    // Stops at the terminator or after 256 units, so a name that fills its array is still bounded.
    // Units outside ASCII become '?', which no listed name contains.
    for (size_t i = 0; i < 256 && face[i]; ++i)
        name += face[i] < 128 ? char(std::tolower(int(face[i]))) : '?';
    static const char* const kMono[] = {"courier new", "courier", "consolas", "lucida console", "fixedsys", "terminal"};
    for (const char* m : kMono)
        if (name == m)
            return "DejaVu Sans Mono";
    static const char* const kDialog[] = {"segoe ui", "ms shell dlg 2", "ms shell dlg", "tahoma", "ms sans serif"};
    for (const char* d : kDialog)
        if (name == d)
            return "DejaVu Sans Condensed";
    return "DejaVu Sans";
}

class CFontCache
{
public:
    static CFontCache& Get()
    {
        static CFontCache cache;
        return cache;
    }

    // Answers from fFiles when the same family and style were asked before; otherwise asks
    // fontconfig. Returns an empty string when nothing usable is found.
    std::string FileFor(const std::string& family, bool bold, bool italic)
    {
        auto key = std::make_tuple(family, bold, italic);
        auto it = fFiles.find(key);
        if (it != fFiles.end())
            return it->second;
        std::string file;
        if (fFontconfigReady || FcInit()) {
            fFontconfigReady = true;
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
            FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
            // Both substitutions have to come before FcFontMatch, which expects a pattern already
            // completed by the configuration and the defaults.
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            FcPattern* match = FcFontMatch(nullptr, pattern, &result);
            FcChar8* path = nullptr;
            // The path belongs to match, so it is copied into file before match is destroyed.
            if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            if (match)
                FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
        // A failed search is stored as an empty string too, so it is not repeated for the same
        // family and style.
        fFiles.emplace(key, file);
        return file;
    }

    // The face for a font record at its pixel size; null when no font is found. Text is measured
    // and drawn run after run in one font: the last record's face is answered without a lookup.
    TFace* FaceFor(const TFontRecord& font)
    {
        // NaN and infinities become 0, which the clamp below raises to 1; sizes end up as whole
        // pixels from 1 to 512.
        const float size = std::isfinite(font.size) ? font.size : 0.0f;
        const uint32_t pixels = uint32_t(std::clamp(std::lround(size), 1L, 512L));
        size_t length = 0;
        while (length < std::size(font.face) && font.face[length])
            ++length;
        const std::u16string_view name(font.face, length);
        const bool bold = font.bold != 0, italic = font.italic != 0;
        // Compares the name as given, before FamilyFor lowercases it. A name that differs only in
        // case misses here but still reaches the same face through Lookup.
        if (fLast.face && fLast.pixels == pixels && fLast.bold == bold && fLast.italic == italic && fLast.name == name)
            return fLast.face;
        TFace* face = Lookup(FamilyFor(font.face), bold, italic, pixels);
        if (face)
            fLast = {std::u16string(name), pixels, bold, italic, face};
        return face;
    }

    TFace* Lookup(const std::string& family, bool bold, bool italic, uint32_t pixels)
    {
        const std::string file = FileFor(family, bold, italic);
        if (file.empty())
            return nullptr;
        // Keyed by file rather than family, so styles that resolve to one file share a face and
        // its glyphs at each size.
        auto key = std::make_pair(file, pixels);
        auto it = fFaces.find(key);
        if (it != fFaces.end())
            return it->second.get();
        auto face = std::make_unique<TFace>();
        if (!fLibrary && FT_Init_FreeType(&fLibrary) != 0)
            return nullptr;
        // A face that fails to open is not stored, so the next request tries again.
        if (FT_New_Face(fLibrary, file.c_str(), 0, &face->face) != 0)
            return nullptr;
        FT_Set_Pixel_Sizes(face->face, 0, pixels);
        const FT_Size_Metrics& m = face->face->size->metrics;
        // Rounds both extents up to whole pixels; FreeType's descender is negative below the
        // baseline. With ascender 600 and descender -150, ascent is 663 >> 6 = 10, descent is 213
        // >> 6 = 3 and lineHeight is 13.
        face->metrics.ascent = int32_t((m.ascender + 63) >> 6);
        face->metrics.descent = int32_t((-m.descender + 63) >> 6);
        face->metrics.lineHeight = face->metrics.ascent + face->metrics.descent;
        return fFaces.emplace(key, std::move(face)).first->second.get();
    }

    // Renders a character once per face and keeps it. The reference stays valid while other glyphs
    // are added, because unordered_map does not move its elements when it grows.
    const TGlyph& Glyph(TFace& face, char32_t c)
    {
        auto it = face.glyphs.find(c);
        if (it != face.glyphs.end())
            return it->second;
        TGlyph g;
        const FT_UInt index = FT_Get_Char_Index(face.face, FT_ULong(c));
        if (FT_Load_Glyph(face.face, index, FT_LOAD_DEFAULT) == 0 &&
            FT_Render_Glyph(face.face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_GlyphSlot slot = face.face->glyph;
            g.advance = int32_t(slot->advance.x);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = int32_t(slot->bitmap.width);
            g.rows = int32_t(slot->bitmap.rows);
            g.coverage.resize(size_t(g.width) * size_t(g.rows));
            // Copied row by row because the bitmap's pitch may be larger than its width; the
            // stored rows are packed.
            for (int32_t y = 0; y < g.rows; ++y)
                std::copy_n(slot->bitmap.buffer + int64_t(y) * slot->bitmap.pitch, g.width,
                            g.coverage.begin() + int64_t(y) * g.width);
        }
        return face.glyphs.emplace(c, std::move(g)).first->second;
    }

    ~CFontCache()
    {
        // Faces are closed before the library that created them, and fontconfig is shut down only
        // if FcInit succeeded.
        for (auto& [key, face] : fFaces)
            FT_Done_Face(face->face);
        fFaces.clear();
        if (fLibrary)
            FT_Done_FreeType(fLibrary);
        if (fFontconfigReady)
            FcFini();
    }

private:
    FT_Library fLibrary{nullptr};
    bool fFontconfigReady{false};
    std::map<std::tuple<std::string, bool, bool>, std::string> fFiles;
    // The unique_ptr keeps each TFace at a fixed address while the map grows. Callers and fLast
    // hold plain pointers to them, so entries must not be erased while the cache is in use.
    std::map<std::pair<std::string, uint32_t>, std::unique_ptr<TFace>> fFaces;
    struct TLastFace
    {
        std::u16string name;
        uint32_t pixels{0};
        bool bold{false};
        bool italic{false};
        TFace* face{nullptr};
    } fLast;
};

// Advances of each character in 26.6 units.
std::vector<int32_t> Advances(TFace* face, std::u32string_view text)
{
    // Without a face the zeros stay, so the result has one entry per character either way and
    // callers can index it freely.
    std::vector<int32_t> advances(text.size(), 0);
    if (face)
        for (size_t i = 0; i < text.size(); ++i)
            advances[i] = CFontCache::Get().Glyph(*face, text[i]).advance;
    return advances;
}

// Rounds to the nearest pixel, halves upwards: 95 units give 127 >> 6 = 1, 96 give 128 >> 6 = 2.
int32_t ToPixels(int64_t units) { return int32_t((units + 32) >> 6); }

bool IsBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x2029; }

} // namespace

namespace NSText {

// Turns zero-terminated UTF-16 into code points; null gives an empty string.
std::u32string Decode(const char16_t* text)
{
    std::u32string out;
    if (!text)
        return out;
    out.reserve(std::char_traits<char16_t>::length(text));
    for (size_t i = 0; text[i]; ++i) {
        char32_t c = text[i];
        // Looking at text[i + 1] stays within the string, since at the last unit it reads the
        // terminator, which is no low surrogate. A surrogate without its partner becomes U+FFFD
        // below.
        if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        out += c;
    }
    return out;
}

TFontMetrics Metrics(const TFontRecord& font)
{
    TFace* face = CFontCache::Get().FaceFor(font);
    return face ? face->metrics : TFontMetrics{};
}

// Sums the exact advances and rounds once; rounding each character would let the error grow with
// the length.
int32_t Width(const TFontRecord& font, std::u32string_view text)
{
    TFace* face = CFontCache::Get().FaceFor(font);
    int64_t sum = 0;
    for (int32_t a : Advances(face, text))
        sum += a;
    return ToPixels(sum);
}

void Draw(const gdi::TPixelTarget& dst, const gdi::TRegion& clip, const TFontRecord& font, std::u32string_view text,
          double x, int32_t baseline, gdi::TRGBA colour)
{
    TFace* face = CFontCache::Get().FaceFor(font);
    if (!face || !dst.bits || clip.rects.empty() || colour.a == 0 || !std::isfinite(x))
        return;
    gdi::TRect box;
    gdi::GetRgnBox(const_cast<gdi::TRegion*>(&clip), &box);
    // The pen keeps its fraction in 26.6 units and is rounded afresh for each glyph, so rounding
    // does not build up along the line. The clamp keeps the conversion to an integer in range.
    int64_t pen = int64_t(std::llround(std::clamp(x, -1e9, 1e9) * 64));
    const int64_t start = pen;
    for (char32_t c : text) {
        const TGlyph& g = CFontCache::Get().Glyph(*face, c);
        const int64_t gx = ((pen + 32) >> 6) + g.left, gy = int64_t(baseline) - g.top;
        pen += g.advance;
        // The pen has already moved on, so a glyph outside the clip still takes its place in the
        // line. Glyphs that pass overlap the box, which keeps the casts to int32_t below in range.
        if (gx >= box.right || gx + g.width <= box.left || gy >= box.bottom || gy + g.rows <= box.top)
            continue;
        const gdi::TRect glyphRect{int32_t(gx), int32_t(gy), int32_t(gx + g.width), int32_t(gy + g.rows)};
        for (const gdi::TRect& cr : clip.rects) {
            const gdi::TRect r = gdi::IntersectRects(glyphRect, cr);
            // Whole rows are blended at once at 32 bits. The width test comes first because an
            // empty intersection has no coverage byte to point at.
            if (dst.bitsPerPixel == 32 && r.right > r.left) {
                for (int32_t y = r.top; y < r.bottom; ++y)
                    gdi::BlendCoverageRow32(dst, r.left, y,
                                            &g.coverage[size_t(y - gy) * size_t(g.width) + size_t(r.left - gx)],
                                            r.right - r.left, colour);
                continue;
            }
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t px = r.left; px < r.right; ++px) {
                    const uint8_t cover = g.coverage[size_t(y - gy) * size_t(g.width) + size_t(px - gx)];
                    if (cover)
                        gdi::BlendPixel(dst, px, y, colour, cover);
                }
        }
    }
    if (font.underline) {
        // The underline runs from the first pen position to the last, one pixel high, in the row
        // after the baseline. Halving the int32_t range bounds positions far off the surface.
        const int32_t left = int32_t(std::clamp<int64_t>((start + 32) >> 6, INT32_MIN / 2, INT32_MAX / 2));
        const int32_t right = int32_t(std::clamp<int64_t>((pen + 32) >> 6, INT32_MIN / 2, INT32_MAX / 2));
        gdi::FillPixels(dst, {left, baseline + 1, right, baseline + 2}, &clip, colour);
    }
}

// Breaks text at explicit breaks and then at spaces, and returns the lines without the break
// characters or the spaces where a line was cut. Empty text gives one empty line.
std::vector<std::u32string> Wrap(const TFontRecord& font, std::u32string_view text, double width)
{
    TFace* face = CFontCache::Get().FaceFor(font);
    const std::vector<int32_t> advances = Advances(face, text);
    const int64_t limit = std::isfinite(width) ? int64_t(std::clamp(width, 0.0, 1e9) * 64) : int64_t(1e9) * 64;
    std::vector<std::u32string> lines;
    size_t i = 0;
    while (i <= text.size()) {
        // One paragraph: up to the next explicit break.
        size_t end = i;
        while (end < text.size() && !IsBreak(text[end]))
            ++end;
        size_t lineStart = i;
        while (true) {
            // Greedy: take words while the line still fits.
            size_t cut = lineStart, pos = lineStart;
            int64_t w = 0;
            while (pos < end) {
                size_t wordEnd = pos;
                while (wordEnd < end && text[wordEnd] != U' ')
                    ++wordEnd;
                int64_t wordWidth = 0;
                for (size_t k = pos; k < wordEnd; ++k)
                    wordWidth += advances[k];
                // The first word of a line is taken even when it is too wide, so each pass makes
                // progress and a long word overflows instead of being split. With 10-pixel
                // characters and width 50, "aa bb cc" gives "aa bb" (exactly 50) and "cc".
                if (cut > lineStart && w + wordWidth > limit)
                    break;
                w += wordWidth;
                // cut stays at the end of the word while pos moves over the spaces, so spaces
                // count towards the next word's position but not towards the line's text.
                cut = wordEnd;
                pos = wordEnd;
                while (pos < end && text[pos] == U' ') {
                    w += advances[pos];
                    ++pos;
                }
            }
            lines.emplace_back(text.substr(lineStart, cut - lineStart));
            while (pos < end && text[pos] == U' ')
                ++pos;
            if (pos >= end)
                break;
            lineStart = pos;
        }
        if (end >= text.size())
            break;
        // CR followed by LF counts as one break.
        i = end + ((text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n') ? 2 : 1);
        // A break at the very end adds no empty line: "a\n" is one line, while "a\n\nb" is three.
        if (i == text.size())
            break;
    }
    return lines;
}

// Returns the text unchanged when it fits, an empty string when not even the ellipsis fits, and
// otherwise as many characters as fit beside the ellipsis.
std::u32string Truncate(const TFontRecord& font, std::u32string_view text, double width, bool middle)
{
    TFace* face = CFontCache::Get().FaceFor(font);
    const std::vector<int32_t> advances = Advances(face, text);
    int64_t total = 0;
    for (int32_t a : advances)
        total += a;
    // A negative width stays below zero, so even a zero-width text or ellipsis does not fit it.
    const double limit = std::isfinite(width) ? std::clamp(width, -1.0, 1e9) : 1e9;
    if (ToPixels(total) <= limit)
        return std::u32string(text);
    const char32_t kEllipsis = 0x2026;
    const int64_t ellipsis = face ? CFontCache::Get().Glyph(*face, kEllipsis).advance : 0;
    if (ToPixels(ellipsis) > limit)
        return {};
    // The most characters k (front ceil(k/2) and back floor(k/2) in the
    // middle form) that still fit with the ellipsis.
    size_t best = 0;
    int64_t used = ellipsis;
    size_t front = 0, back = 0;
    // Odd k adds the next character from the front, even k the next from the back. With 10-pixel
    // characters and ellipsis and width 55, k = 4 uses 50 and k = 5 would use 60, so "abcdefghij"
    // keeps "ab" and "ij", or "abcd" in the plain form.
    for (size_t k = 1; k <= text.size(); ++k) {
        if (middle) {
            if (k % 2 == 1)
                used += advances[front++];
            else
                used += advances[text.size() - 1 - back++];
        } else {
            used += advances[k - 1];
        }
        if (ToPixels(used) > limit)
            break;
        best = k;
    }
    if (!middle)
        return std::u32string(text.substr(0, best)) + kEllipsis;
    // Derived from best, since front and back already count the character that did not fit.
    const size_t f = (best + 1) / 2, b = best / 2;
    return std::u32string(text.substr(0, f)) + kEllipsis + std::u32string(text.substr(text.size() - b));
}

// Points into a static table, so the same id gives the same pointer and callers must not free it.
// Ids outside the range give null.
const TFontRecord* SystemFont(uint32_t id)
{
    static const auto kFonts = [] {
        struct TRow
        {
            const char16_t* face;
            float size;
            uint32_t bold;
        };
        // Dialog font 9 pt at 96 dpi is 12 pixels.
        const TRow rows[7] = {{u"Segoe UI", 12, 0},    {u"Segoe UI", 12, 1}, {u"Segoe UI", 12, 0}, {u"Segoe UI", 12, 1},
                              {u"Small Fonts", 11, 0}, {u"Segoe UI", 12, 0}, {u"Segoe UI", 12, 0}};
        std::array<TFontRecord, 7> fonts{};
        for (size_t i = 0; i < 7; ++i) {
            std::u16string_view face = rows[i].face;
            // The view has no terminator, so the name's end comes from the zeros that fonts{} left
            // behind it.
            std::copy(face.begin(), face.end(), fonts[i].face);
            fonts[i].size = rows[i].size;
            fonts[i].bold = rows[i].bold;
        }
        return fonts;
    }();
    if (id < kFirstSystemFont || id > kLastSystemFont)
        return nullptr;
    return &kFonts[id - kFirstSystemFont];
}

std::string FontFileFor(const TFontRecord& font)
{
    return CFontCache::Get().FileFor(FamilyFor(font.face), font.bold != 0, font.italic != 0);
}

} // namespace NSText

// ---- The measurer ----

uint32_t CTextMeasurer::GetFontMetrics(const TFontRecord* font, float* ascent, float* lineHeight)
{
    if (!font || !ascent || !lineHeight)
        return kBrokkaInvalidArgument;
    const TFontMetrics m = NSText::Metrics(*font);
    *ascent = float(m.ascent);
    *lineHeight = float(m.lineHeight);
    return kBrokkaOK;
}

// Treats the text as a single line: breaks are measured like other characters and the height is
// one lineHeight, even for null or empty text.
uint32_t CTextMeasurer::MeasureText(const char16_t* text, const TFontRecord* font, TSize* size)
{
    if (!font || !size)
        return kBrokkaInvalidArgument;
    *size = {float(NSText::Width(*font, NSText::Decode(text))), float(NSText::Metrics(*font).lineHeight)};
    return kBrokkaOK;
}

uint32_t CTextMeasurer::MeasureTextInWidth(const char16_t* text, const TFontRecord* font, uint32_t, float width,
                                           float* height)
{
    if (!font || !height)
        return kBrokkaInvalidArgument;
    // Empty text is given height 0 here because Wrap would count it as one line.
    const std::u32string decoded = NSText::Decode(text);
    *height = decoded.empty()
                  ? 0.0f
                  : float(NSText::Wrap(*font, decoded, width).size() * size_t(NSText::Metrics(*font).lineHeight));
    return kBrokkaOK;
}

// Shared by all callers and owned by this function, so it must not be deleted.
CTextMeasurer* GetLibraryMeasurer()
{
    static CTextMeasurer measurer;
    return &measurer;
}

} // namespace NSBrokka
