// Passive views: a part of a skin bitmap, a framed bitmap, a text, an untitled group box.
#pragma once

#include "gui/views/RowGeometry.h"

#include "gui/glue/CABCView.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/Fonts.h"

#include "framework/CColor.h"

#include <cstdint>
#include <string>

namespace NSTrasko {

// The view state attribute of the framework's passive views.
inline constexpr uint32_t kPassiveViewAttribute = 4701;

// (0, 0, width, height) of the ID's picture.
CRect GetBitmapRect(const CBitmapID& id);

class CStaticBitmapView : public NSSkarvGlue::CABCView, public ILayoutableView
{
public:
    // An empty frame takes the picture's size at the parent's origin.
    CStaticBitmapView(NSSkarvGlue::CABCView* parent, const CRect& frame, const CBitmapID& bitmap,
                      const std::string& name);
    CStaticBitmapView(NSSkarvGlue::CABCView* parent, const CBitmapID& bitmap);

    void Draw(NSSkarv::IDrawTools* tools) override;
    virtual void SetSourceRect(const CRect& rect);
    void SetBitmap(const CBitmapID& bitmap);
    const CRect& GetSourceRect() const { return fSourceRect; }

    void SetFrame(const CRect& frame) override { MoveAndResize(frame); }
    CRect GetFrame(CRect& out) const override { return out = GetBounds(); }

private:
    CBitmapID fBitmap;
    CRect fSourceRect;
};

// The whole picture in a one-pixel sunken frame; the view should be 2 pixels larger each way.
class CFramedStaticBitmapView : public NSSkarvGlue::CABCView
{
public:
    CFramedStaticBitmapView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::string& name,
                            const CBitmapID& bitmap);
    void Draw(NSSkarv::IDrawTools* tools) override;

private:
    CBitmapID fBitmap;
};

class CStaticTextView;

class IStaticTextViewClickHandler
{
public:
    virtual bool TextClicked(CStaticTextView* view, const NSSkarv::TMouseEvent* event) = 0;

protected:
    ~IStaticTextViewClickHandler() = default;
};

class CStaticTextView : public NSSkarvGlue::CABCView, public ILayoutableView
{
public:
    enum EDrawMode : uint32_t { kSingleLine = 0, kShortenedLine = 1, kTextBox = 2 };
    enum EAlignment : uint32_t { kLeft = 0, kCentre = 1, kRight = 2 };

    // Black, left-aligned, dimmed while disabled.
    CStaticTextView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::u16string& text,
                    const CFontSpec& font, uint32_t drawMode, IStaticTextViewClickHandler* clickHandler,
                    const std::string& name);

    void Draw(NSSkarv::IDrawTools* tools) override;
    void EnabledChanged(bool enabled) override;
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    std::vector<CRect> GetMouseRects() override { return {GetBounds()}; }

    // Each redraws the view when the value changes.
    void SetText(const std::u16string& text);
    void SetFont(const CFontSpec& font);
    void SetColour(const CColor& colour);
    void SetAlignment(uint32_t alignment);
    void SetDrawMode(uint32_t mode);
    // Redraws only while the view is disabled.
    void SetDimWhenDisabled(bool dim);
    const std::u16string& GetText() const { return fText; }

    void SetFrame(const CRect& frame) override { MoveAndResize(frame); }
    CRect GetFrame(CRect& out) const override { return out = GetBounds(); }

private:
    std::u16string fText;
    CFontSpec fFont;
    CColor fColour{0, 0, 0, 255};
    uint32_t fDrawMode;
    uint32_t fAlignment{kLeft};
    bool fDimWhenDisabled{true};
    IStaticTextViewClickHandler* fClickHandler;
};

// An etched frame (style 14) or a sunken one.
class CUntitledGroupBoxView : public NSSkarvGlue::CABCView
{
public:
    static constexpr uint32_t kEtched = 14;

    CUntitledGroupBoxView(NSSkarvGlue::CABCView* parent, const CRect& frame, const uint32_t* style,
                          const std::string& name);
    void Draw(NSSkarv::IDrawTools* tools) override;
    // The bounds moved in by 2.
    CRect GetContentRect() const;

private:
    uint32_t fStyle;
};

} // namespace NSTrasko
