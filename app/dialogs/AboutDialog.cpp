/*
 * Shows a modeless box in which credits scroll upward over a fixed picture. ShowAboutDialog leads
 * to Show, which raises the box already open or creates one; the constructor sizes the window from
 * the background picture and fills it with a CAboutContents view. That view registers for idle
 * calls, and OnIdle hands the current time to Advance, which moves the scroll position and
 * invalidates the credits area so that Draw paints the new part. Two file-level variables record
 * the open box: the dialog's constructor sets them and its destructor clears them.
 */
#include "app/dialogs/AboutDialog.h"

#include "app/dialogs/ProgramDialogs.h"
#include "app/shell/ResourceIDs.h"
#include "framework/FrameworkClock.h"
#include "framework/services/CodeModule.h"
#include "gui/glue/ResourceText.h"
#include "gui/graphics/CanvasStack.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/Fonts.h"
#include "gui/graphics/CLumso.h"

#include <cmath>

namespace NSTavorin {

namespace {

bool gAboutDialogOpen = false;
// Not an owner: the pointer is valid from the end of the dialog's constructor until its destructor
// starts.
CAboutDialog* gAboutDialog = nullptr;

enum : int16_t { kBackgroundPicture = 11001, kCreditsPicture = 11003 };
constexpr NSTrasko::CColor kTextColour(119, 119, 119, 255);

NSTrasko::CBitmapID Picture(int16_t id) { return NSTrasko::MakePNGBitmapID(id); }

// A free function because the size is an argument of the dialog's base constructor, which runs
// before any member exists.
NSSkarv::TIntPoint BackgroundSize()
{
    const NSTrasko::CIntSize size = NSTrasko::GetBitmapSize(Picture(kBackgroundPicture));
    return {int32_t(size.width), int32_t(size.height)};
}

} // namespace

// ---- The contents

CAboutContents::CAboutContents(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, const std::string& name)
    : CABCView(parent, frame, name), fBackground(Picture(kBackgroundPicture)), fCredits(Picture(kCreditsPicture))
{
    // The scheduler gets a plain this, so the destructor has to unregister, or OnIdle could be
    // called on a destroyed view.
    NSTrasko::CIdleScheduler::GetInstance().Register(this, NSTrasko::kIdleEvery20ms);
}

CAboutContents::~CAboutContents() { NSTrasko::CIdleScheduler::GetInstance().Unregister(this); }

float CAboutContents::GetScrollLimit() const
{
    const float height = float(NSTrasko::GetBitmapSize(fCredits).height);
    return std::floor(height + 2 * kCreditsHeight - kWrapAllowance);
}

void CAboutContents::OnIdle() { Advance(NSTrasko::GetCurrentTimeMS()); }

void CAboutContents::Advance(int64_t nowMs)
{
    // Zero means no step has run yet. Taking the present time as the last one makes the first
    // elapsed time 0, so the credits start where they are instead of jumping.
    if (fLastIdleTime == 0)
        fLastIdleTime = nowMs;
    // The distance follows elapsed time, not the number of calls: 20 ms give 0.3 pixels, and a
    // late call of 100 ms gives 1.5.
    fScrollPosition += float(nowMs - fLastIdleTime) * kScrollSpeed;
    const float limit = GetScrollLimit();
    // Subtracting the limit rather than setting 0 keeps the overshoot: with a limit of 1498,
    // position 1498.2 goes on at about 0.2.
    if (fScrollPosition > limit)
        fScrollPosition -= limit;
    fLastIdleTime = nowMs;
    // Draw uses the shown position, so it must be updated before the invalidation. The rectangle
    // covers just the credits window, offset by the view's own corner.
    if (fScrollPosition != fShownScrollPosition) {
        fShownScrollPosition = fScrollPosition;
        const NSTrasko::CRect bounds = GetBounds();
        InvalidateRect(NSTrasko::CRect(bounds.left + kCreditsLeft, bounds.top + kCreditsTop,
                                       bounds.left + kCreditsLeft + kCreditsWidth,
                                       bounds.top + kCreditsTop + kCreditsHeight));
    }
}

std::u16string CAboutContents::VersionLine()
{
    return NSTrasko::GetCurrentModuleName() + u" " +
           NSSkarvUtils::FormatVersionText(NSTrasko::GetCurrentModuleVersion());
}

// Until the position reaches the window height, the source top would be negative, so that much is
// cut off and the drawing starts lower. Position 100.6 floors to 100: source top -87 becomes 0,
// destination top 87, height 100. Position 0 gives height 0, and from 187 on the window is full.
CAboutContents::TCreditsPart CAboutContents::CreditsPart(float shownPosition)
{
    const float s = std::floor(shownPosition);
    TCreditsPart part{s - kCreditsHeight, 0, kCreditsHeight};
    if (part.sourceTop < 0) {
        part.destinationTop -= part.sourceTop;
        part.height += part.sourceTop;
        part.sourceTop = 0;
    }
    return part;
}

void CAboutContents::Draw(NSSkarv::IDrawTools* tools)
{
    NSTrasko::PushScreenCanvas(tools);
    // Pops the canvas on every way out, exceptions included. It is declared before the context, so
    // the context is destroyed first, while the canvas is still pushed.
    struct TPop
    {
        ~TPop() { NSTrasko::PopCanvas(); }
    } pop;
    NSTrasko::CDrawContext context(tools);
    const NSTrasko::CRect bounds = GetBounds();
    context.DrawBitmap(bounds.left, bounds.top, fBackground);

    const NSTrasko::CFontSpec font(NSTrasko::kApplicationFontKind);
    const NSTrasko::TFontMetrics metrics = NSTrasko::CCanvasTextMeasurer(context).GetFontMetrics(font);
    // Adding the ascent turns the top edge of the line into its baseline.
    context.DrawTextAt(bounds.left + kVersionLeft, bounds.top + kVersionTop + metrics.ascent, VersionLine(), font,
                       kTextColour);

    const TCreditsPart part = CreditsPart(fShownScrollPosition);
    if (part.height > 0)
        context.DrawBitmapPart(bounds.left + kCreditsLeft, bounds.top + kCreditsTop + part.destinationTop, fCredits, 0,
                               part.sourceTop, kCreditsWidth, part.height);
}

// ---- The dialog

void ShowAboutDialog() { CAboutDialog::Show(); }

CAboutDialog* GetOpenAboutDialog() { return gAboutDialogOpen ? gAboutDialog : nullptr; }

void CAboutDialog::Show()
{
    if (gAboutDialogOpen && gAboutDialog) {
        gAboutDialog->BringToFront();
        return;
    }
    CAboutDialogData data;
    NSSkarvGlue::NewModelessDialog<CAboutDialog>(kModelessDialogStyle, true, data);
}

CAboutDialog::CAboutDialog(NSSkarv::IModelessDialog* kind, const CAboutDialogData&)
    : CABCModelessDialog(kind, BackgroundSize(), NSSkarvUtils::LoadResourceText(kAboutTitleText))
{
    NSSkarvGlue::CABCView* content = GetContentView();
    fContents = NSSkarvGlue::AdoptView(new CAboutContents(content, content->GetBounds(), "fContents"));
    gAboutDialogOpen = true;
    gAboutDialog = this;
}

CAboutDialog::~CAboutDialog()
{
    // The record is cleared before the contents are released, so GetOpenAboutDialog already
    // answers null during that teardown. The comparison leaves the record alone if it names
    // another dialog.
    if (gAboutDialog == this) {
        gAboutDialogOpen = false;
        gAboutDialog = nullptr;
    }
    try {
        fContents.reset();
    } catch (...) {}
}

} // namespace NSTavorin
