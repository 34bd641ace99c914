// The glue over the SDL2 backend in a real X server: a document window with child views shows
// what they draw at the size asked for, and a real click reaches the view under it. Without a
// display the test starts a private X server; without Xvfb, xdotool or ImageMagick it skips.

#include "gui/glue/Alerts.h"
#include "gui/glue/Menus.h"
#include "gui/glue/ViewBridge.h"
#include "gui/glue/WindowCreators.h"
#include "gui/tests/GlueTestKit.h"
#include "gui/tests/ScreenTestKit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace NSSkarv;
using namespace NSSkarvGlue;
using namespace NSGlueTest;
using namespace NSXDisplayTest;
using namespace NSScreenTest;
using NSTrasko::CRect;

namespace {

constexpr uint32_t kBackground = 0xFFD4D0C8;

struct CDocumentData
{
    CLog* fLog{nullptr};
};

class CScreenDocument : public CABCDocumentWindow
{
public:
    CScreenDocument(IDocumentWindow* kind, CDocumentData& data) : CABCDocumentWindow(kind, {360, 240}, u"Screen")
    {
        CABCView* content = GetContentView();
        fA = AdoptView(new CColourView(content, CRect(10, 10, 110, 110), "A", 0xFFFF0000, *data.fLog));
        fC = AdoptView(new CColourView(fA.get(), CRect(30, 30, 70, 70), "C", 0xFF0000FF, *data.fLog));
        fB = AdoptView(new CColourView(content, CRect(150, 10, 350, 110), "B", 0xFF00FF00, *data.fLog));
    }
    ~CScreenDocument() override
    {
        fC.reset();
        fA.reset();
        fB.reset();
    }

    std::shared_ptr<CColourView> fA, fB, fC;
};

class GlueScreen : public CScreenTest
{
protected:
    CLog fLog;
};

TEST_F(GlueScreen, ADocumentWindowShowsItsViewsAtItsSizeAndTakesARealClick)
{
    CDocumentData data{&fLog};
    CScreenDocument* window = NewDocumentWindow<CScreenDocument>(0xF00000, true, data);
    ASSERT_NE(window, nullptr);
    const TIntRect screen = LocalToGlobal(window, TIntRect{0, 0, 360, 240});
    const CRect bounds = window->GetContentView()->GetBounds();
    EXPECT_EQ(bounds.right - bounds.left, 360.0f);
    EXPECT_EQ(bounds.bottom - bounds.top, 240.0f);

    // Inside: the three views and the background; just outside the right and bottom edges: not
    // the window's background any more (the size on screen).
    struct Probe
    {
        int32_t x, y;
        uint32_t colour;
        bool equal;
    } const probes[] = {
        {20, 20, 0xFFFF0000, true},    {50, 50, 0xFF0000FF, true},     {200, 60, 0xFF00FF00, true},
        {355, 235, kBackground, true}, {361, 120, kBackground, false}, {100, 241, kBackground, false},
    };
    const char* keep = std::getenv("GLUE_SCREENSHOT");
    const std::string path = keep ? std::string(keep) + "-window.png"
                                  : std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                        "/glue-screen-" + std::to_string(getpid()) + ".png";
    std::vector<std::string> wrong{"no screenshot"};
    uint32_t width = 0;
    uint32_t height = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!wrong.empty() && std::chrono::steady_clock::now() < deadline) {
        Pump(5);
        const TScreenShot shot = TakeScreenShot(path);
        if (shot.width == 0)
            continue;
        width = shot.width;
        height = shot.height;
        wrong.clear();
        for (const Probe& p : probes) {
            const uint32_t seen = shot.At(int64_t(screen.left) + p.x, int64_t(screen.top) + p.y);
            if ((seen == p.colour) != p.equal)
                wrong.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
        }
    }
    EXPECT_TRUE(wrong.empty()) << "pixels differ at " << (wrong.empty() ? std::string() : wrong.front());
    EXPECT_EQ(width, 1280u);
    EXPECT_EQ(height, 1024u);
    if (!keep)
        std::remove(path.c_str());

    fInput.Run("mousemove --sync " + std::to_string(screen.left + 250) + " " + std::to_string(screen.top + 50) +
               " click 1");
    const auto clickDeadline = std::chrono::steady_clock::now() + kPatience;
    while (std::count(fLog.begin(), fLog.end(), "Mouse B 46") == 0 && std::chrono::steady_clock::now() < clickDeadline)
        Pump(1);
    EXPECT_EQ(fLog, (CLog{"Mouse B 44", "Mouse B 46"}));
}

