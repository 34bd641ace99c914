// Font descriptions (one of seven system fonts, or a face with size and style) and the text
// measurers of the pixel library.
#pragma once

#include "framework/CPointBase.h"

#include "platform/brokka/Brokka.h"

#include <cstdint>
#include <string>

namespace NSTrasko {

class CDrawContext;

enum ESystemFontKind : uint32_t {
    kSystemFontKind = 19856,
    kSystemBoldFontKind = 19857,
    kApplicationFontKind = 19858,
    kApplicationBoldFontKind = 19859,
    kSmallFontKind = 19860,
    kViewsFontKind = 19861,
    kUnscaledFontKind = 19862,
};

enum EFontSpecKind : uint32_t { kSystemFontSpec = 49, kExplicitFontSpec = 50 };

// The dialog fonts of the system: before and from the later platform versions.
struct TSystemFontRow
{
    const char16_t* face;
    int32_t points;
};
inline constexpr TSystemFontRow kSystemFontTable[2] = {{u"MS Shell Dlg 2", 8}, {u"Segoe UI", 9}};

class CFontSpec
{
public:
    // A system font; an unknown kind throws std::invalid_argument "invalid system font kind".
    explicit CFontSpec(uint32_t systemFontKind);
    CFontSpec(const std::u16string& face, float size);
    // Modes 0, 1 and 2 are kept; any other gives 0.
    CFontSpec(const std::u16string& face, float size, bool bold, bool italic, bool underline, uint32_t mode);
    CFontSpec(const CFontSpec& other) = default;
    CFontSpec& operator=(const CFontSpec& other);

    // What every library call that takes a font gets.
    const NSBrokka::TFontRecord* GetLibraryFont() const;
    uint32_t GetKind() const { return fKind; }
    std::u16string GetFaceName() const;
    float GetSize() const;
    bool IsBold() const;
    bool IsItalic() const;
    bool IsUnderlined() const;
    uint32_t GetMode() const;
    bool IsEqual(const CFontSpec& other) const;
    bool operator==(const CFontSpec& other) const { return IsEqual(other); }
    // Fills the record of a system font from the system's font table; other fonts stay as they are.
    void Resolve() const;

private:
    uint32_t fKind{kExplicitFontSpec};
    const NSBrokka::TFontRecord* fSystemFont{nullptr};
    mutable uint32_t fVersionFlag{0};
    mutable NSBrokka::TFontRecord fRecord{};
    mutable bool fResolved{false};
};

// The process-wide spec of a system font kind, made on first use.
const CFontSpec& GetSystemFontSpec(ESystemFontKind kind);

struct TFontMetrics
{
    float ascent{0};
    float lineHeight{0};
};

// The library's own measurer.
class CViewFontAndTextMeasurer
{
public:
    CViewFontAndTextMeasurer();
    virtual ~CViewFontAndTextMeasurer() = default;

    TFontMetrics GetFontMetrics(const CFontSpec& font) const;
    // (width, height).
    CPointBase MeasureText(const std::u16string& text, const CFontSpec& font) const;
    float MeasureTextInWidth(const std::u16string& text, const CFontSpec& font, uint32_t alignment, float width) const;

private:
    NSBrokka::ITextMeasurer* fMeasurer{nullptr};
};

// The measurer of a drawing context's canvas.
class CCanvasTextMeasurer
{
public:
    explicit CCanvasTextMeasurer(const CDrawContext& context);

    TFontMetrics GetFontMetrics(const CFontSpec& font) const;
    CPointBase MeasureText(const std::u16string& text, const CFontSpec& font) const;
    float MeasureTextInWidth(const std::u16string& text, const CFontSpec& font, uint32_t alignment, float width) const;

private:
    NSBrokka::ITextMeasurer* fMeasurer{nullptr};
};

} // namespace NSTrasko
