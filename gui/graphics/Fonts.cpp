/*
 * Describes fonts, measures text with them and draws text on a drawing context. A font spec either
 * refers to one of the pixel library's system fonts by pointer or carries its own font record.
 * Measuring and drawing hand the library that pointer or record directly, while the getters for
 * face, size and style first work out an equivalent record for a system font and cache it. Both
 * measurers share the same helpers and differ only in whether the library or a canvas supplies the
 * measuring object. Failures reported by the library become exceptions throughout.
 */
#include "gui/graphics/Fonts.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/PixelLibrary.h"

#include "base/FailureCodes.h"
#include "base/NumericHelpers.h"
#include "base/TextFormatting.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace NSTrasko {

using namespace NSBrokka;

namespace {

constexpr uint32_t kFirstKind = kSystemFontKind;
constexpr uint32_t kLastKind = kUnscaledFontKind;
constexpr float kSmallFontsSize = 8.0f;

[[noreturn]] void ThrowInvalidArgument(const char* message)
{
    NSCorvel::ThrowWithObjectType(std::invalid_argument(message));
}

void CopyFace(TFontRecord& record, std::u16string_view face)
{
    // Keeps at most 255 characters so that the terminator fits in the 256-character array; a face
    // of 300 loses its last 45.
    const size_t count = std::min<size_t>(face.size(), 255);
    std::copy_n(face.begin(), count, record.face);
    record.face[count] = 0;
}

std::u16string FaceOf(const TFontRecord& record)
{
    // Stops at the first zero because a short face copied over a longer one leaves old characters
    // after the terminator.
    const char16_t* end = std::find(record.face, record.face + 256, u'\0');
    return std::u16string(record.face, end);
}

// Modes 0, 1 and 2 pass through; a larger value such as 3 falls back to 0.
uint32_t ModeOrZero(uint32_t mode) { return mode <= 2 ? mode : 0; }

TFontMetrics Metrics(ITextMeasurer* measurer, const CFontSpec& font)
{
    TFontMetrics metrics;
    ThrowIfBrokkaFailure(measurer->GetFontMetrics(font.GetLibraryFont(), &metrics.ascent, &metrics.lineHeight));
    return metrics;
}

CPointBase Measure(ITextMeasurer* measurer, const std::u16string& text, const CFontSpec& font)
{
    // The size travels back as a point, with the width in x and the height in y.
    TSize size{0, 0};
    ThrowIfBrokkaFailure(measurer->MeasureText(text.c_str(), font.GetLibraryFont(), &size));
    return CPointBase(size.width, size.height);
}

float MeasureInWidth(ITextMeasurer* measurer, const std::u16string& text, const CFontSpec& font, uint32_t alignment,
                     float width)
{
    float height = 0;
    ThrowIfBrokkaFailure(measurer->MeasureTextInWidth(text.c_str(), font.GetLibraryFont(), alignment, width, &height));
    return height;
}

} // namespace

CFontSpec::CFontSpec(uint32_t systemFontKind) : fKind(kSystemFontSpec), fVersionFlag(IsWindowsVistaOrLater())
{
    if (systemFontKind < kFirstKind || systemFontKind > kLastKind)
        ThrowInvalidArgument("invalid system font kind");
    // Kinds map in order onto the library's font IDs, the first kind to kFirstSystemFont. The
    // range check above keeps this unsigned subtraction from wrapping.
    const uint32_t id = kFirstSystemFont + (systemFontKind - kFirstKind);
    ThrowIfBrokkaFailure(GetBrokka().GetSystemFont(id, &fSystemFont));
}

CFontSpec::CFontSpec(const std::u16string& face, float size) : CFontSpec(face, size, false, false, false, 0) {}

CFontSpec::CFontSpec(const std::u16string& face, float size, bool bold, bool italic, bool underline, uint32_t mode)
{
    CopyFace(fRecord, face);
    fRecord.size = size;
    fRecord.bold = bold ? 1 : 0;
    fRecord.italic = italic ? 1 : 0;
    fRecord.underline = underline ? 1 : 0;
    fRecord.mode = ModeOrZero(mode);
}

CFontSpec& CFontSpec::operator=(const CFontSpec& other)
{
    // The cached record is copied together with its flags, so a copy of a resolved spec need not
    // resolve again. Both specs then refer to the same library font.
    if (this != &other) {
        fKind = other.fKind;
        fSystemFont = other.fSystemFont;
        fVersionFlag = other.fVersionFlag;
        fRecord = other.fRecord;
        fResolved = other.fResolved;
    }
    return *this;
}

