// The widget library in a real window (SDL2 backend, X server): a toolbar row
// of drawn buttons and a kit push button, pressed with real clicks from
// xdotool and checked on screenshots of the whole screen.

#include <gtest/gtest.h>

#include <SDL.h>
#include <functional>
#include <memory>
#include <string>

#include "libs/tindra/Tindra.h"
#include "libs/tindra/tests/TindraTestKit.h"
#include "platform/skarv/tests/SkarvTestKit.h"
#include "platform/skarv/tests/XDisplayKit.h"

using namespace NSTindra;
using namespace NSTindraTest;
using namespace NSSkarvTest;
using namespace NSXDisplayTest;
using NSSkarv::IView;
using NSSkarv::TIntRect;

namespace {

// Opens a document window on a real X display, lays out a toolbar row and a push button in it, and
// presses them with xdotool. The test pumps the window library's events itself in pumpUntil, so
// real clicks are taken in while it waits there. Results are read in two ways: press counts kept
// by the handlers, and pixels from a screenshot of the root window. main has to deal with a
// missing display before the tests run, because the test skips itself when DISPLAY is not set.
constexpr uint64_t kPatienceMs = 20000;

// HandleMouseDown leaves its answer unwritten, so the button handles the mouse itself and the
// press gets as far as OnPressed.
class CCounter final : public IPushButtonViewHandler
{
public:
    uint32_t OnFocusGained(IPushButtonView*) override { return kTindraSuccess; }
    uint32_t HandleMouseDown(IPushButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override
    {
        return kTindraSuccess;
    }
    uint32_t OnPressed(IPushButtonView*) override
    {
        ++fPressed;
        return kTindraSuccess;
    }
    int fPressed{0};
};

// The zero-filled record supplies the title's terminator; std::copy adds none and does not check
// the length, so the title must be shorter than the array.
SPushButtonState State(TIntRect frame, const std::u16string& title)
{
    SPushButtonState s{};
    s.frame = {frame.left, frame.top, frame.right, frame.bottom};
    std::copy(title.begin(), title.end(), s.title);
    s.enabled = 1;
    return s;
}

} // namespace

TEST(TindraSdl, RealClicksPressAToolbarButtonAndAPushButton)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (Xvfb missing)";
    if (!HaveProgram("xdotool") || !HaveProgram("import"))
        GTEST_SKIP() << "xdotool or ImageMagick missing (scripts/install-deps installs them)";
    uint32_t result = 0;
    auto* skarv = static_cast<NSSkarv::ISkarv*>(Skarv_Create("ISkarv/sdl", &result));
    if (!skarv)
        GTEST_SKIP() << "SDL video did not start: " << result;
    CLog log;
    {
        // Everything built on skarv lives in this inner block, so it is gone before skarv->Delete
        // below.
        TOwned<ITindra> tindra(Tindra_Create("ITindra", skarv, &result));
        ASSERT_EQ(result, kTindraSuccess);
        CMadeDocument doc = MakeDocumentWindow(skarv, log, "doc", 360, 130);
        ASSERT_NE(doc.fWindow, nullptr);

        // A toolbar row of three drawn buttons under the manager, and a kit push button below.
        TOwned<IToolbarManager> manager(tindra->CreateToolbarManager(doc.fContent, 0, &result));
        ASSERT_EQ(result, kTindraSuccess);
        const SToolbarViewState tv{{0, 0, 0, 0}, 1};
        TOwned<IToolbarView> toolbar(tindra->CreateToolbarView(doc.fContent, &tv, 0, 0, "", &result));
        // Declared before the buttons that are given their addresses, so the handlers are still
        // alive when the buttons are destroyed.
        CCounter tools[3];
        std::vector<TOwned<IPushButtonView>> buttons;
        auto layout = std::make_unique<SToolbarManagerLayout>();
        *layout = {};
        layout->right = 360;
        layout->shown = 1;
        layout->rowCount = 1;
        layout->rows[0] = {};
        layout->rows[0].toolbar = toolbar.get();
        layout->rows[0].lineHeight = 30;
        layout->rows[0].shown = 1;
        IView* strip = nullptr;
        ASSERT_EQ(toolbar->GetContentView(&strip), kTindraSuccess);
        const char16_t* titles[3] = {u"Cut", u"Copy", u"Paste"};
        for (int i = 0; i < 3; ++i) {
            const SPushButtonState s = State({0, 0, 60, 24}, titles[i]);
            buttons.emplace_back(
                tindra->CreatePushButtonView(strip, &tools[i], &s, 0, 0, 0, 0, kPushDrawn, "", &result));
            ASSERT_EQ(result, kTindraSuccess);
            ILayoutable* l = nullptr;
            buttons.back()->GetLayoutable(&l);
            // The 1 marks the item as shown. The button's own frame starts at 0, 0 and the manager
            // moves it when the layout is set.
            layout->rows[0].items[i] = {l, 60, 24, 1, 0};
        }
        layout->rows[0].itemCount = 3;
        ASSERT_EQ(manager->SetLayout(layout.get()), kTindraSuccess);
        CCounter play;
        const SPushButtonState ps = State({20, 60, 140, 90}, u"Play");
        TOwned<IPushButtonView> push(tindra->CreatePushButtonView(doc.fContent, &play, &ps, kPushRoleDefault, 0, 0, 0,
                                                                  kPushNative, "", &result));
        ASSERT_EQ(result, kTindraSuccess);

        TIntRect frame{}, content{};
        doc.fWindow->GetFrame(&frame);
        // Content coordinates start at the content area's corner, so content.left and content.top
        // are added to each click and pixel position below.
        doc.fWindow->FrameToContent(&frame, &content);
        const std::string shot = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                 "/tindra-pressed-" + std::to_string(getpid()) + ".png";
        // Checks the condition before pumping, so one that already holds returns at once. The
        // deadline is looked at only between checks, so a slow screenshot can run past it.
        auto pumpUntil = [&](const std::function<bool()>& done) {
            const uint64_t deadline = SDL_GetTicks64() + kPatienceMs;
            while (!done()) {
                if (SDL_GetTicks64() > deadline)
                    return false;
                skarv->PumpEvents();
                SDL_Delay(10);
            }
            return true;
        };
        // A pixel of the window's content as the screen shows it.
        auto screenPixel = [&](int32_t x, int32_t y) -> uint32_t {
            std::vector<uint32_t> pixels;
            uint32_t w = 0, h = 0;
            // A failed capture or unreadable picture answers 1 instead of failing the test, and
            // the caller's wait takes a new shot.
            if (std::system(("import -window root " + shot + " 2>/dev/null").c_str()) != 0 ||
                !ReadPng(shot, pixels, w, h))
                return 1;
            const int32_t gx = content.left + x, gy = content.top + y;
            if (gx < 0 || gy < 0 || uint32_t(gx) >= w || uint32_t(gy) >= h)
                return 1;
            return pixels[size_t(gy) * w + size_t(gx)] & 0xFFFFFF;
        };
        const uint32_t face = Rgb(gdi::GetSysColor(gdi::kColorBtnFace));
        const uint32_t shadow = Rgb(gdi::GetSysColor(gdi::kColorBtnShadow));
        // Waits for the bare window below the push button and also for a corner pixel that is not
        // yet shadow; otherwise the pressed look checked later would prove nothing.
        ASSERT_TRUE(pumpUntil([&] { return screenPixel(100, 100) == face && screenPixel(21, 61) != shadow; }))
            << "the window did not show";

        CXInput input;
        // A real click on the second toolbar button.
        input.Run("mousemove --sync " + std::to_string(content.left + 100) + " " + std::to_string(content.top + 16) +
                  " click 1");
        // The row starts after a 6 pixel margin and each button is 60 wide, so the second covers
        // 66 to 126 and x = 100 hits it.
        EXPECT_TRUE(pumpUntil([&] { return tools[1].fPressed == 1; }));
        input.Wait();
        EXPECT_EQ(tools[0].fPressed + tools[2].fPressed, 0);

        // The push button held down shows pressed on the screen, and clicks when let go.
        input.Run("mousemove --sync " + std::to_string(content.left + 80) + " " + std::to_string(content.top + 75) +
                  " mousedown 1");
        EXPECT_TRUE(pumpUntil([&] { return screenPixel(21, 61) == shadow; })) << "no pressed look in " << shot;
        input.Wait();
        // Each screenPixel call writes over the same file, so the picture of the held button is
        // copied aside.
        std::system(("cp " + shot + " " + shot + ".kept.png 2>/dev/null").c_str());
        // Still zero while the mouse button is down: the click counts on release.
        EXPECT_EQ(play.fPressed, 0);
        input.Run("mouseup 1");
        EXPECT_TRUE(pumpUntil([&] { return play.fPressed == 1; }));
        input.Wait();
        // Buttons go before the toolbar whose content view holds them, and the manager goes before
        // the toolbar its layout points at. Plain scope exit would destroy the toolbar before the
        // manager.
        push.reset();
        buttons.clear();
        manager.reset();
        toolbar.reset();
    }
    skarv->Delete(1);
}

int main(int argc, char** argv)
{
    // Without a display, run inside a private X server.
    if (!std::getenv("DISPLAY") && HaveProgram("Xvfb"))
        StartPrivateXServer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
