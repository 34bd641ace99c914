/*
 * Splits an overview strip into a navigator view, which holds the scaled miniature, and a grip
 * view, which is a mouse tracker as well as a view. The visible part travels as a TRangeRect: it
 * enters through SetRangeRect, and SetRange passes one to the grip. SetFrame supplies the strip's
 * area and the content's virtual size. Gestures leave through INavigatorHandler as a begin call,
 * offsets and an end call, and do not change the range by themselves. Margins come from the skin
 * as a TNavigatorGeometry, of which each of the two views keeps its own copy.
 */
#pragma once
// An overview strip: the whole content in miniature with a grip around the part shown elsewhere.
// Dragging the grip scrolls, dragging its edges zooms, a press beside it jumps. What is drawn comes
// from a look, the grip's pictures and margins from a skin, and every gesture goes to a handler,
// which answers by setting a new range.
#include "app/views/CursorCache.h"
#include "app/views/MouseCapture.h"
#include "app/views/PixelBitmap.h"
#include "app/views/ScaledView.h"

#include "gui/glue/CABCView.h"
#include "gui/graphics/BitmapCache.h"

#include <cstdint>
#include <map>
#include <memory>

namespace NSTrasko {
class CDrawContext;
}

namespace NSNavigator {

// Passed on as a plain uint32_t by the constructors and by FromSkin, so the compiler does not
// check that a value is one of these two.
enum EOrientation : uint32_t {
    kHorizontal = 0,
    kVertical = 1,
};

// The numbering differs from the edges of the picture frame in PixelBitmap.cpp, where left is 0
// and top is 1. The two must not be exchanged, and as both are uint32_t the compiler would accept
// it.
enum EGripEdge : uint32_t {
    kEdgeTop = 0,
    kEdgeBottom = 1,
    kEdgeLeft = 2,
    kEdgeRight = 3,
};

// A range in units of the whole content, 0 .. 1 on both axes.
struct TRangeRect
{
    // A range made without arguments shows the whole content. Nothing here forces left <= right or
    // values within 0 .. 1; the moves below may leave that interval.
    double left{0};
    double top{0};
    double right{1};
    double bottom{1};

