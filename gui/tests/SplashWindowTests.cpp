// The splash screen in a real window (the library's SDL backend on an X display): the screen
// shows its picture and message where the window is, and a real click on the picture ends it.
#include "gui/tests/TestPictures.h"

#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CLumso.h"
#include "gui/graphics/CanvasStack.h"
#include "gui/views/SplashScreen.h"

#include "base/CallScopes.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <unistd.h>

using namespace NSTrasko;
using namespace NSGraphicsTests;

namespace {

using Clock = std::chrono::steady_clock;

bool HaveProgram(const char* name)
{
    return std::system((std::string("command -v ") + name + " > /dev/null 2>&1").c_str()) == 0;
}

// 0xAARRGGBB pixels of a PNG file, read by libpng.
bool ReadPng(const std::string& path, std::vector<uint32_t>& pixels, uint32_t& width)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(size_t(image.width) * image.height);
    width = image.width;
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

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

struct TSplashResults
{
    std::string shot;
    bool sawPicture{false};
    bool sawMessage{false};
    bool endedByClick{false};
    std::vector<uint32_t> reports;
};

// The application's part (the library deletes it after the run): canvases around every paint, the splash screen at start-up, and the
// checks driven from idle time while the loop runs.
class CSplashRun final : public NSSkarv::ISkarvRunBehavior
{
public:
    explicit CSplashRun(TSplashResults& results) : fResults(results) {}
    uint32_t Startup() override
    {
        CreateDrawingEnvironment(&fFetcher);
        fData.bitmap = MakePNGBitmapID(9150);
        fData.margins[0] = fData.margins[1] = fData.margins[2] = fData.margins[3] = 16;
        fData.displayTime = -1;
        fData.message = u"Loading";
        fData.messageFrame = CRect(16, 96, 136, 112);
        fData.messageColour = CColor(0, 0, 0, 255);
        fData.title = u"Tavorin";
        fSplash = NSSkarvGlue::NewModelessDialog<CSplashScreen>(0x800000, true, fData);
        fStart = Clock::now();
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t Idle(uint64_t* delay) override
    {
        *delay = 20;
        Step();
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t BeginDraw(NSSkarv::IDrawTools* tools) override
    {
        PushScreenCanvas(tools);
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t EndDraw(NSSkarv::IDrawTools*) override
    {
        PopCanvas();
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t Shutdown() override { return NSSkarv::kSkarvSuccess; }
    uint32_t QuitRequested() override { return NSSkarvUtils::GetSkarv()->Quit(); }
    uint32_t OpenApplication(int32_t) override { return NSSkarv::kSkarvSuccess; }
    uint32_t OpenDocuments(const char* const*, uint32_t) override { return NSSkarv::kSkarvSuccess; }
    uint32_t Reserved5() override { return NSSkarv::kSkarvSuccess; }
    uint32_t UpdateMenus(NSSkarv::IMenu*) override { return NSSkarv::kSkarvSuccess; }
    uint32_t DoCommand(const NSSkarv::TCommandEvent*, uint32_t* handled) override
    {
        *handled = 0;
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t GetCommandStatus(uint32_t, uint32_t* flag) override
    {
        *flag = 0;
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t ActivationChanged(uint32_t) override { return NSSkarv::kSkarvSuccess; }
    uint32_t SystemSettingsChanged() override { return NSSkarv::kSkarvSuccess; }
    uint32_t Reserved14() override { return NSSkarv::kSkarvSuccess; }
    uint32_t Reserved15() override { return NSSkarv::kSkarvSuccess; }
    uint32_t PostedMessage(int32_t, uint64_t) override { return NSSkarv::kSkarvSuccess; }
    void ReportResult(uint32_t code) override { fResults.reports.push_back(code); }

private:
    NSSkarv::TIntRect Content() const
    {
        NSSkarv::TIntRect frame{}, content{};
        fSplash->GetIWindow()->GetFrame(&frame);
        fSplash->GetIWindow()->FrameToContent(&frame, &content);
        return content;
    }

    void Step()
    {
        const bool late = Clock::now() - fStart > std::chrono::seconds(30);
        if (fTool.valid() && fTool.wait_for(std::chrono::seconds(0)) != std::future_status::ready && !late)
            return;
        if (late || !GetCurrentSplashScreen()) {
            NSSkarvUtils::GetSkarv()->Quit();
            return;
        }
        const NSSkarv::TIntRect c = Content();
        if (!fResults.sawPicture) {
            // Look at the screen until the window shows its picture.
            if (fTool.valid()) {
                fTool.get();
                std::vector<uint32_t> shot;
                uint32_t width = 0;
                if (ReadPng(fResults.shot, shot, width)) {
                    auto at = [&](int32_t x, int32_t y) {
                        return shot[size_t(c.top + y) * width + size_t(c.left + x)] | 0xFF000000u;
                    };
                    fResults.sawPicture = at(16 + 5, 16 + 5) == 0xFFFF8000u && at(16 + 30, 16 + 30) == 0xFF0000FFu &&
                                          at(16 + 119, 16 + 79) == 0xFFFF8000u;
                    for (int32_t y = 96; y < 112 && !fResults.sawMessage; ++y)
                        for (int32_t x = 16; x < 136; ++x)
                            fResults.sawMessage = fResults.sawMessage || (at(x, y) & 0xFFFFFF) < 0x404040;
                }
            }
            if (!fResults.sawPicture) {
                const std::string command = "import -window root " + fResults.shot + " 2>/dev/null";
                fTool = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
                return;
            }
        }
        if (fSplash->IsDone()) {
            fResults.endedByClick = true;
            WaitForSplashScreen();
            return;
        }
        if (!fClicked) {
            fClicked = true;
            const std::string command = "xdotool mousemove --sync " + std::to_string(c.left + 16 + 60) + " " +
                                        std::to_string(c.top + 16 + 40) + " click 1 > /dev/null 2>&1";
            fTool = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
        }
    }

    TSplashResults& fResults;
    CBitmapCacheFetcher fFetcher;
    CSplashScreenData fData;
    CSplashScreen* fSplash{nullptr};
    Clock::time_point fStart;
    std::future<int> fTool;
    bool fClicked{false};
};

} // namespace

TEST(SplashWindow, ShowsInARealWindowAndEndsAtAClick)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    if (!HaveProgram("xdotool") || !HaveProgram("import"))
        GTEST_SKIP() << "xdotool or ImageMagick missing (scripts/install-deps installs them)";
    static const Bytes picture = SplashPicture();
    static NSResources::TResource resource{"PNGF", 9150, nullptr, picture.data(), picture.size()};
    static NSResources::TResourceBundle bundle{&resource, 1};
    NSResources::RegisterBundle(&bundle);
    ASSERT_NE(NSSkarvUtils::BindSkarv(), nullptr);

    TSplashResults results;
    results.shot = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/splash-" +
                   std::to_string(getpid()) + ".png";
    CSplashRun* run = new (Skarv_New(sizeof(CSplashRun))) CSplashRun(results);
    NSSkarv::TRunRecord record{};
    EXPECT_EQ(NSSkarvUtils::GetSkarv()->Run(run, &record), NSSkarv::kSkarvSuccess);
    EXPECT_TRUE(results.sawPicture);
    EXPECT_TRUE(results.sawMessage);
    EXPECT_TRUE(results.endedByClick);
    EXPECT_TRUE(results.reports.empty());
    EXPECT_EQ(GetCurrentSplashScreen(), nullptr);
    if (const char* keep = std::getenv("TAVORIN_KEEP_SCREENSHOT"))
        std::rename(results.shot.c_str(), keep);
    else
        std::remove(results.shot.c_str());
    uint32_t cancelled = 0;
    NSSkarvUtils::GetSkarv()->CloseAllWindows(&cancelled);
    DestroyDrawingEnvironment();
    NSSkarvUtils::ReleaseSkarv();
}
