#pragma once
// The about box: one modeless window showing the background picture, the program's name and
// version, and the credits scrolling slowly upward through a window inside the box. Only one
// exists at a time.
#include "app/dialogs/DialogScheme.h"
#include "framework/IdleScheduler.h"
#include "gui/glue/CABCView.h"
#include "gui/graphics/BitmapCache.h"

namespace NSTavorin {

struct CAboutDialogData
{};

class CAboutContents final : public NSSkarvGlue::CABCView, public NSTrasko::IIdleable
{
public:
    static constexpr float kScrollSpeed = 0.015f; // pixels a millisecond
    static constexpr float kWrapAllowance = 243.1f;
    static constexpr float kCreditsLeft = 36, kCreditsTop = 66, kCreditsWidth = 200, kCreditsHeight = 187;
    static constexpr float kVersionLeft = 25, kVersionTop = 325;

    CAboutContents(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, const std::string& name);
    ~CAboutContents() override;

    void Draw(NSSkarv::IDrawTools* tools) override;
    void OnIdle() override;
    // One idle step at the time given.
    void Advance(int64_t nowMs);

    float GetScrollPosition() const { return fScrollPosition; }
    float GetShownScrollPosition() const { return fShownScrollPosition; }
    void SetScrollPosition(float position) { fScrollPosition = position; }
    // floor(credits height + 2 window heights - allowance): 1498 for the 1368-pixel credits.
    float GetScrollLimit() const;
    // The program's name, one space and its version.
    static std::u16string VersionLine();

    // Where the credits part is drawn for a shown position: the source top, the destination
    // top (relative to the view) and the height; nothing when the height is not positive.
    struct TCreditsPart
    {
        float sourceTop, destinationTop, height;
    };
    static TCreditsPart CreditsPart(float shownPosition);

private:
    NSTrasko::CBitmapID fBackground;
    NSTrasko::CBitmapID fCredits;
    int64_t fLastIdleTime{0};
    float fScrollPosition{0};
    float fShownScrollPosition{0};
};

class CAboutDialog final : public NSSkarvGlue::CABCModelessDialog
{
public:
    // Brings the open box back, or opens one.
    static void Show();

    CAboutDialog(NSSkarv::IModelessDialog* kind, const CAboutDialogData& data);
    ~CAboutDialog() override;

    CAboutContents& GetContents() const { return *fContents; }

private:
    std::shared_ptr<CAboutContents> fContents;
};

CAboutDialog* GetOpenAboutDialog();

} // namespace NSTavorin
