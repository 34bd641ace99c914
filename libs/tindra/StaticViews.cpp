/*
 * Draws and manages four views that take no input: a text, an icon, an etched line and a titled
 * frame. Each kind has a view implementation that paints itself and a glue object that the host
 * calls. The creation functions check their pointers and make the glue, whose Create builds the
 * view from the host's record. Later SetState calls compare the current state with the new one and
 * redraw on a difference, apart from the separator, which simply writes its values. Frame, enabled
 * flag and tooltip live in the view itself, so State() reads them back from there.
 */
#include "libs/tindra/StaticViews.h"

#include "libs/tindra/KindSupport.h"
#include "platform/controls/ControlDraw.h"
#include "libs/tindra/Theme.h"

namespace NSViewPackage {

using namespace NSSkarv;
using namespace NSTindra;

namespace {

// A record flag is on for exactly 1; values such as 0, 2 or 0xFFFFFFFF read as off.
bool IsOne(uint32_t v) { return v == 1; }

// The default font of the size style, bold for the bold text styles; the caller deletes it.
HFONT MakeTextFont(uint32_t sizeStyle, uint32_t fontStyle)
{
    // The default font serves just as a template: its description is copied, changed and made into
    // a new font, so deleting the result leaves the default font alone.
    NSControls::LOGFONTW description{};
    if (!NSControls::GetFontDescription(GetDefaultFont(sizeStyle == kSizeScaled), &description))
        throw std::runtime_error("no default font");
    // Weight 700 is the usual bold. Other font style values, known or not, keep the weight of the
    // default font.
    if (fontStyle == kTextBold || fontStyle == kTextBold2)
        description.lfWeight = 700;
    HFONT font = NSControls::CreateFontIndirectW(&description);
    if (!font)
        throw std::bad_alloc();
    return font;
}

// Ties a font from MakeTextFont to a scope, so that it is deleted on a normal end and also when
// drawing or measuring throws. Copying is barred because two holders of one handle would delete it
// twice.
class CFontHolder
{
public:
    explicit CFontHolder(HFONT font) : fFont(font) {}
    ~CFontHolder() { NSControls::DeleteFont(fFont); }
    CFontHolder(const CFontHolder&) = delete;
    CFontHolder& operator=(const CFontHolder&) = delete;
    HFONT Get() const { return fFont; }

private:
    HFONT fFont;
};

// Draws enabled text once; disabled text embossed: light one pixel down and right, then dark.
void DrawStateText(gdi::HDC dc, HFONT font, const std::u16string& text, gdi::TRect rect, uint32_t format, bool enabled)
{
    if (enabled) {
        NSControls::DrawTextW(dc, font, text.c_str(), int32_t(text.size()), &rect, format,
                              gdi::GetSysColor(gdi::kColorBtnText));
        return;
    }
    // The light copy goes first, so that the dark one at the true position covers it where they
    // overlap and leaves a light rim below and to the right. A rect of 10, 10, 50, 30 gives the
    // light copy 11, 11, 51, 31: the size is the same, so both copies wrap alike.
    gdi::TRect shifted{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
    NSControls::DrawTextW(dc, font, text.c_str(), int32_t(text.size()), &shifted, format,
                          gdi::GetSysColor(gdi::kColorBtnHighlight));
    NSControls::DrawTextW(dc, font, text.c_str(), int32_t(text.size()), &rect, format,
                          gdi::GetSysColor(gdi::kColorBtnShadow));
}

// A drawn view without input: draw mode, frame, enabled flag and tooltip from the state.
void SetUpDrawnView(CABCViewBehaviour& behaviour, const TIntRect& frame, bool enabled, const std::u16string* toolTip)
{
    // The view state is read, changed and written back whole. The enabled flag has to come after
    // that, because vs holds the flags as they were when it was read, and writing it would undo an
    // earlier change.
    IView* view = behaviour.GetView();
    TViewState vs = GetViewState(view);
    vs.fAttributeC = kDrawModeSelf;
    vs.fFrame = frame;
    SetViewState(view, vs);
    SetViewStateFlag(view, kFlagEnabled, enabled);
    // The separator and the group box pass null here, as their records carry no tooltip.
    if (toolTip)
        behaviour.SetToolTip(*toolTip);
}

// Moves the view to the new frame (the size reaches the view state record when it changed),
// then the enabled flag and the tooltip when the state carries one.
template <class TState>
void ApplyViewBasics(CABCViewBehaviour& behaviour, const TState& now, const TState& next)
{
    IView* view = behaviour.GetView();
    // The state in now must have been read before any change, since each step is decided by
    // comparing it with next. The answer of ApplyFrame decides whether the frame is written
    // through SetViewFrame as well.
    if (!SameRect(now.frame, next.frame) && ApplyFrame(view, now.frame, next.frame))
        SetViewFrame(view, next.frame);
    if (now.enabled != next.enabled)
        SetViewStateFlag(view, kFlagEnabled, next.enabled);
    // The test is made at compile time: TGroupBox has no toolTip, so for it the comparison is not
    // instantiated at all.
    if constexpr (requires { next.toolTip; })
        if (now.toolTip != next.toolTip)
            behaviour.SetToolTip(next.toolTip);
}

// ---------------------------------------------------------------- static text

std::u16string DisplayText(const std::u16string& text)
{
    // The result can be longer than the input: "a", U+2029, "b" is 3 units going in and 4 coming
    // out. It is meant for drawing, while State() has to hand back the unconverted text.
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\u2029')
            out += u"\r\n";
        else
            out.push_back(c);
    }
    return out;
}

// The state of a text view with its strings in storage of its own. ReadStaticText and State() fill
// it by position, so a field that is moved or added here has to be matched in both lists.
struct TStaticText
{
    TIntRect frame{-200, -116, -100, -100};
    std::u16string text;
    uint32_t alignment{kAlignLeft};
    uint32_t fontStyle{kTextNormal};
    uint32_t overflow{kOverflowWrap};
    bool enabled{true};
    std::u16string toolTip;
};

TStaticText ReadStaticText(const SStaticTextState& r)
{
    // Both strings are read with the 1024 units of their record arrays as the bound. Alignment,
    // font style and overflow are taken unchecked; unknown values fall through to the defaults
    // when the text is drawn.
    return {RectOf(r.frame),  ReadRecordText(r.text, 1024),   r.alignment, r.fontStyle, r.overflow,
            IsOne(r.enabled), ReadRecordText(r.toolTip, 1024)};
}

// Keeps the text twice: as the host gave it, for State(), and with converted breaks, for drawing.
// The size style is fixed at construction, while the rest can be changed through SetState.
class CStaticTextViewImplementation final : public CABCViewBehaviour,
                                            public CFrameLayoutable<CStaticTextViewImplementation>
{
public:
    CStaticTextViewImplementation(IView* view, const TStaticText& s, uint32_t sizeStyle)
        : CABCViewBehaviour(view), fText(s.text), fDisplayText(DisplayText(s.text)), fAlignment(s.alignment),
          fFontStyle(s.fontStyle), fOverflow(s.overflow), fSizeStyle(sizeStyle)
    {
        SetUpDrawnView(*this, s.frame, s.enabled, &s.toolTip);
    }

    TStaticText State()
    {
        // Frame, flag and tooltip come from the view, so a change made to them by another way than
        // SetState shows up here too. The flag read here is the one stored in the view, whereas
        // OnDraw asks IsViewEnabled.
        return {GetViewFrame(GetView()),
                fText,
                fAlignment,
                fFontStyle,
                fOverflow,
                TestViewStateFlag(GetView(), kFlagEnabled),
                GetToolTip()};
    }
    void SetState(const TStaticText& next)
    {
        // The snapshot is taken before ApplyViewBasics moves or switches anything. Read later, it
        // would already match the new frame and flag and hide the difference.
        const TStaticText now = State();
        ApplyViewBasics(*this, now, next);
        bool redraw = false;
        if (now.text != next.text) {
            // Both copies change together; setting fText alone would leave the old words on the
            // screen while State() reports the new ones.
            fText = next.text;
            fDisplayText = DisplayText(next.text);
            redraw = true;
        }
        // These three affect the drawing alone, so they share one invalidation with the text,
        // however many of them differ.
        if (now.alignment != next.alignment || now.fontStyle != next.fontStyle || now.overflow != next.overflow) {
            fAlignment = next.alignment;
            fFontStyle = next.fontStyle;
            fOverflow = next.overflow;
            redraw = true;
        }
        // The frame is fetched again rather than taken from the snapshot, because ApplyViewBasics
        // may have moved the view since.
        if (redraw)
            InvalidateView(GetView(), GetViewFrame(GetView()));
    }

    uint32_t LayoutSpacing() const { return 0; }

protected:
    void OnDraw(IDrawTools* tools) override
    {
        CDeviceContextScope scope(tools);
        // The font is made anew for each draw and deleted when this call ends, so a changed
        // fFontStyle needs no more than a redraw.
        CFontHolder font(MakeTextFont(fSizeStyle, fFontStyle));
        // DT_NOPREFIX keeps an ampersand as a plain character; without it the ampersand would
        // vanish and underline the character after it.
        uint32_t format = NSControls::DT_WORDBREAK | NSControls::DT_NOPREFIX;
        if (fAlignment == kAlignRight)
            format |= NSControls::DT_RIGHT;
        else if (fAlignment == kAlignCentre)
            format |= NSControls::DT_CENTER;
        const uint32_t endEllipsis = NSControls::DT_END_ELLIPSIS | NSControls::DT_SINGLELINE;
        // Wrapping may use several lines, while both ellipsis cases add DT_SINGLELINE and hold the
        // text to one. An overflow value that is none of the three leaves plain word breaking.
        if (fOverflow == kOverflowWrap) {
            format |= NSControls::DT_EDITCONTROL;
        } else if (fOverflow == kOverflowEndEllipsis) {
            format |= endEllipsis;
        } else if (fOverflow == kOverflowPathEllipsis) {
            // Paths here separate their folders with '/', the classic ones with '\'.
            const bool path = fDisplayText.find_first_of(u"\\/") != std::u16string::npos;
            // The path ellipsis shortens the middle and tries to keep what follows the last
            // separator. A text with no separator has no such part and gets the end ellipsis:
            // "docs/a.txt" takes the first way, "a long title" the second.
            format |= path ? (NSControls::DT_PATH_ELLIPSIS | NSControls::DT_SINGLELINE) : endEllipsis;
        }
        DrawStateText(scope.DC(), font.Get(), fDisplayText, GetViewFrame(GetView()), format, IsViewEnabled(GetView()));
    }
    // Enabled and disabled text look different: a change of either (its own or an ancestor's)
    // redraws it.
    void OnEnabledChanged(uint32_t) override { InvalidateView(GetView(), GetViewFrame(GetView())); }

private:
    std::u16string fText;
    // Derived from fText by DisplayText, so it has to be rebuilt whenever fText changes.
    std::u16string fDisplayText;
    uint32_t fAlignment, fFontStyle, fOverflow, fSizeStyle;
};

// Stands between the host's records and the view. Create sets fImpl, and the methods below use it
// without a check, so Create has to come first.
class CStaticTextViewGlue final : public CLayoutKindGlue<IStaticTextView, CStaticTextViewImplementation>
{
public:
    void Create(IView* parent, const SStaticTextState& record, uint32_t sizeStyle, const char* name)
    {
        const TStaticText state = ReadStaticText(record);
        // The lambda builds the object in the memory it is given. It captures the locals by
        // reference, so it has to run before Create returns.
        fImpl = CreateKindView<CStaticTextViewImplementation>(
            parent, name, "CStaticTextView", [&](void* memory, IView* view) {
                return new (memory) CStaticTextViewImplementation(view, state, sizeStyle);
            });
    }
    uint32_t SetState(const SStaticTextState* state) override
    {
        // Reading the record and applying it both happen inside the guard, whose return value
        // becomes the host's status.
        return TindraGuard([&] { fImpl->SetState(ReadStaticText(*state)); });
    }
    uint32_t GetState(SStaticTextState* r) override
    {
        return TindraGuard([&] {
            // The state is taken before the host's record is cleared, so a failure in State()
            // leaves the record as it was. The clearing then zeroes whatever the lines below do
            // not write.
            const TStaticText s = fImpl->State();
            *r = SStaticTextState{};
            r->frame = FrameOf(s.frame);
            WriteRecordText(r->text, 1024, s.text);
            r->alignment = s.alignment;
            r->fontStyle = s.fontStyle;
            r->overflow = s.overflow;
            r->enabled = s.enabled ? 1 : 0;
            WriteRecordText(r->toolTip, 1024, s.toolTip);
        });
    }
};

// ---------------------------------------------------------------- static icon

struct TStaticIcon
{
    TIntRect frame{};
    // May be empty; OnDraw then paints nothing.
    TIconRef icon;
    bool selected{false};
    bool scaleIcon{false};
    bool enabled{true};
    std::u16string toolTip;
};

TStaticIcon ReadStaticIcon(const SStaticIconState& r)
{
    // The icon is cloned, so the view keeps a clone instead of the pointer from the host's record.
    // The list follows the field order of TStaticIcon, as does the one in State().
    return {RectOf(r.frame),    CloneIcon(r.icon), IsOne(r.selected),
            IsOne(r.scaleIcon), IsOne(r.enabled),  ReadRecordText(r.toolTip, 1024)};
}

// Keeps the icon together with the list of its sizes, so that drawing can pick a size without
// asking the icon again. The list has to be renewed whenever the icon is.
class CStaticIconViewImplementation final : public CABCViewBehaviour,
                                            public CFrameLayoutable<CStaticIconViewImplementation>
{
public:
    CStaticIconViewImplementation(IView* view, const TStaticIcon& s)
        : CABCViewBehaviour(view), fIcon(s.icon), fIconSizes(GetIconSizes(s.icon.get())), fSelected(s.selected),
          fScaleIcon(s.scaleIcon)
    {
        SetUpDrawnView(*this, s.frame, s.enabled, &s.toolTip);
    }

    TStaticIcon State()
    {
        return {GetViewFrame(GetView()),
                fIcon,
                fSelected,
                fScaleIcon,
                TestViewStateFlag(GetView(), kFlagEnabled),
                GetToolTip()};
    }
    void SetState(const TStaticIcon& next)
    {
        const TStaticIcon now = State();
        ApplyViewBasics(*this, now, next);
        bool redraw = false;
        // ReadStaticIcon hands in a new clone on each call, so a comparison of pointers would say
        // nothing about the picture. IconsEqual decides, and an equal icon causes neither a new
        // size list nor a redraw.
        if (!IconsEqual(fIcon.get(), next.icon.get())) {
            fIcon = next.icon;
            fIconSizes = GetIconSizes(fIcon.get());
            redraw = true;
        }
        if (fSelected != next.selected || fScaleIcon != next.scaleIcon) {
            fSelected = next.selected;
            fScaleIcon = next.scaleIcon;
            redraw = true;
        }
        if (redraw)
            InvalidateView(GetView(), GetViewFrame(GetView()));
    }

    uint32_t LayoutSpacing() const { return 0; }

protected:
    void OnDraw(IDrawTools* tools) override
    {
        if (!fIcon)
            return;
        const TIntRect f = GetViewFrame(GetView());
        const int32_t w = f.right - f.left, h = f.bottom - f.top;
        // The icon is drawn as a square measured by the shorter side of the frame. With scaling it
        // fills that side; without, PickIconSize chooses from the sizes in fIconSizes with that
        // side as the measure.
        int32_t m = std::min(w, h);
        if (!fScaleIcon)
            m = PickIconSize(fIconSizes, m);
        // Centres the square by halving both lengths. In a 40 by 20 frame at 0, 0 with m = 20 it
        // lands at 0 + 20 - 10 = 10 across and 0 + 10 - 10 = 0 down.
        DrawIconInRect(tools, {f.left + w / 2 - m / 2, f.top + h / 2 - m / 2}, m, fIcon.get(), IsViewEnabled(GetView()),
                       fSelected);
    }
    // OnDraw passes the enabled state to DrawIconInRect, so a change of it has to repaint the
    // icon.
    void OnEnabledChanged(uint32_t) override { InvalidateView(GetView(), GetViewFrame(GetView())); }

private:
    TIconRef fIcon;
    std::vector<uint32_t> fIconSizes;
    bool fSelected, fScaleIcon;
};

class CStaticIconViewGlue final : public CLayoutKindGlue<IStaticIconView, CStaticIconViewImplementation>
{
public:
    // The unnamed size style has no effect here: the drawn size follows from the frame, the icon's
    // sizes and scaleIcon.
    void Create(IView* parent, const SStaticIconState& record, uint32_t, const char* name)
    {
        const TStaticIcon state = ReadStaticIcon(record);
        fImpl = CreateKindView<CStaticIconViewImplementation>(
            parent, name, "CStaticIconView",
            [&](void* memory, IView* view) { return new (memory) CStaticIconViewImplementation(view, state); });
    }
    uint32_t SetState(const SStaticIconState* state) override
    {
        return TindraGuard([&] { fImpl->SetState(ReadStaticIcon(*state)); });
    }
    uint32_t GetState(SStaticIconState* r) override
    {
        return TindraGuard([&] {
            const TStaticIcon s = fImpl->State();
            *r = SStaticIconState{};
            r->frame = FrameOf(s.frame);
            // The record takes a bare pointer, which keeps nothing alive by itself. The view goes
            // on holding its icon.
            r->icon = s.icon.get();
            r->selected = s.selected ? 1 : 0;
            r->scaleIcon = s.scaleIcon ? 1 : 0;
            r->enabled = s.enabled ? 1 : 0;
            WriteRecordText(r->toolTip, 1024, s.toolTip);
        });
    }
};

// ---------------------------------------------------------------- separator line

class CSeparatorLineViewImplementation final : public CABCViewBehaviour,
                                               public CFrameLayoutable<CSeparatorLineViewImplementation>
{
public:
    // Stores just the kind, as frame and enabled flag are in the view. The record can be used
    // directly because it has no strings to copy out.
    CSeparatorLineViewImplementation(IView* view, const SSeparatorLineState& s, uint32_t kind)
        : CABCViewBehaviour(view), fKind(kind)
    {
        SetUpDrawnView(*this, RectOf(s.frame), IsOne(s.enabled), nullptr);
    }

    SSeparatorLineState State()
    {
        return {FrameOf(GetViewFrame(GetView())), TestViewStateFlag(GetView(), kFlagEnabled) ? 1u : 0u};
    }
    void SetState(const SSeparatorLineState& next)
    {
        // Both values are written without a comparison and without an invalidation here. The line
        // is painted the same way enabled or disabled, so this class does not override
        // OnEnabledChanged either.
        SetViewFrame(GetView(), RectOf(next.frame));
        SetViewStateFlag(GetView(), kFlagEnabled, IsOne(next.enabled));
    }

    uint32_t LayoutSpacing() const { return 0; }

protected:
    void OnDraw(IDrawTools* tools) override
    {
        const TIntRect f = GetViewFrame(GetView());
        // The direction comes from the frame alone, not from the kind. A square frame counts as
        // vertical.
        const bool vertical = f.right - f.left <= f.bottom - f.top;
        int32_t top = f.top, bottom = f.bottom;
        // A vertical toolbar separator stops 4 pixels short of both ends: a frame from 0 to 40
        // gives a line from 4 to 36. A horizontal one runs the full width.
        if (fKind == kSeparatorToolbar && vertical) {
            top += 4;
            bottom -= 4;
        }
        CDeviceContextScope scope(tools);
        gdi::TRect line;
        gdi::TRect light;
        if (vertical) {
            // Two strips of one pixel side by side make the etched look, the dark one on the left.
            // For a frame from 10 to 18, x is 10 + 4 - 1 = 13, so dark covers 13 to 14 and light
            // 14 to 15. A frame 2 wide is filled exactly.
            const int32_t x = f.left + (f.right - f.left) / 2 - 1;
            line = {x, top, x + 1, bottom};
            light = {x + 1, top, x + 2, bottom};
        } else {
            // Here y is the seam between the strips, dark above and light below. A frame from 10
            // to 12 gives y = 11, so the strips cover 10 to 11 and 11 to 12.
            const int32_t y = f.top + (f.bottom - f.top) / 2;
            line = {f.left, y - 1, f.right, y};
            light = {f.left, y, f.right, y + 1};
        }
        NSControls::FillSysColor(scope.DC(), line, gdi::kColorBtnShadow);
        NSControls::FillSysColor(scope.DC(), light, gdi::kColorBtnHighlight);
    }

private:
    uint32_t fKind;
};

class CSeparatorLineViewGlue final : public CLayoutKindGlue<ISeparatorLineView, CSeparatorLineViewImplementation>
{
public:
    // firstKind is accepted without effect; kind alone is handed to the view.
    void Create(IView* parent, const SSeparatorLineState& record, uint32_t /*firstKind*/, uint32_t kind,
                const char* name)
    {
        fImpl = CreateKindView<CSeparatorLineViewImplementation>(
            parent, name, "CSeparatorLineView", [&](void* memory, IView* view) {
                return new (memory) CSeparatorLineViewImplementation(view, record, kind);
            });
    }
    uint32_t SetState(const SSeparatorLineState* state) override
    {
        return TindraGuard([&] { fImpl->SetState(*state); });
    }
    uint32_t GetState(SSeparatorLineState* r) override
    {
        return TindraGuard([&] { *r = fImpl->State(); });
    }
};

// ---------------------------------------------------------------- group box

struct TGroupBox
{
    TIntRect frame{};
    std::u16string title;
    uint32_t variant{0};
    bool enabled{true};
};

TGroupBox ReadGroupBox(const SGroupBoxState& r)
{
    return {RectOf(r.frame), ReadRecordText(r.title, 256), r.variant, IsOne(r.enabled)};
}

// Paints a frame line with the title set into it and tells the host where content fits. The font
// is not stored: it is the default font for the size style, asked for on each use and not deleted
// here.
class CGroupBoxViewImplementation final : public CABCViewBehaviour, public CFrameLayoutable<CGroupBoxViewImplementation>
{
public:
    CGroupBoxViewImplementation(IView* view, const TGroupBox& s, uint32_t sizeStyle)
        : CABCViewBehaviour(view), fTitle(s.title), fVariant(s.variant), fSizeStyle(sizeStyle)
    {
        SetUpDrawnView(*this, s.frame, s.enabled, nullptr);
    }

