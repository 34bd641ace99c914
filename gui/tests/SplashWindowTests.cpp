// The splash screen in a real window (the library's SDL backend on an X display): the screen
// shows its picture and message where the window is, and a real click on the picture ends it.
#include "gui/tests/ScreenTestKit.h"
#include "gui/tests/TestPictures.h"

#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CLumso.h"
#include "gui/views/SplashScreen.h"

#include "base/CallScopes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace NSTrasko;
using namespace NSGraphicsTests;
using namespace NSScreenTest;

namespace {

using Clock = std::chrono::steady_clock;

// A 120 x 80 orange picture with a blue square at (20, 20)-(40, 40).
Bytes SplashPicture()
{
    Bytes rgb;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool square = x >= 20 && x < 40 && y >= 20 && y < 40;
            rgb.insert(rgb.end(), {uint8_t(square ? 0 : 255), uint8_t(square ? 0 : 128), uint8_t(square ? 255 : 0)});
        }
    return WritePNG(120, 80, false, rgb);
}

// Belongs to the test and is filled by CSplashRun through a reference, so that the findings can
// still be checked after the loop has ended.
struct TSplashResults
{
    std::string shot;
    bool sawPicture{false};
    bool sawMessage{false};
    bool endedByClick{false};
    std::vector<uint32_t> reports;
};

// The splash screen at start-up, and the checks driven from idle time while the loop runs.
class CSplashRun final : public CScreenRun
{
public:
    explicit CSplashRun(TSplashResults& results) : CScreenRun(results.reports), fResults(results) {}

protected:
    void OnStartup() override
    {
        CreateDrawingEnvironment(&fFetcher);
        // The number must match the PNGF resource that the test registers before it starts the
        // loop.
        fData.bitmap = MakePNGBitmapID(9150);
        fData.margins[0] = fData.margins[1] = fData.margins[2] = fData.margins[3] = 16;
        fData.displayTime = -1;
        fData.message = u"Loading";
        // Directly below the picture: the margin of 16 plus 80 rows gives top 96, and 16 plus 120
        // columns gives right 136.
        fData.messageFrame = CRect(16, 96, 136, 112);
        fData.messageColour = CColor(0, 0, 0, 255);
        fData.title = u"Tavorin";
        fSplash = NSSkarvGlue::NewModelessDialog<CSplashScreen>(0x800000, true, fData);
        fStart = Clock::now();
    }

private:
    // One stage per idle call: take a screenshot, read it at a later call, repeat until picture
    // and message are both seen, then click once and wait for the splash screen to finish. Nothing
    // here blocks on a tool, so the window can go on painting and taking events.
    void Step() override
    {
        // After 90 seconds the run quits even while a tool is still running, and the flags left
        // false make the test fail.
        const bool late = Clock::now() - fStart > std::chrono::seconds(90);
        if (ToolRuns() && !late)
            return;
        // Checked before fSplash is used below, as the pointer is not cleared when the splash
        // screen goes away.
        if (late || !GetCurrentSplashScreen()) {
            NSSkarvUtils::GetSkarv()->Quit();
            return;
        }
        const NSSkarv::TIntRect c = ContentOnScreen(fSplash->GetIWindow());
        if (!fResults.sawPicture || !fResults.sawMessage) {
            // Look at the screen until the window shows its picture and its message.
            if (fShotTaken) {
                const NSXDisplayTest::TScreenShot shot = NSXDisplayTest::ReadScreenShot(fResults.shot);
                // A width of 0 means that no picture could be read; the code below then asks for a
                // new one.
                if (shot.width != 0) {
                    auto at = [&](int32_t x, int32_t y) { return shot.At(c.left + x, c.top + y); };
                    // Picture pixels (5, 5) and (119, 79) are orange and (30, 30) lies in the blue
                    // square. The last of them is the far corner, so a picture that is cut off or
                    // scaled down does not pass.
                    fResults.sawPicture = at(16 + 5, 16 + 5) == 0xFFFF8000u && at(16 + 30, 16 + 30) == 0xFF0000FFu &&
                                          at(16 + 119, 16 + 79) == 0xFFFF8000u;
                    fResults.sawMessage = false;
                    // Looks for one dark pixel in the message frame. The alpha byte is masked off
                    // first; black text gives 0 and passes, a white ground gives 0xFFFFFF and does
                    // not.
                    for (int32_t y = 96; y < 112 && !fResults.sawMessage; ++y)
                        for (int32_t x = 16; x < 136; ++x)
                            fResults.sawMessage = fResults.sawMessage || (at(x, y) & 0xFFFFFF) < 0x404040;
                }
            }
            if (!fResults.sawPicture || !fResults.sawMessage) {
                // Tells the next step that gets past ToolRuns that there is a file to read.
                fShotTaken = true;
                RunTool("import -window root " + fResults.shot + " 2>/dev/null");
                return;
            }
        }
        if (fSplash->IsDone()) {
            fResults.endedByClick = true;
            WaitForSplashScreen();
            return;
        }
        // The flag allows a single click, since this point is reached again at each idle call
        // until the splash screen is done.
        if (!fClicked) {
            fClicked = true;
            // Aims at the middle of the 120 x 80 picture, 60 and 40 pixels in from its corner at
            // (16, 16).
            RunTool("xdotool mousemove --sync " + std::to_string(c.left + 16 + 60) + " " +
                    std::to_string(c.top + 16 + 40) + " click 1 > /dev/null 2>&1");
        }
    }

    TSplashResults& fResults;
    CBitmapCacheFetcher fFetcher;
    CSplashScreenData fData;
    CSplashScreen* fSplash{nullptr};
    Clock::time_point fStart;
    bool fShotTaken{false};
    bool fClicked{false};
};

class SplashWindow : public CScreenTest
{
protected:
    // Undoes the CreateDrawingEnvironment of OnStartup while the library is still bound.
    void ReleaseSession() override { DestroyDrawingEnvironment(); }
};

} // namespace

TEST_F(SplashWindow, ShowsInARealWindowAndEndsAtAClick)
{
    // The bundle points to the resource and the resource to these bytes. Static storage keeps the
    // whole chain valid after the test returns.
    static const Bytes picture = SplashPicture();
    static NSResources::TResource resource{"PNGF", 9150, nullptr, picture.data(), picture.size()};
    static NSResources::TResourceBundle bundle{&resource, 1};
    NSResources::RegisterBundle(&bundle);

    TSplashResults results;
    results.shot = ShotPath("splash");
    // Built in memory from Skarv_New and handed to Run; the test does not delete it itself.
    CSplashRun* run = new (Skarv_New(sizeof(CSplashRun))) CSplashRun(results);
    NSSkarv::TRunRecord record{};
    EXPECT_EQ(fSkarv->Run(run, &record), NSSkarv::kSkarvSuccess);
    EXPECT_TRUE(results.sawPicture);
    EXPECT_TRUE(results.sawMessage);
    EXPECT_TRUE(results.endedByClick);
    EXPECT_TRUE(results.reports.empty());
    EXPECT_EQ(GetCurrentSplashScreen(), nullptr);
    KeepOrRemoveShot(results.shot);
}