// A system font is passed as the library's own pointer, which also serves as its identity in
// Resolve and IsEqual. Otherwise the result points into this object and is good only while the
// spec lives.
const TFontRecord* CFontSpec::GetLibraryFont() const { return fKind == kSystemFontSpec ? fSystemFont : &fRecord; }

// Fills fRecord for a system font from the table row for the Windows version, so that the getters
// can read it like an ordinary record. It is const because it only updates a cache; specs with
// their own record return at once.
void CFontSpec::Resolve() const
{
    if (fKind != kSystemFontSpec)
        return;
    const bool vista = IsWindowsVistaOrLater();
    // The two Windows generations use different table rows, so a changed version flag makes the
    // cached record stale.
    if (fResolved && fVersionFlag != uint32_t(vista))
        fResolved = false;
    if (fResolved)
        return;
    uint32_t id = 0;
    // The spec keeps only the pointer, so the ID is recovered by asking the library for each
    // system font until the addresses match. The loop ends at the first match, and 0 afterwards
    // means none was found.
    for (uint32_t candidate = kFirstSystemFont; candidate <= kLastSystemFont && id == 0; ++candidate) {
        const TFontRecord* handle = nullptr;
        ThrowIfBrokkaFailure(GetBrokka().GetSystemFont(candidate, &handle));
        if (handle == fSystemFont)
            id = candidate;
    }
    if (id == 0)
        ThrowInvalidArgument("bad system font font spec pointer");
    fVersionFlag = vista;
    fRecord = TFontRecord{};
    const TSystemFontRow& row = kSystemFontTable[vista ? 1 : 0];
    // Points become units of 1/96 inch: 9 points give 12. At 144 dpi the next scaling makes that
    // 18, except for the last system font, which stays at 12.
    const int32_t unscaled = NSCorvel::MulDiv(row.points, 96, 72);
    CopyFace(fRecord, row.face);
    fRecord.size = float(id == kLastSystemFont ? unscaled : ScaleToScreen(unscaled));
    fRecord.bold = (id == kFirstSystemFont + 1 || id == kFirstSystemFont + 3) ? 1 : 0;
    // This font ignores the table row and takes a fixed face and size, with no DPI scaling.
    if (id == kFirstSystemFont + 4) {
        CopyFace(fRecord, u"Small Fonts");
        fRecord.size = kSmallFontsSize;
    }
    fResolved = true;
}

std::u16string CFontSpec::GetFaceName() const
{
    Resolve();
    return FaceOf(fRecord);
}

float CFontSpec::GetSize() const
{
    Resolve();
    return fRecord.size;
}

bool CFontSpec::IsBold() const
{
    Resolve();
    return fRecord.bold == 1;
}

bool CFontSpec::IsItalic() const
{
    Resolve();
    return fRecord.italic == 1;
}

bool CFontSpec::IsUnderlined() const
{
    Resolve();
    return fRecord.underline == 1;
}

// Needs no Resolve, since a system font has mode 0 whatever its record holds.
uint32_t CFontSpec::GetMode() const { return fKind == kSystemFontSpec ? 0 : ModeOrZero(fRecord.mode); }

bool CFontSpec::IsEqual(const CFontSpec& other) const
{
    // Two system fonts are the same only if the library gave the same pointer, so neither has to
    // be resolved.
    if (fKind == kSystemFontSpec && other.fKind == kSystemFontSpec)
        return fSystemFont == other.fSystemFont;
    // With at least one custom record the visible properties decide, so a system font can equal a
    // custom spec. Sizes must match exactly, and face names are compared last, ignoring case.
    return GetSize() == other.GetSize() && IsBold() == other.IsBold() && IsItalic() == other.IsItalic() &&
           IsUnderlined() == other.IsUnderlined() && GetMode() == other.GetMode() &&
           NSTextPackage::CompareTextIgnoringCase(GetFaceName(), other.GetFaceName()) == NSTextPackage::kCompare_Equal;
}

const CFontSpec& GetSystemFontSpec(ESystemFontKind kind)
{
    static std::map<uint32_t, std::unique_ptr<CFontSpec>> specs;
    // Indexing inserts a null entry for a new kind. If construction throws, the entry stays null
    // and the next call tries again; once built, the spec keeps its address, so returned
    // references stay valid as others are added.
    std::unique_ptr<CFontSpec>& spec = specs[kind];
    if (!spec)
        spec = std::make_unique<CFontSpec>(kind);
    return *spec;
}

// ---- Measurers ----

CViewFontAndTextMeasurer::CViewFontAndTextMeasurer() { ThrowIfBrokkaFailure(GetBrokka().GetTextMeasurer(&fMeasurer)); }