    TGroupBox State()
    {
        return {GetViewFrame(GetView()), fTitle, fVariant, TestViewStateFlag(GetView(), kFlagEnabled)};
    }
    void SetState(const TGroupBox& next)
    {
        const TGroupBox now = State();
        ApplyViewBasics(*this, now, next);
        // The variant takes part in the comparison, so a new one causes a redraw although OnDraw
        // does not read it.
        if (now.title != next.title || now.variant != next.variant) {
            fTitle = next.title;
            fVariant = next.variant;
            InvalidateView(GetView(), GetViewFrame(GetView()));
        }
    }
    // The frame line runs through the middle of a line of text this high.
    int32_t LineHeight() const { return GetTextExtent(Font(), u"qgaR\"^").y; }
    TIntRect ContentRect()
    {
        const TIntRect f = GetViewFrame(GetView());
        // The result is in the same coordinates as the frame and does not start at 0. For a frame
        // of 0, 0, 100, 80 and a line height of 16 it is 7, 0 + 16 + 3 = 19, 93, 76.
        const int32_t h = LineHeight();
        return {f.left + 7, f.top + h + 3, f.right - 7, f.bottom - 4};
    }

    uint32_t LayoutSpacing() const { return 0; }

protected:
    void OnDraw(IDrawTools* tools) override
    {
        const TIntRect f = GetViewFrame(GetView());
        const int32_t h = LineHeight();
        CDeviceContextScope scope(tools);
        gdi::HDC dc = scope.DC();
        int32_t top = f.top;
        if (!fTitle.empty())
            DrawStateText(dc, Font(), fTitle, {f.left + 7, f.top + 1, f.right, f.bottom}, 0, IsViewEnabled(GetView()));
        // The line runs at half the height of the title, one pixel lower because the title itself
        // starts at f.top + 1. With a height of 16 that is f.top + 9.
        top += 1 + h / 2;
        // Without a title there is no gap to leave, so one call draws the closed rectangle.
        if (fTitle.empty()) {
            gdi::TRect r{f.left, top, f.right, f.bottom};
            gdi::DrawEdge(dc, &r, gdi::kEdgeEtched, gdi::kBfRect);
            return;
        }
        // With a title the frame is drawn in pieces, so that its top line leaves a gap for the
        // words. The gap runs from f.left + 5 to x. In a frame starting at 0, a title 40 wide
        // covers 7 to 47 and the gap 5 to 55.
        const int32_t w = GetTextExtent(Font(), fTitle).x;
        int32_t x = f.left + w + 15;
        // A title too wide for the frame would push the right piece out of it. In a frame 100
        // wide, a title of 90 gives 105, which becomes 98, so the piece keeps 2 pixels for its
        // edge.
        if (x >= f.right - 1)
            x = f.right - 2;
        gdi::TRect leftPiece{f.left, top, f.left + 5, f.bottom};
        gdi::DrawEdge(dc, &leftPiece, gdi::kEdgeEtched, gdi::kBfLeft | gdi::kBfTop | gdi::kBfBottom);
        gdi::TRect rightPiece{x, top, f.right, f.bottom};
        gdi::DrawEdge(dc, &rightPiece, gdi::kEdgeEtched, gdi::kBfTop | gdi::kBfRight | gdi::kBfBottom);
        // The bottom line below the gap needs a piece of its own, as neither side piece reaches
        // it. In a frame 7 wide x is 5, and there is nothing left to close.
        if (f.left + 5 < x) {
            gdi::TRect bottomPiece{f.left + 5, top, x, f.bottom};
            gdi::DrawEdge(dc, &bottomPiece, gdi::kEdgeEtched, gdi::kBfBottom);
        }
    }
    void OnEnabledChanged(uint32_t) override { InvalidateView(GetView(), GetViewFrame(GetView())); }

private:
    HFONT Font() const { return GetDefaultFont(fSizeStyle == kSizeScaled); }

