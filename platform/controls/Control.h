#pragma once

// Inside the kit: the base every control class derives from. It keeps the
// frame, styles, text, font, host and subclass, answers the messages every
// control shares and offers the controls their common moves.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/controls/Controls.h"

namespace NSControls {

class CControl : public INativeControl
{
public:
    CControl(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text);
    virtual ~CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    // INativeControl
    LRESULT Send(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefaultProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    void SetSubclass(TSubclassProc proc, void* context) override;
    void SetHost(IControlHost* host) override;
    IControlHost* GetHost() override { return fHost; }
    gdi::TRect GetRect() override { return fFrame; }
    uint32_t GetStyle() override { return fStyle; }
    bool IsVisible() override { return (fStyle & WS_VISIBLE) != 0; }
    bool IsEnabled() override { return (fStyle & WS_DISABLED) == 0; }
    bool AcceptsFocus() override { return false; }
    uint64_t GetParentWindow() override { return fParent; }

    uint32_t ExStyle() const { return fExStyle; }
    void SetStyleBits(uint32_t style);
    void Move(const gdi::TRect& frame, bool repaint);
    void Enable(bool enable);
    const std::u16string& Text() const { return fText; }
    // Only this part of the control (control coordinates) is painted; none: all of it.
    void SetRegion(const gdi::TRect* region, bool redraw);

protected:
    // The control's own handling; the base answers what is common.
    virtual LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam);
    virtual void Paint(gdi::HDC dc) = 0;
    // The style changed (SetControlStyle).
    virtual void StyleChanged() {}
    // The frame a control takes when it is given one (a drop-down list keeps its field's height).
    virtual gdi::TRect FitFrame(const gdi::TRect& frame) { return frame; }
    // Applies FitFrame to the current frame (after a font change, say).
    void Refit();
    virtual void TextChanged() {}

    int32_t Width() const { return fFrame.right - fFrame.left; }
    int32_t Height() const { return fFrame.bottom - fFrame.top; }
    gdi::TRect Client() const { return {0, 0, Width(), Height()}; }
    HFONT Font() const { return fFont ? fFont : GetDefaultControlFont(); }
    bool HasFocus() { return fHost && fHost->HasFocus(this); }
    bool HasCapture() { return fHost && fHost->HasCapture(this); }
    void Capture();
    void Release();
    void TakeFocus();
    void Invalidate();
    void Invalidate(const gdi::TRect& rect);
    bool StartTimer(uint32_t id, uint32_t intervalMs);
    void StopTimer(uint32_t id);
    uint32_t Modifiers() { return fHost ? fHost->Modifiers() : 0; }
    // WM_COMMAND to the parent with the code.
    LRESULT NotifyCommand(uint32_t code);
    // WM_NOTIFY to the parent with a record beginning with an NMHDR of the code.
    LRESULT NotifyRecord(NMHDR* header, int32_t code);
    // WM_HSCROLL or WM_VSCROLL to the parent.
    LRESULT NotifyScroll(bool vertical, uint32_t code, int32_t position);
    LRESULT ToParentWindow(uint32_t message, WPARAM wParam, LPARAM lParam);
    // The background of the parent behind a control that does not fill its frame.
    void FillBackground(gdi::HDC dc, const gdi::TRect& rect);

    uint32_t fStyle;
    uint32_t fExStyle;
    gdi::TRect fFrame;
    uint64_t fParent;
    std::u16string fText;
    HFONT fFont{nullptr};
    IControlHost* fHost{nullptr};
    std::optional<gdi::TRect> fRegion;

private:
    TSubclassProc fSubclass{nullptr};
    void* fSubclassContext{nullptr};
};

// The repeat of a held arrow or page: one timer at the repeat interval whose first ticks wait
// out the longer first delay.
struct TRepeat
{
    uint32_t fTicks{0};
    void Reset() { fTicks = 0; }
    bool Tick(uint32_t firstMs, uint32_t everyMs) { return ++fTicks * everyMs >= firstMs; }
};

// Makers of the classes, one in each control's file.
CControl* MakeButton(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text);
CControl* MakeComboList(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent,
                        std::u16string text);
CControl* MakeEditField(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent,
                        std::u16string text);
CControl* MakeScrollBar(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent,
                        std::u16string text);
CControl* MakeTrackbar(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text);
CControl* MakeProgressBar(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent,
                          std::u16string text);
CControl* MakeTabControl(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent,
                         std::u16string text);
CControl* MakeUpDown(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text);
CControl* MakeRichText(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text);

// The classic border of controls with WS_EX_CLIENTEDGE: a sunken 2-pixel edge; answers the inside.
gdi::TRect DrawClientEdge(gdi::HDC dc, const gdi::TRect& rect);

} // namespace NSControls
