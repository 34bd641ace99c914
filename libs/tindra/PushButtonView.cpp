/*
 * Makes a push button that is either a native kit control or a face drawn by the view itself,
 * chosen by kind. A host record is read into a TPushState, which the implementation keeps as the
 * truth and compares new states with; reading the state back writes a record from it. Clicks,
 * mouse presses and focus run the other way, from the button through IButtonEvents to the glue and
 * on to the host's handler. The size calculation at the end needs no button, but its margins must
 * agree with the insets used to place and draw the icon.
 */
#include "libs/tindra/PushButtonView.h"

#include "libs/tindra/ButtonKind.h"

namespace NSViewPackage {

using namespace NSSkarv;
using NSTindra::SPushButtonState;

namespace {

// The state as the button keeps it.
struct TPushState
{
    TIntRect frame{};
    std::u16string title;
    TIconRef icon;
    bool enabled{false};
    bool scaleIcon{false};
    std::u16string toolTip;
};

// Any nonzero enabled counts as true here, unlike the tab and paged views, which want exactly 1.
// The icon is cloned, so the state does not lean on the host's object.
TPushState ReadState(const SPushButtonState& r)
{
    TPushState s;
    s.frame = RectOf(r.frame);
    s.title = ReadRecordText(r.title, 256);
    s.icon = CloneIcon(r.icon);
    s.enabled = r.enabled != 0;
    s.scaleIcon = r.scaleIcon != 0;
    s.toolTip = ReadRecordText(r.toolTip, 1024);
    return s;
}

void WriteState(const TPushState& s, SPushButtonState& r)
{
    // Starts from an empty record so that nothing the caller left in it survives.
    r = SPushButtonState{};
    r.frame = FrameOf(s.frame);
    WriteRecordText(r.title, 256, s.title);
    // Hands out the pointer of the icon held in the state, not a clone as on the way in.
    r.icon = s.icon.get();
    r.enabled = s.enabled ? 1 : 0;
    r.scaleIcon = s.scaleIcon ? 1 : 0;
    WriteRecordText(r.toolTip, 1024, s.toolTip);
}

TIntRect Inset(const TIntRect& r, int32_t by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

class CPushButtonViewImplementation final : public CButtonKind<TPushState>, public NSTindra::ILayoutable
{
public:
    // The base class learns from kind whether this is a native button and keeps the answer in
    // fNative, which the methods below branch on.
    CPushButtonViewImplementation(void* token, IView* view, IButtonEvents* handler, TPushState state, uint32_t role,
                                  uint32_t sizeStyle, uint32_t kind)
        : CButtonKind(token, view, kind == NSTindra::kPushNative, sizeStyle, kind, std::move(state))
    {
        if (fNative)
            SetViewStateFlag(view, kFlagTakesFocus, true);
        MakeControlOrFace(role == NSTindra::kPushRoleDefault ? uint32_t(NSControls::BS_DEFPUSHBUTTON) : 0u, handler);
    }

    // ApplyCommonState has to see the new state while fState still holds the old one. The refresh
    // comes after the assignment because it works from fState.
    void SetState(TPushState next)
    {
        const bool update = ApplyCommonState(next);
        fState = std::move(next);
        if (update) {
            if (fNative)
                ShowIconOrTitle(false);
            else
                InvalidateView(GetView(), fState.frame);
        }
    }

    // ---- ILayoutable ----
    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TPushState next = fState;
            next.frame = {left, top, right, bottom};
            SetState(std::move(next));
        });
    }
    uint32_t GetLayoutInfo(NSTindra::SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(fState.frame, fNative ? 5 : 0); });
    }

protected:
    // The 3 pixels on each side match the 6 that GetPushButtonSize adds for a native button: a 16
    // pixel icon gives a button of 22, and the inset brings it back to 16.
    TIntRect ControlIconRect(const TIntRect& frame) const override { return Inset(frame, 3); }

    void OnDraw(IDrawTools* tools) override
    {
        if (fNative)
            return;
        const bool enabled = IsViewEnabled(GetView());
        const TIntRect frame = GetViewFrame(GetView());
        const TIntRect r = MouseRectOf(frame);
        DrawToolbarButtonFrame(tools, r, fInside, false, fHeld, enabled);
        if (fState.icon) {
            int32_t size = 0, image = 0;
            // An inset of 4 matches the 8 added for a drawn button: at unscaled size, an icon of
            // 32 gives a button of 40, which leaves 32 here.
            GetIconSizeForRect(Inset(frame, 4), fIconSizes, fState.scaleIcon, &size, &image);
            // Centres the icon with whole pixels: in a rectangle 41 wide that starts at 0, an icon
            // of 16 goes to x = 20 - 8 = 12. While the button is held it shifts one pixel right
            // and down to look pressed.
            int32_t x = r.left + (r.right - r.left) / 2 - size / 2;
            int32_t y = r.top + (r.bottom - r.top) / 2 - size / 2;
            if (fHeld)
                ++x, ++y;
            DrawIconInRect(tools, {x, y}, size, fState.icon.get(), enabled, false);
        } else {
            DrawButtonText(tools, r, fState.title, true, 0, fSizeStyle, enabled, fHeld && fInside);
        }
    }
    void OnFocusChanged(bool gained) override
    {
        // The kit control reports its own focus to the handler.
        if (gained && fHandler && !fNative)
            fHandler->FocusGained(fToken);
    }
    // A click is a release of the first button over the button after a press on it.
    void OnCaptureMouseUp(const TMouseEvent* event) override
    {
        if (event->fButton != 1)
            return;
        const bool inside = Inside(GetViewFrame(GetView()), event->fX, event->fY);
        // Must be worked out before SetLook, which ends the held state. The capture is also
        // released before the handler runs, as nothing of the button may be used after that call.
        const bool clicked = fHeld && inside;
        SetLook(inside, false);
        EndMouseCapture();
        if (clicked && fHandler)
            fHandler->Clicked(fToken); // the button may be gone after this
    }
};