    std::u16string fTitle;
    uint32_t fVariant, fSizeStyle;
};

class CGroupBoxViewGlue final : public CLayoutKindGlue<IGroupBoxView, CGroupBoxViewImplementation>
{
public:
    void Create(IView* parent, const SGroupBoxState& record, uint32_t sizeStyle, const char* name)
    {
        const TGroupBox state = ReadGroupBox(record);
        fImpl =
            CreateKindView<CGroupBoxViewImplementation>(parent, name, "CGroupBoxView", [&](void* memory, IView* view) {
                return new (memory) CGroupBoxViewImplementation(view, state, sizeStyle);
            });
    }
    uint32_t SetState(const SGroupBoxState* state) override
    {
        return TindraGuard([&] { fImpl->SetState(ReadGroupBox(*state)); });
    }
    uint32_t GetState(SGroupBoxState* r) override
    {
        return TindraGuard([&] {
            const TGroupBox s = fImpl->State();
            *r = SGroupBoxState{};
            r->frame = FrameOf(s.frame);
            WriteRecordText(r->title, 256, s.title);
            r->variant = s.variant;
            r->enabled = s.enabled ? 1 : 0;
        });
    }
    uint32_t GetContentRect(SFrame* rect) override
    {
        return TindraGuard([&] { *rect = FrameOf(fImpl->ContentRect()); });
    }
    uint32_t GetView(IView** view) override
    {
        return TindraGuard([&] { *view = fImpl->GetView(); });
    }
    // There is no inner view: content goes straight into the group box view. The host has to place
    // it by GetContentRect to keep it clear of the title and the lines.
    uint32_t GetContentView(IView** view) override { return GetView(view); }
};

// Shared check of the creation functions, made before they dereference state. The name is not
// checked.
template <class T>
void RequireArguments(IView* parent, const T* state)
{
    if (!parent || !state)
        throw std::invalid_argument("");
}

} // namespace

IStaticTextView* CreateStaticTextGlue(IView* parent, const SStaticTextState* state, uint32_t sizeStyle,
                                      const char* name)
{
    RequireArguments(parent, state);
    // The arguments after parent follow the parameter order of the glue's Create.
    return MakeGlue<CStaticTextViewGlue>(parent, *state, sizeStyle, name);
}

SSize GetStaticTextSize(const SStaticTextState* state, uint32_t sizeStyle)
{
    if (!state)
        throw std::invalid_argument("");
    // The same font as in the drawing, bold included, because bold text comes out wider. The
    // holder deletes it even if a line below throws.
    CFontHolder font(MakeTextFont(sizeStyle, state->fontStyle));
    const std::u16string text = ReadRecordText(state->text, 1024);
    NSControls::TTextSize size{};
    // Measured as one line without a width limit, so the result does not allow for wrapping.
    NSControls::GetTextExtentPoint32W(font.Get(), text.c_str(), int32_t(text.size()), &size);
    // The width gets 4 extra: a text 60 wide asks for 64. The height is taken as measured.
    return {size.cx + 4, size.cy};
}

IStaticIconView* CreateStaticIconGlue(IView* parent, const SStaticIconState* state, uint32_t sizeStyle,
                                      const char* name)
{
    RequireArguments(parent, state);
    return MakeGlue<CStaticIconViewGlue>(parent, *state, sizeStyle, name);
}

SSize GetStaticIconSize(const SSize* iconSize, uint32_t sizeStyle)
{
    if (!iconSize)
        throw std::invalid_argument("");
    // Both sides are scaled separately, so the icon size need not be square.
    return {ScaleForStyle(sizeStyle, iconSize->width), ScaleForStyle(sizeStyle, iconSize->height)};
}

ISeparatorLineView* CreateSeparatorLineGlue(IView* parent, const SSeparatorLineState* state, uint32_t firstKind,
                                            uint32_t kind, const char* name)
{
    RequireArguments(parent, state);
    return MakeGlue<CSeparatorLineViewGlue>(parent, *state, firstKind, kind, name);
}

uint32_t GetSeparatorLineThickness(uint32_t kind)
{
    // The space the line needs across its direction. 2 fits the dark and light strips exactly; 8
    // leaves 3 free on both sides, as a frame from 10 to 18 has its strips from 13 to 15. An
    // unknown kind gives 0.
    return kind == kSeparatorPlain ? 2 : kind == kSeparatorToolbar ? 8 : 0;
}

IGroupBoxView* CreateGroupBoxGlue(IView* parent, const SGroupBoxState* state, uint32_t sizeStyle, const char* name)
{
    RequireArguments(parent, state);
    return MakeGlue<CGroupBoxViewGlue>(parent, *state, sizeStyle, name);
}

} // namespace NSViewPackage
