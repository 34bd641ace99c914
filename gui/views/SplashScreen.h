// The framework's splash screen: a modeless dialog showing one picture with a margin and an
// optional line of text, centred on its monitor, done after a display time or at a click.
#pragma once

#include "gui/views/BitmapView.h"
#include "gui/views/StaticViews.h"

#include "gui/glue/WindowKinds.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/Fonts.h"

#include "framework/CColor.h"

#include <cstdint>
#include <memory>
#include <string>

namespace NSTrasko {

struct CSplashScreenData
{
    CBitmapID bitmap;
    float margins[4]{}; // left, top, right, bottom
    // Milliseconds; negative: until the user clicks.
    int64_t displayTime{0};
    std::u16string message; // empty: no message view
    CRect messageFrame;
    CFontSpec messageFont{kSystemFontKind};
    CColor messageColour{0, 0, 0, 255};
    std::u16string title;
};

// Notices a press on its frame and lets it go on to the views below.
class CClickableView : public NSSkarvGlue::CABCView
{
public:
    CClickableView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::string& name)
        : CABCView(parent, frame, name)
    {}
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    std::vector<CRect> GetMouseRects() override { return {GetBounds()}; }
    bool IsClicked() const { return fClicked; }

private:
    bool fClicked{false};
};

class CSplashScreen : public NSSkarvGlue::CABCModelessDialog
{
public:
    // Made by the glue's modeless-dialog creator; the current splash screen until destroyed.
    CSplashScreen(NSSkarv::IModelessDialog* dialog, const CSplashScreenData& data);
    ~CSplashScreen() override;

    virtual bool IsDone() const;
    int64_t GetStartTime() const { return fStartTime; }
    int64_t GetDisplayTime() const { return fDisplayTime; }
    CStaticTextView* GetMessageView() const { return fMessageView.get(); }

    // The picture's size plus the margins, each sum truncated.
    static NSSkarv::TIntPoint GetContentSize(const CBitmapID& bitmap, const float margins[4]);

private:
    int64_t fStartTime;
    int64_t fDisplayTime;
    std::shared_ptr<CClickableView> fClickableView;
    std::shared_ptr<CBitmapView> fBitmapView;
    std::shared_ptr<CStaticTextView> fMessageView;
    CBitmapID fBitmap;
};

// Null when no splash screen is shown.
CSplashScreen* GetCurrentSplashScreen();
// Keeps the user interface going until the current splash screen is done, then closes it.
void WaitForSplashScreen();

} // namespace NSTrasko