    double GetWidth() const { return right - left; }
    double GetHeight() const { return bottom - top; }
    // Keeps the left edge and moves the right one, so the centre shifts. To resize about the
    // centre, CentreOn has to follow with the old centre.
    void SetWidth(double width) { right = left + width; }
    void SetHeight(double height) { bottom = top + height; }
    void SetSize(double width, double height)
    {
        SetWidth(width);
        SetHeight(height);
    }
    // Each of the moving helpers below ends here. Both edges of an axis get the same amount, which
    // keeps the size apart from floating-point rounding.
    void Offset(double dx, double dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void MoveTo(double x, double y) { Offset(x - left, y - top); }
    // Moves by the distance from the present centre: 0.2 .. 0.4 centred on 0.7 has its centre at
    // 0.3, is offset by 0.4 and becomes 0.6 .. 0.8.
    void CentreOn(double x, double y) { Offset(x - (left + right) / 2, y - (top + bottom) / 2); }
    // Steps of one whole range, as for paging. They are not limited to the content: 0.1 .. 0.4
    // moved left becomes -0.2 .. 0.1, and ShiftInto is there to bring such a range back inside.
    void OffsetLeftByWidth() { Offset(-GetWidth(), 0); }
    void OffsetRightByWidth() { Offset(GetWidth(), 0); }
    void OffsetUpByHeight() { Offset(0, -GetHeight()); }
    void OffsetDownByHeight() { Offset(0, GetHeight()); }
    // Moved (not resized) to lie inside the bounds where it fits.
    void ShiftInto(const TRangeRect& bounds);
    // Left and top belong to the range, right and bottom do not, so a point on the border of two
    // adjoining ranges lies in one of them.
    bool Contains(double x, double y) const { return x >= left && x < right && y >= top && y < bottom; }
    // True for a negative size, not for zero. A range of zero width therefore counts as not empty
    // although Contains accepts no point in it.
    bool IsEmpty() const { return GetWidth() < 0 || GetHeight() < 0; }
    // Compares the four doubles exactly. Ranges that reach the same place by different sums may
    // differ in the last bit and compare unequal.
    bool operator==(const TRangeRect&) const = default;
};

class INavigatorLook
{
public:
    virtual ~INavigatorLook() = default;
    virtual void DrawBackground(NSTrasko::CDrawContext& context) = 0;
    // Into the content's kept picture, in its virtual coordinates.
    virtual void DrawContent(NSTrasko::CDrawContext& context) = 0;
    virtual void DrawOverlay(NSTrasko::CDrawContext& context) = 0;
};

class CNavigatorView;
class CGripView;

// Offsets are in pixels, measured from the press.
class INavigatorHandler
{
public:
    virtual ~INavigatorHandler() = default;
    virtual void JumpTo(CNavigatorView& navigator, double x, double y) = 0;
    virtual bool BeginMove(CNavigatorView& navigator, const NSSkarv::TMouseEvent& event) = 0;
    // As the offsets count from the press, each call replaces the one before. A handler applies
    // them to the range it had at BeginMove: offsets of 5 and then 8 mean 8 pixels altogether, and
    // adding them to the current range would give 13.
    virtual void MoveBy(CNavigatorView& navigator, float dx, float dy) = 0;
    virtual void EndMove(CNavigatorView& navigator) = 0;
    virtual void BeginResize(CNavigatorView& navigator) = 0;
    // The edge is an EGripEdge value carried as uint32_t. Offsets are totals since the press here
    // too, so they apply to the range as it was at BeginResize.
    virtual void Resize(CNavigatorView& navigator, uint32_t edge, float dx, float dy, bool symmetric) = 0;
    virtual void EndResize(CNavigatorView& navigator) = 0;
    virtual void ModifiersChanged(uint32_t modifiers) = 0;
    virtual bool MouseWheel(CNavigatorView& navigator, const NSSkarv::TWheelEvent& event, CGripView& grip) = 0;
};

// Pictures and margins of the grip in its three styles (orientations); margins are the widths of
// the four sides.
class INavigatorSkin
{
public:
    virtual NSTrasko::CBitmapID GetGripStyle2Part0() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle2Part1() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle2Part2() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle2Part3() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle2Part4() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle2Part5() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle2Part6() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle2Part7() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle1Part0() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle1Part1() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle1Part2() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle1Part3() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle1Part4() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle1Part5() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle1Part6() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle1Part7() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle0Part0() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle0Part1() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle0Part2() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle0Part3() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle0Part4() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle0Part5() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle0Part6() = 0;
    virtual NSTrasko::CBitmapID GetGripStyle0Part7() = 0;
    virtual NSTrasko::CBitmapID GetGripStripBitmap0() = 0;
    virtual NSTrasko::CBitmapID GetGripStripBitmap1() = 0;
    virtual NSTrasko::CBitmapID GetShadowBitmap0() = 0;
    virtual NSTrasko::CBitmapID GetShadowBitmap1() = 0;
    virtual NSTrasko::CBitmapID GetShadowBitmap2() = 0;
    // Grip frame, well, grip border and handle zone.
    virtual NSTrasko::CRect GetGripMargins0(uint32_t style) = 0;
    virtual NSTrasko::CRect GetGripMargins1(uint32_t style) = 0;
    virtual NSTrasko::CRect GetGripMargins2(uint32_t style) = 0;
    virtual NSTrasko::CRect GetGripMargins3(uint32_t style) = 0;

protected:
    // Protected and not virtual, so a skin cannot be deleted through this interface. Code that is
    // handed an INavigatorSkin pointer merely borrows it, and the skin's maker has to keep it
    // alive while it is in use.
    ~INavigatorSkin() = default;
};

// The program's skin: the PNG pictures 16000..16012 for style 0 and the margin table. The shell
// may install its own in its place.
class CStandardNavigatorSkin : public INavigatorSkin
{
public:
    // Styles 2 and 1 hand out default-made ids without going through Picture; style 0, the strips
    // and the shadows below use numbered pictures.
    NSTrasko::CBitmapID GetGripStyle2Part0() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle2Part1() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle2Part2() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle2Part3() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle2Part4() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle2Part5() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle2Part6() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle2Part7() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle1Part0() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle1Part1() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle1Part2() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle1Part3() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle1Part4() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle1Part5() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle1Part6() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle1Part7() override { return {}; }
    NSTrasko::CBitmapID GetGripStyle0Part0() override { return Picture(16000); }
    NSTrasko::CBitmapID GetGripStyle0Part1() override { return Picture(16001); }
    NSTrasko::CBitmapID GetGripStyle0Part2() override { return Picture(16002); }
    NSTrasko::CBitmapID GetGripStyle0Part3() override { return Picture(16003); }
    NSTrasko::CBitmapID GetGripStyle0Part4() override { return Picture(16004); }
    NSTrasko::CBitmapID GetGripStyle0Part5() override { return Picture(16005); }
    NSTrasko::CBitmapID GetGripStyle0Part6() override { return Picture(16006); }
    NSTrasko::CBitmapID GetGripStyle0Part7() override { return Picture(16007); }
    NSTrasko::CBitmapID GetGripStripBitmap0() override { return Picture(16008); }
    NSTrasko::CBitmapID GetGripStripBitmap1() override { return Picture(16009); }
    NSTrasko::CBitmapID GetShadowBitmap0() override { return Picture(16010); }
    NSTrasko::CBitmapID GetShadowBitmap1() override { return Picture(16011); }
    NSTrasko::CBitmapID GetShadowBitmap2() override { return Picture(16012); }
    NSTrasko::CRect GetGripMargins0(uint32_t style) override;
    NSTrasko::CRect GetGripMargins1(uint32_t style) override;
    NSTrasko::CRect GetGripMargins2(uint32_t style) override;
    NSTrasko::CRect GetGripMargins3(uint32_t style) override;

private:
    NSTrasko::CBitmapID Picture(int16_t id);
    // Keyed by picture number, so one number has at most one id here. The getters are not const,
    // which lets Picture add entries while answering them.
    std::map<int16_t, NSTrasko::CBitmapID> fPictures;
};

// A rectangle moved in or out by margins given as the widths of its four sides.
inline NSTrasko::CRect InsetByMargins(const NSTrasko::CRect& r, const NSTrasko::CRect& m)
{
    // The second rectangle is four side widths, not a position: (0, 0, 100, 40) with margins (2,
    // 3, 4, 5) gives (2, 3, 96, 35). Margins larger than the rectangle turn it inside out; there
    // is no check.
    return NSTrasko::CRect(r.left + m.left, r.top + m.top, r.right - m.right, r.bottom - m.bottom);
}
inline NSTrasko::CRect OutsetByMargins(const NSTrasko::CRect& r, const NSTrasko::CRect& m)
{
    // The exact reverse of InsetByMargins: (2, 3, 96, 35) with margins (2, 3, 4, 5) gives (0, 0,
    // 100, 40) again.
    return NSTrasko::CRect(r.left - m.left, r.top - m.top, r.right + m.right, r.bottom + m.bottom);
}

// The skin navigators use: the one installed, else the standard skin.
INavigatorSkin& GetNavigatorSkin();
// The argument is a plain pointer to a type whose destructor is protected, so installing a skin
// does not hand over its ownership.
void SetNavigatorSkin(INavigatorSkin* skin);

// Rectangles from the skin's margins for an orientation.
struct TNavigatorGeometry
{
    // Side widths in the form InsetByMargins and OutsetByMargins take, not places on the screen.
    NSTrasko::CRect gripFrame, well, gripBorder, handleZone;