// Runs inside a small window's own loop: once a newer window shows its drawing, takes screenshots
// until the rectangle `look` of that window holds enough pixels unlike the window's background (its
// text), then types the keys into it with xdotool. Past the patience it pushes Escape itself.
class CShootWhenShown final : public CWhenWindowOpens
{
public:
    CShootWhenShown(std::string keys, TIntRect look, std::string keep)
        : fKeys(std::move(keys)), fLook(look), fKeep(std::move(keep))
    {}

    int fDiffering{0};

protected:
    bool Act(SDL_Window* window) override
    {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        const std::string path = fKeep.empty() ? std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                                     "/glue-small-" + std::to_string(getpid()) + ".png"
                                               : fKeep;
        // The window's background is read once it shows its drawing.
        const bool drawn = Drawn(window, path);
        const TScreenShot shot = ReadScreenShot(path);
        if (fKeep.empty())
            std::remove(path.c_str());
        if (!drawn || shot.width == 0)
            return false;
        auto at = [&](int32_t px, int32_t py) { return shot.At(int64_t(x) + px, int64_t(y) + py); };
        const uint32_t background = at(w - 3, h - 3);
        int differing = 0;
        for (int32_t py = fLook.top; py < std::min<int32_t>(fLook.bottom, h); ++py)
            for (int32_t px = fLook.left; px < std::min<int32_t>(fLook.right, w); ++px)
                if (at(px, py) != background)
                    ++differing;
        fDiffering = differing;
        if (differing < 30)
            return false;
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " key --delay 30 " + fKeys);
        return true;
    }

private:
    std::string fKeys;
    TIntRect fLook;
    std::string fKeep;
};

TEST_F(GlueScreen, AnAlertAndAPopupMenuDrawTheirTexts)
{
    CDocumentData data{&fLog};
    CScreenDocument* window = NewDocumentWindow<CScreenDocument>(0xF00000, true, data);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntilShown(window->GetIWindow()));
    const char* keep = std::getenv("GLUE_SCREENSHOT");
    const std::string keepAlert = keep ? std::string(keep) + "-alert.png" : std::string();
    const std::string keepPopup = keep ? std::string(keep) + "-popup.png" : std::string();

    // The message row of the alert; Return presses the default button, the last of the markup.
    auto* alert = NSSkarvTest::NewOwned<CShootWhenShown>("Return", TIntRect{64, 36, 300, 52}, keepAlert);
    uint32_t timer = 0;
    ASSERT_EQ(fSkarv->StartTimer(alert, 100, 1, &timer), kSkarvSuccess);
    EXPECT_EQ(NSSkarvUtils::ShowAlertText(u"[NOTE][Too many slices!]Would you like to use the first 32 slices?"
                                          u"[Cancel][OK]"),
              NSSkarvUtils::kAlertResultButton1);
    EXPECT_GE(alert->fDiffering, 30); // the library deletes the listener when its timer stops
    fSkarv->StopTimer(timer);

    // The longest title of the program's alerts, with device names in it, wraps: its second line
    // fills the row that a title of one line leaves empty above the message.
    const std::string keepLong = keep ? std::string(keep) + "-long-title.png" : std::string();
    auto* longTitle = NSSkarvTest::NewOwned<CShootWhenShown>("Return", TIntRect{64, 30, 420, 36}, keepLong);
    ASSERT_EQ(fSkarv->StartTimer(longTitle, 100, 1, &timer), kSkarvSuccess);
    EXPECT_EQ(NSSkarvUtils::ShowAlertText(
                  u"[NOTE][Your last used audio device \u201CTavorin Output\u201D couldn\u2019t be found. Tavorin will "
                  u"use \u201CTavorin Output (2).\u201D]If you want to use the previously selected device "
                  u"\u201CTavorin Output,\u201D make sure that it is connected and turned on. Then open "
                  u"Tavorin\u2019s Preferences dialog and reselect the device.[OK]"),
              NSSkarvUtils::kAlertResultButton1);
    EXPECT_GE(longTitle->fDiffering, 30) << "the title's second line is not drawn";
    fSkarv->StopTimer(timer);

    // A popup menu of a view; its item texts are drawn, and Down Return picks the second item.
    std::u16string title;
    NSSkarvUtils::TMenuItems items =
        NSSkarvUtils::ParseMenuText(u"T;Lock Slice=20250;Mute Slice=20252;Unlock Slice=20251", title);
    for (uint32_t command : {20250, 20251, 20252})
        NSSkarvUtils::SetMenuItemFlag(items, command, true);
    auto* popup = NSSkarvTest::NewOwned<CShootWhenShown>("Down Down Return", TIntRect{0, 0, 200, 60}, keepPopup);
    ASSERT_EQ(fSkarv->StartTimer(popup, 100, 1, &timer), kSkarvSuccess);
    uint16_t chosen = 99;
    EXPECT_TRUE(window->fA->PopupMenuAtPoint({20, 20}, true, items, chosen));
    EXPECT_GE(popup->fDiffering, 30);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(chosen, 1);
}

