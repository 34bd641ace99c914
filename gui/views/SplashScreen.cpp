/*
 * Puts up a splash dialog and decides when it is over. The constructor builds the views, centres
 * the window and registers the dialog in a file-wide pointer, which the destructor clears again.
 * WaitForSplashScreen reaches the dialog through that pointer, asks IsDone between event pumps and
 * closes it once the answer is true.
 */
#include "gui/views/SplashScreen.h"

#include "gui/glue/Screens.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"

#include "framework/FrameworkClock.h"

namespace NSTrasko {

namespace {

CSplashScreen* gCurrentSplashScreen = nullptr;

constexpr uint32_t kMouseDown = 44;

} // namespace

// The flag stays set once a press is seen, so a click that falls between two polls of IsDone is
// not lost.
bool CClickableView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    if (event && event->fKind == kMouseDown)
        fClicked = true;
    return false;
}

NSSkarv::TIntPoint CSplashScreen::GetContentSize(const CBitmapID& bitmap, const float margins[4])
{
    const CIntSize size = GetBitmapSize(bitmap);
    return {TruncateToInt32(float(size.width) + margins[0] + margins[2]),
            TruncateToInt32(float(size.height) + margins[1] + margins[3])};
}

CSplashScreen::CSplashScreen(NSSkarv::IModelessDialog* dialog, const CSplashScreenData& data)
    : CABCModelessDialog(dialog, GetContentSize(data.bitmap, data.margins), data.title), fStartTime(GetCurrentTimeMS()),
      fDisplayTime(data.displayTime), fBitmap(data.bitmap)
{
    // Picture and click view share this frame, so a press in the margin does not count as a click.
    const CIntSize size = GetBitmapSize(fBitmap);
    const CRect frame(data.margins[0], data.margins[1], data.margins[0] + float(size.width),
                      data.margins[1] + float(size.height));
    NSSkarvGlue::CABCView* content = GetContentView();
    fClickableView = NSSkarvGlue::AdoptView(new CClickableView(content, frame, "fClickableView"));
    fBitmapView = NSSkarvGlue::AdoptView(new CBitmapView(content, frame, "fBitmapView", fBitmap, false));
    if (!data.message.empty()) {
        fMessageView =
            NSSkarvGlue::AdoptView(new CStaticTextView(content, data.messageFrame, data.message, data.messageFont,
                                                       CStaticTextView::kSingleLine, nullptr, "fMessageView"));
        fMessageView->SetColour(data.messageColour);
        fMessageView->SetDimWhenDisabled(false);
    }
    // Centred in the usable area of the monitor it overlaps most.
    NSSkarv::TModelessDialogState state;
    GetWindowState(state);
    const NSSkarv::TScreenInfo screens = NSSkarvUtils::GetScreenInfo();
    NSSkarv::TIntRect& placed = state.fPlacement.fFrame;
    const NSSkarv::TIntRect& area = screens.fMonitors[NSSkarvUtils::FindMonitor(screens, placed)].fUsable;
    // The size is taken before the edges are overwritten, as right and bottom are rebuilt from it.
    // An area from 0 to 1920 and a width of 400 give left 760 and right 1160.
    const int32_t width = placed.right - placed.left, height = placed.bottom - placed.top;
    placed.left = area.left + (area.right - area.left - width) / 2;
    placed.top = area.top + (area.bottom - area.top - height) / 2;
    placed.right = placed.left + width;
    placed.bottom = placed.top + height;
    SetWindowState(state);
    // Registered last, so a constructor that throws leaves no pointer to a half-built dialog.
    gCurrentSplashScreen = this;
}

CSplashScreen::~CSplashScreen()
{
    try {
        fClickableView.reset();
        fBitmapView.reset();
        fMessageView.reset();
    } catch (...) {}
    // A newer splash screen may have taken over the pointer and must stay registered.
    if (gCurrentSplashScreen == this)
        gCurrentSplashScreen = nullptr;
}

bool CSplashScreen::IsDone() const
{
    if (fDisplayTime < 0)
        return fClickableView && fClickableView->IsClicked();
    // A start of 5000 and a display time of 3000 end at 8000; a display time of 0 is done at the
    // first check.
    return GetCurrentTimeMS() >= fStartTime + fDisplayTime;
}

CSplashScreen* GetCurrentSplashScreen() { return gCurrentSplashScreen; }

void WaitForSplashScreen()
{
    // Read afresh each round: pumping events can destroy the dialog, whose destructor clears the
    // pointer and so ends the loop.
    while (CSplashScreen* splash = gCurrentSplashScreen) {
        if (splash->IsDone()) {
            splash->Close();
            return;
        }
        NSSkarvUtils::CheckSkarvResult(NSSkarvUtils::GetSkarv()->PumpEvents());
        SleepForClockTicks(MicrosecondsToClockTicks(10000));
    }
}

} // namespace NSTrasko