    // The result holds its own rectangles, so a geometry made earlier does not follow when another
    // skin is installed.
    static TNavigatorGeometry FromSkin(INavigatorSkin& skin, uint32_t orientation);
    // The area inset by the well, handle-zone and grip-frame margins.
    NSTrasko::CRect GetContentRect(const NSTrasko::CRect& area) const;
    // The inner rectangle outset by the grip-frame, handle-zone and well margins.
    NSTrasko::CRect GetGripOutline(const NSTrasko::CRect& inner) const;
    // The content rectangle outset by the handle-zone margins.
    NSTrasko::CRect GetStripRect(const NSTrasko::CRect& content) const;
};

// Named without a definition, which is enough for the shared_ptr members below. Code that calls
// into these two needs their definitions.
class CShadowView;
class CAnimationSuperView;

// Plays two parts, which is why there are two Draw overloads: the one with draw tools paints this
// view, the one with a context supplies the picture for the scaled content view.
class CNavigatorView final : public NSSkarvGlue::CABCView, public NSTavorin::IScaledViewLook
{
public:
    CNavigatorView(NSSkarvGlue::CABCView* parent, INavigatorHandler* handler, INavigatorLook* look,
                   INavigatorSkin* skin, uint32_t orientation, uint32_t flags);
    ~CNavigatorView() override;

    void SetFrame(const NSTrasko::CRect& area, uint32_t virtualWidth, uint32_t virtualHeight,
                  const NSTrasko::CRect& content, const NSTrasko::CRect& gripContent);
    void SetRangeRect(const TRangeRect& range);
    NSTrasko::CRect GetContentRect() const;
    void InvalidateContent(const NSTrasko::CRect& virtualRect);
    bool IsTracking() const;
    // Dereferences without a check, so the grip has to exist. The reference is good as long as the
    // navigator holds its grip.
    CGripView& GetGripView() const { return *fGripView; }
    NSTavorin::CScaledView& GetContentView() const { return *fContentView; }
    const TNavigatorGeometry& GetGeometry() const { return fGeometry; }

