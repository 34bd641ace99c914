// The glue over the SDL2 backend in a real X server: a document window with child views shows
// what they draw at the size asked for, and a real click reaches the view under it. Without a
// display the test starts a private X server; without Xvfb, xdotool or ImageMagick it skips.

#include "gui/glue/WindowCreators.h"
#include "gui/tests/GlueTestKit.h"

#include "platform/skarv/tests/XDisplayKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using namespace NSSkarv;
using namespace NSSkarvGlue;
using namespace NSGlueTest;
using namespace NSXDisplayTest;
using NSTrasko::CRect;

namespace {

constexpr auto kPatience = std::chrono::seconds(20);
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

class GlueScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (Xvfb missing)";
        if (!HaveProgram("xdotool") || !HaveProgram("import"))
            GTEST_SKIP() << "xdotool or ImageMagick missing (scripts/install-deps installs them)";
        setenv("SKARV_BACKEND", "sdl", 1);
        try {
            fSkarv = NSSkarvUtils::BindSkarv();
        } catch (...) {
            GTEST_SKIP() << "the SDL2 backend did not start";
        }
    }
    void TearDown() override
    {
        fInput.Wait();
        if (fSkarv) {
            uint32_t cancelled = 0;
            fSkarv->CloseAllWindows(&cancelled);
            NSSkarvUtils::ReleaseSkarv();
        }
    }

    void Pump(int rounds)
    {
        for (int i = 0; i < rounds; ++i) {
            fSkarv->PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ISkarv* fSkarv{nullptr};
    CLog fLog;
    CXInput fInput;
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
    const std::string path = keep ? std::string(keep)
                                  : std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                        "/glue-screen-" + std::to_string(getpid()) + ".png";
    std::vector<std::string> wrong{"no screenshot"};
    uint32_t width = 0;
    uint32_t height = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!wrong.empty() && std::chrono::steady_clock::now() < deadline) {
        Pump(5);
        std::vector<uint32_t> shot;
        if (std::system(("import -window root " + path + " 2>/dev/null").c_str()) != 0 ||
            !ReadPng(path, shot, width, height))
            continue;
        wrong.clear();
        for (const Probe& p : probes) {
            const int64_t x = int64_t(screen.left) + p.x;
            const int64_t y = int64_t(screen.top) + p.y;
            const uint32_t seen =
                (x >= 0 && y >= 0 && x < width && y < height) ? (shot[size_t(y) * width + size_t(x)] | 0xFF000000u) : 0;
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

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && HaveProgram("Xvfb"))
        StartPrivateXServer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