// The colour families of an alert icon's pixels: the face around it, its sign's colour, the
// symbol on the sign, and the blends of their edges.
enum EIconShade { kShadeFace, kShadeRed, kShadeBlue, kShadeAmber, kShadeWhite, kShadeInk, kShadeBlend };

EIconShade IconShade(uint32_t pixel)
{
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    if ((pixel & 0xFFFFFF) == (kBackground & 0xFFFFFF))
        return kShadeFace;
    if (r >= 0xF0 && g >= 0xF0 && b >= 0xF0)
        return kShadeWhite;
    if (r <= 0x60 && g <= 0x60 && b <= 0x60)
        return kShadeInk;
    if (r >= 0xC0 && g <= 0x70 && b <= 0x70)
        return kShadeRed;
    if (b >= 0xE0 && r <= 0x70)
        return kShadeBlue;
    if (r >= 0xE0 && g >= 0x90 && g <= 0xD0 && b <= 0x70)
        return kShadeAmber;
    return kShadeBlend;
}

struct TIconProbe
{
    int32_t x, y; // in the icon's 32 x 32 square at (16, 16) of the alert
    EIconShade shade;
};

// Once the alert shows: screenshots until its icon's square holds the probes' shades and edges
// blended into the face, then Return. The last screenshot of the alert is kept at `keep`.
class CShootIcon final : public CWhenWindowOpens
{
public:
    CShootIcon(std::vector<TIconProbe> probes, std::string keep) : fProbes(std::move(probes)), fKeep(std::move(keep)) {}

    std::string fWrong{"not shown"};

protected:
    bool Act(SDL_Window* window) override
    {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        const TScreenShot shot = TakeScreenShot(fKeep, std::to_string(w) + "x" + std::to_string(h) + "+" +
                                                           std::to_string(x) + "+" + std::to_string(y));
        if (shot.width == 0)
            return false;
        auto at = [&](int32_t px, int32_t py) { return shot.At(16 + px, 16 + py); };
        fWrong.clear();
        for (const TIconProbe& p : fProbes)
            if (IconShade(at(p.x, p.y)) != p.shade)
                fWrong += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        int blended = 0;
        for (int32_t py = 0; py < 32; ++py)
            for (int32_t px = 0; px < 32; ++px)
                blended += IconShade(at(px, py)) == kShadeBlend ? 1 : 0;
        if (blended < 40)
            fWrong += "hard edges";
        if (!fWrong.empty())
            return false;
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " key Return");
        return true;
    }

private:
    std::vector<TIconProbe> fProbes;
    std::string fKeep;
};

// Each alert kind shows its sign where the icon stands: a red octagon with a white cross, a blue
// disc with a white "i", an amber triangle with a dark "!". The screenshots are kept as
// artefacts/alert-stop.png, -note.png and -warn.png in the build folder.
TEST_F(GlueScreen, EachAlertKindShowsItsIcon)
{
    CDocumentData data{&fLog};
    CScreenDocument* window = NewDocumentWindow<CScreenDocument>(0xF00000, true, data);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntilShown(window->GetIWindow()));
    const std::vector<TIconProbe> corners = {
        {1, 1, kShadeFace}, {30, 1, kShadeFace}, {1, 30, kShadeFace}, {30, 30, kShadeFace}};
    struct TCase
    {
        const char* name;
        std::u16string markup;
        std::vector<TIconProbe> probes;
    } const cases[] = {
        {"stop",
         u"[STOP][Out of Memory]The operation could not be completed because there is not enough memory "
         u"available.[OK]",
         {{15, 15, kShadeWhite}, {12, 12, kShadeWhite}, {19, 12, kShadeWhite}, {16, 4, kShadeRed}, {4, 16, kShadeRed}}},
        {"note",
         u"[NOTE]Do you want to move the left locator to the first slice point?[No][Yes]",
         {{15, 9, kShadeWhite}, {15, 12, kShadeBlue}, {15, 19, kShadeWhite}, {6, 16, kShadeBlue}}},
        {"warn",
         u"[WARN][The file already exists!]There is already a file by the name \u201CLoop.wav\u201D.[Replace]"
         u"[Cancel]",
         {{15, 14, kShadeInk}, {15, 20, kShadeAmber}, {15, 23, kShadeInk}, {8, 25, kShadeAmber}, {15, 31, kShadeFace}}},
    };
    const std::string folder = std::string(TAVORIN_BINARY_DIR) + "/artefacts";
    std::filesystem::create_directories(folder);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TIconProbe> probes = c.probes;
        probes.insert(probes.end(), corners.begin(), corners.end());
        auto* shooter = NSSkarvTest::NewOwned<CShootIcon>(probes, folder + "/alert-" + c.name + ".png");
        uint32_t timer = 0;
        ASSERT_EQ(fSkarv->StartTimer(shooter, 100, 1, &timer), kSkarvSuccess);
        EXPECT_EQ(NSSkarvUtils::ShowAlertText(c.markup), NSSkarvUtils::kAlertResultButton1);
        EXPECT_EQ(shooter->fWrong, "") << "the icon's pixels differ";
        fSkarv->StopTimer(timer);
    }
}