    // ---- Library call-backs
    void Draw(NSSkarv::IDrawTools* tools) override;
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    void EnabledChanged(bool enabled) override;
    std::vector<NSTrasko::CRect> GetMouseRects() override;

    // ---- The content's picture
    void Draw(NSTrasko::CDrawContext& context) override;

private:
    INavigatorHandler* fHandler;
    INavigatorLook* fLook;
    TNavigatorGeometry fGeometry;
    // Members are destroyed in reverse order: the grip goes first, then the animation and shadow
    // views, and the content view last. Reordering these four lines changes that teardown.
    std::unique_ptr<NSTavorin::CScaledView> fContentView;
    std::shared_ptr<CShadowView> fShadowView;
    std::shared_ptr<CAnimationSuperView> fAnimationView;
    std::shared_ptr<CGripView> fGripView;
};

// Receives mouse events as a view and, during a capture, as the IMouseTracker. The two GetCursor
// overloads belong to these two roles, and changes to cursor choice may concern both.
class CGripView final : public NSSkarvGlue::CABCView, public NSMouseCaptureUtils::IMouseTracker
{
public:
    static constexpr float kMinimumHorizontalWidth = 21;
    enum ECursor : uint32_t {
        // Ids that Cursor looks up in fCursors.
        kCursorGripHover = 1404,
        kCursorGripMove = 1405,
        kCursorResizeVertical = 1504,
        kCursorResizeHorizontal = 1505,
    };

    CGripView(NSSkarvGlue::CABCView* parent, CNavigatorView* navigator, INavigatorHandler* handler,
              INavigatorSkin* skin, uint32_t orientation, uint32_t flags);
    ~CGripView() override;

    void SetRange(const TRangeRect& range);
    void SetGripFrame(const NSTrasko::CRect& content);
    bool IsTracking() const { return fTracking; }
    NSTrasko::CRect GetContentRect() const;
    const NSTrasko::CRect& GetInnerRect() const { return fInnerRect; }
    const NSTrasko::CRect& GetRangePixels() const { return fRangePixels; }
    // The resize zone of an edge beside the inner rectangle (left/right or top/bottom).
    NSTrasko::CRect GetResizeZone(uint32_t edge) const;

    // ---- Library call-backs
    void Draw(NSSkarv::IDrawTools* tools) override;
    void EnabledChanged(bool enabled) override;
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    std::vector<NSTrasko::CRect> GetMouseRects() override;
    bool MouseWheel(const NSSkarv::TWheelEvent* event) override;
    bool GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t code, NSSkarv::ICursor*& cursor) override;

    // ---- The capture
    void TrackTo(const NSTrasko::CPoint& point) override;
    void ModifiersChanged(uint32_t modifiers) override;
    bool GetCursor(const NSTrasko::CPoint& lastPoint, const NSTrasko::CPoint& eventPoint,
                   NSSkarv::ICursor*& cursor) override;
    // Asks for tracking on every event, whatever its kind.
    bool WantsTrackOnEvent(const NSSkarv::TMouseEvent&) override { return true; }
    // The view's own key handler stays visible beside the tracker's.
    using NSSkarvGlue::CABCView::HandleKey;
    // Reports every key as not handled, so the tracker itself consumes none.
    bool HandleKey(const NSSkarv::TKeyEvent&) override { return false; }
    void EndTracking(uint32_t reason) override;

private:
    void PlaceGrip();
    NSSkarv::ICursor* Cursor(uint32_t id) { return fCursors.Get(id); }

    // A plain pointer back to the navigator, which holds the grip by shared_ptr; a shared pointer
    // here would make a cycle. It must not be used once the navigator is gone, even if something
    // else still keeps the grip alive.
    CNavigatorView* fNavigator;
    INavigatorHandler* fHandler;
    uint32_t fOrientation;
    uint32_t fFlags;
    TNavigatorGeometry fGeometry;
    // Both ranges start as the whole content through TRangeRect's defaults.
    TRangeRect fRange;
    TRangeRect fPlacedRange;
    NSTrasko::CRect fInnerRect;
    NSTrasko::CRect fRangePixels;
    bool fTracking{false};
    NSTrasko::CPoint fStartPoint;
    uint32_t fEdge{kEdgeLeft};
    bool fResizing{false};
    bool fSymmetric{false};
    // Sets of picture ids of the type DrawBitmapFrame takes, indexed 0 to 8 by piece. It skips a
    // piece whose id is none, so a set need not be complete.
    NSTavorin::TFrameBitmaps fFramePainter{};
    NSTavorin::TFrameBitmaps fHandlePainterLeft{};
    NSTavorin::TFrameBitmaps fHandlePainterRight{};
    NSTavorin::CCursorCache fCursors;
};

} // namespace NSNavigator