// The host's side: records in and out, handler calls forwarded, codes at the boundary.
class CPushButtonViewGlue final : public CFocusKindGlue<NSTindra::IPushButtonView, CPushButtonViewImplementation>,
                                  public IButtonEvents
{
public:
    explicit CPushButtonViewGlue(NSTindra::IPushButtonViewHandler* handler) : fHostHandler(handler) {}

    void Create(IView* parent, const SPushButtonState& record, uint32_t role, uint32_t sizeStyle, uint32_t kind,
                const char* name)
    {
        TPushState state = ReadState(record);
        auto make = [&](void* memory, IView* view) {
            // The glue passes itself twice, as token and as event handler. It serves a single
            // button, so its event methods can ignore the token they get back.
            return new (memory)
                CPushButtonViewImplementation(this, view, this, std::move(state), role, sizeStyle, kind);
        };
        fImpl = CreateKindView<CPushButtonViewImplementation>(parent, name, "CPushButtonView", make);
    }

    uint32_t SetState(const SPushButtonState* state) override
    {
        // The record is read completely before the button is touched, so a failure in reading
        // leaves the old state in place.
        return TindraGuard([&] { fImpl->SetState(ReadState(*state)); });
    }
    uint32_t GetState(SPushButtonState* state) override
    {
        return TindraGuard([&] { WriteState(fImpl->State(), *state); });
    }
    uint32_t IsTracking(uint32_t* tracking) override
    {
        return TindraGuard([&] { *tracking = fImpl->IsTracking() ? 1 : 0; });
    }

    // ---- from the button ----
    void FocusGained(void*) override { TellFocusGained(fHostHandler, this); }
    uint32_t MouseDown(void*, const TIntPoint* point, uint64_t modifiers) override
    {
        return AskMouseDown(fHostHandler, this, point, modifiers);
    }
    void Clicked(void*) override
    {
        // The handler may release this object while it runs, so only the returned code is used
        // afterwards.
        if (fHostHandler)
            CheckHost(fHostHandler->OnPressed(this));
    }

private:
    NSTindra::IPushButtonViewHandler* fHostHandler;
};

} // namespace

NSTindra::IPushButtonView* CreatePushButtonGlue(IView* parent, NSTindra::IPushButtonViewHandler* handler,
                                                const SPushButtonState* state, uint32_t role, uint32_t sizeStyle,
                                                uint32_t kind, const char* name)
{
    CheckMakeArguments(parent, state);
    return MakeHandledGlue<CPushButtonViewGlue>(handler, parent, *state, role, sizeStyle, kind, name);
}

// A null title counts as empty, leaving just the padding as width. The text width is not scaled
// again, since the font is already picked for the size style. An unknown kind gives {0, 0}.
NSTindra::SSize GetPushButtonSize(const char16_t* title, const NSTindra::SSize* iconSize, uint32_t sizeStyle,
                                  uint32_t kind)
{
    const std::u16string text = title ? std::u16string(title) : std::u16string();
    auto textWidth = [&] { return GetTextExtent(GetDefaultFont(sizeStyle == NSTindra::kSizeScaled), text).x; };
    // Both sides must be below 1 for the icon to be ignored, so {0, 16} still counts as an icon.
    // The text is measured only when there is none.
    const bool noIcon = !iconSize || (iconSize->width < 1 && iconSize->height < 1);
    if (kind == NSTindra::kPushNative) {
        if (noIcon)
            return {textWidth() + ScaleForStyle(sizeStyle, 10), ScaleForStyle(sizeStyle, 23)};
        return {iconSize->width + 6, iconSize->height + 6};
    }
    if (kind == NSTindra::kPushDrawn) {
        if (noIcon)
            return {textWidth() + ScaleForStyle(sizeStyle, 8), ScaleForStyle(sizeStyle, 24)};
        // Icon and margin are scaled together here, while the native branch above returns the icon
        // size plus 6 unscaled.
        return {ScaleForStyle(sizeStyle, iconSize->width + 8), ScaleForStyle(sizeStyle, iconSize->height + 8)};
    }
    return {0, 0};
}

} // namespace NSViewPackage