// A modal dialog of one colour that Escape closes.
class CScreenDialog : public CABCModalDialog
{
public:
    CScreenDialog(IModalDialog* kind, CLog& log) : CABCModalDialog(kind, {240, 120}, u"Placed")
    {
        fFace = AdoptView(new CColourView(GetContentView(), CRect(0, 0, 240, 120), "D", 0xFFFF00FF, log));
    }
    ~CScreenDialog() override { fFace.reset(); }
    bool HandleKey(const TKeyEvent* event) override
    {
        if (event->fKey.fCode != kKeyEscape)
            return false;
        Close();
        return true;
    }

private:
    std::shared_ptr<CColourView> fFace;
};

// Once the dialog shows: where its window is, and a screenshot with its colour at the centre of
// the document window; then Escape.
class CShootDialog final : public CWhenWindowOpens
{
public:
    explicit CShootDialog(TIntRect document, std::string keep) : fDocument(document), fKeep(std::move(keep)) {}

    TIntRect fDialog{};
    uint32_t fAtDocumentCentre{0};

protected:
    bool Act(SDL_Window* window) override
    {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        const std::string path = fKeep.empty() ? std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                                     "/glue-dialog-" + std::to_string(getpid()) + ".png"
                                               : fKeep;
        const TScreenShot shot = TakeScreenShot(path);
        if (fKeep.empty())
            std::remove(path.c_str());
        const uint32_t seen =
            shot.width ? shot.At((fDocument.left + fDocument.right) / 2, (fDocument.top + fDocument.bottom) / 2) : 0;
        if (seen != 0xFFFF00FF)
            return false; // not drawn yet
        fDialog = {x, y, x + w, y + h};
        fAtDocumentCentre = seen;
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " key Escape");
        return true;
    }

private:
    TIntRect fDocument;
    std::string fKeep;
};

TEST_F(GlueScreen, AModalDialogOpensCentredOnTheDocumentWindowWhereverItIs)
{
    CDocumentData data{&fLog};
    CScreenDocument* window = NewDocumentWindow<CScreenDocument>(0xF00000, true, data);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntilShown(window->GetIWindow()));
    const char* keep = std::getenv("GLUE_SCREENSHOT");
    // The document window in two places on the screen; the dialog comes up over it each time.
    const TIntPoint places[] = {{60, 80}, {820, 600}};
    for (const TIntPoint& at : places) {
        TDocumentWindowState state;
        window->GetWindowState(state);
        const TIntRect frame = state.fPlacement.fFrame;
        state.fPlacement.fFrame = {at.x, at.y, at.x + frame.right - frame.left, at.y + frame.bottom - frame.top};
        window->SetWindowState(state);
        ASSERT_TRUE(PumpUntilShown(window->GetIWindow()));
        const TIntRect document = LocalToGlobal(window, TIntRect{0, 0, 360, 240});
        auto* shoot = NSSkarvTest::NewOwned<CShootDialog>(
            document, keep ? std::string(keep) + "-dialog-" + std::to_string(at.x) + ".png" : std::string());
        uint32_t timer = 0;
        ASSERT_EQ(fSkarv->StartTimer(shoot, 100, 1, &timer), kSkarvSuccess);
        DoModalDialog<CScreenDialog>(0, true, 0, fLog);
        EXPECT_EQ(shoot->fAtDocumentCentre, 0xFFFF00FFu) << "the dialog covers the document window's centre";
        const int32_t dx = (shoot->fDialog.left + shoot->fDialog.right) / 2 - (document.left + document.right) / 2;
        const int32_t dy = (shoot->fDialog.top + shoot->fDialog.bottom) / 2 - (document.top + document.bottom) / 2;
        // Centred on the window's frame, whose title and menu bar lie above the content.
        EXPECT_LE(std::abs(dx), 2) << at.x;
        EXPECT_LE(std::abs(dy), 30) << at.y;
        fSkarv->StopTimer(timer);
    }
}

} // namespace