TFontMetrics CViewFontAndTextMeasurer::GetFontMetrics(const CFontSpec& font) const { return Metrics(fMeasurer, font); }

CPointBase CViewFontAndTextMeasurer::MeasureText(const std::u16string& text, const CFontSpec& font) const
{
    return Measure(fMeasurer, text, font);
}

float CViewFontAndTextMeasurer::MeasureTextInWidth(const std::u16string& text, const CFontSpec& font,
                                                   uint32_t alignment, float width) const
{
    return MeasureInWidth(fMeasurer, text, font, alignment, width);
}

CCanvasTextMeasurer::CCanvasTextMeasurer(const CDrawContext& context)
{
    // Measures with the object of the canvas that will be drawn on, where the view measurer asks
    // the library itself.
    ThrowIfBrokkaFailure(context.GetCanvas()->GetTextMeasurer(&fMeasurer));
}

TFontMetrics CCanvasTextMeasurer::GetFontMetrics(const CFontSpec& font) const { return Metrics(fMeasurer, font); }

CPointBase CCanvasTextMeasurer::MeasureText(const std::u16string& text, const CFontSpec& font) const
{
    return Measure(fMeasurer, text, font);
}

float CCanvasTextMeasurer::MeasureTextInWidth(const std::u16string& text, const CFontSpec& font, uint32_t alignment,
                                              float width) const
{
    return MeasureInWidth(fMeasurer, text, font, alignment, width);
}

// ---- Text on a drawing context ----

void CDrawContext::DrawTextAt(float x, float y, const std::u16string& text, const CFontSpec& font, const CColor& colour)
{
    if (text.empty())
        return;
    // The item only borrows the characters, so the text has to outlive the draw call.
    const TTextItem item{x, y, text.c_str()};
    const TColor c = ToLibraryColour(colour);
    ThrowIfBrokkaFailure(fCanvas->DrawTextItems(&item, 1, font.GetLibraryFont(), &c));
}

void CDrawContext::DrawTextInRect(const CRect& rect, const std::u16string& text, const CFontSpec& font,
                                  uint32_t alignment, const CColor& colour)
{
    // Written as negated comparisons so that a NaN edge also counts as an empty rectangle.
    if (text.empty() || !(rect.right > rect.left) || !(rect.bottom > rect.top))
        return;
    const TRect r = ToLibraryRect(rect);
    const TColor c = ToLibraryColour(colour);
    ThrowIfBrokkaFailure(fCanvas->DrawTextInRect(&r, text.c_str(), font.GetLibraryFont(), alignment, &c));
}

void CDrawContext::DrawText(const CRect& rect, const std::u16string& text, uint32_t alignment, uint32_t mode,
                            const CFontSpec& font, const CColor& colour)
{
    if (rect.IsEmpty() || text.empty())
        return;
    const CCanvasTextMeasurer measurer(*this);
    const TFontMetrics metrics = measurer.GetFontMetrics(font);
    const float textWidth = measurer.MeasureText(text, font).x;
    const bool fits = rect.GetWidth() >= textWidth;
    // Text is shortened only when a mode asks for it and the text is too wide; in mode 0 wide text
    // is drawn whole and may run outside the rectangle.
    const bool truncated = mode != 0 && !fits;
    CRect box = rect;
    // The box is one line high and centred: with a line height of 14 in a rectangle from 0 to 20,
    // its top is 3, and an ascent of 11 puts the baseline at 14.
    box.SetHeight(metrics.lineHeight);
    box.CentreVerticallyIn(rect);
    if (!truncated)
        box.SetWidth(textWidth);
    // Alignment moves only a box that has taken the text's width. Text 60 wide, right-aligned in 0
    // to 100, starts at 40; text 120 wide in mode 0 starts at -20. A shortened line keeps the full
    // width, so it stays at the left edge.
    if (alignment == kTextAlignCentre)
        box.CentreHorizontallyIn(rect);
    else if (alignment == kTextAlignRight)
        box.MoveTo(rect.right - box.GetWidth(), box.top);
    if (!truncated) {
        DrawTextAt(box.left, box.top + metrics.ascent, text, font, colour);
        return;
    }
    const TPoint topLeft{box.left, box.top};
    const TColor c = ToLibraryColour(colour);
    // The library takes the top-left corner here, not the baseline, so the ascent is not added.
    // The flag is 1 to shorten in the middle and 0 to shorten at the end.
    ThrowIfBrokkaFailure(fCanvas->DrawTextTruncated(&topLeft, text.c_str(), box.GetWidth(), mode == 2 ? 1 : 0,
                                                    font.GetLibraryFont(), &c));
}

} // namespace NSTrasko
