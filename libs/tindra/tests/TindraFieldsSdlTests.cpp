// The text field and the popup button in a real window (SDL2 backend, X
// server): text typed with xdotool, keys with modifiers and Return reach the host, and a real click
// opens the popup's menu and a click on an item reports the choice.

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <functional>
#include <string>

#include "libs/tindra/MenuButtons.h"
#include "libs/tindra/TextFieldView.h"
#include "libs/tindra/tests/TindraTestKit.h"
#include "platform/skarv/tests/SkarvTestKit.h"
#include "platform/skarv/tests/XDisplayKit.h"

using namespace NSTindra;
using namespace NSTindraTest;
using namespace NSSkarvTest;
using namespace NSXDisplayTest;
using NSSkarv::TIntPoint;
using NSSkarv::TIntRect;

namespace {

constexpr uint64_t kPatienceMs = 20000;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class CField final : public ITextFieldViewHandler
{
public:
    uint32_t OnFocusGained(ITextFieldView*) override { return kTindraSuccess; }
    uint32_t OnReturnKey(ITextFieldView* view, uint32_t* handled) override
    {
        STextFieldState s{};
        view->GetState(&s);
        fCommitted = Narrow(s.text);
        *handled = 1;
        return kTindraSuccess;
    }
    uint32_t HandleKey(ITextFieldView*, const SKeyEvent* event, uint32_t*) override
    {
        if (event->virtualKey == 0x71) // F2
            fF2Modifiers.push_back(event->modifiers);
        return kTindraSuccess;
    }
    uint32_t FilterText(ITextFieldView*, char16_t* text, uint32_t*, uint32_t*) override
    {
        fFiltered.push_back(Narrow(text));
        return kTindraSuccess;
    }
    uint32_t OnTextCommitted(ITextFieldView*) override { return kTindraSuccess; }
    uint32_t OnEditingFinished(ITextFieldView*) override { return kTindraSuccess; }
    uint32_t UpdateEditMenu(ITextFieldView*, uint64_t) override { return kTindraSuccess; }
    uint32_t HandleEditCommand(ITextFieldView*, uint32_t, uint32_t*) override { return kTindraSuccess; }

    std::string fCommitted;
    std::vector<std::string> fFiltered;
    std::vector<uint32_t> fF2Modifiers;
};

class CPopup final : public IPopupButtonViewHandler
{
public:
    uint32_t OnFocusGained(IPopupButtonView*) override { return kTindraSuccess; }
    uint32_t HandleMouseDown(IPopupButtonView*, const TIntPoint*, uint64_t, uint32_t*) override
    {
        return kTindraSuccess;
    }
    uint32_t OnItemSelected(IPopupButtonView*, uint16_t index) override
    {
        fSelected = index;
        return kTindraSuccess;
    }
    int fSelected{-1};
};

} // namespace

TEST(TindraFieldsSdl, TypedTextAndAChosenPopupItemReachTheHost)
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
        TOwned<ITindra> tindra(Tindra_Create("ITindra", skarv, &result));
        ASSERT_EQ(result, kTindraSuccess);
        CMadeDocument doc = MakeDocumentWindow(skarv, log, "doc", 320, 200);
        ASSERT_NE(doc.fWindow, nullptr);

        CField fieldHandler;
        STextFieldState fs{};
        fs.frame = {20, 20, 200, 44};
        fs.singleLine = 1;
        fs.enabled = 1;
        TOwned<ITextFieldView> field(
            tindra->CreateTextFieldView(doc.fContent, &fieldHandler, &fs, 87, 87, 0, "", &result));
        ASSERT_EQ(result, kTindraSuccess);
        CPopup popupHandler;
        const char16_t* texts[] = {u"1/4 note", u"1/8 note", u"1/16 note"};
        SPopupButtonState ps{};
        ps.frame = {20, 70, 140, 94};
        ps.enabled = 1;
        ps.selected = 0;
        TOwned<IPopupButtonView> popup(tindra->CreatePopupButtonView(doc.fContent, &popupHandler, &ps, 3, texts, 87,
                                                                     318, 87, kPopupDrawn, "", &result));
        ASSERT_EQ(result, kTindraSuccess);

        TIntRect frame{}, content{};
        doc.fWindow->GetFrame(&frame);
        doc.fWindow->FrameToContent(&frame, &content);
        auto at = [&](int32_t x, int32_t y) {
            return std::to_string(content.left + x) + " " + std::to_string(content.top + y);
        };
        const std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        const std::string typedShot = folder + "/tindra-typed-" + std::to_string(getpid()) + ".png";
        const std::string menuShot = folder + "/tindra-popup-" + std::to_string(getpid()) + ".png";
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
        for (int i = 0; i < 30; ++i) { // the window shows
            skarv->PumpEvents();
            SDL_Delay(10);
        }

        // A real click into the field, typing and Return.
        CXInput input;
        input.Run("mousemove --sync " + at(100, 32) + " click 1 sleep 0.3 type --delay 60 128.5");
        EXPECT_TRUE(pumpUntil([&] {
            return !fieldHandler.fFiltered.empty() && fieldHandler.fFiltered.back() == "128.5";
        })) << "typed text did not arrive";
        input.Wait();
        for (int i = 0; i < 20; ++i) {
            skarv->PumpEvents();
            SDL_Delay(10);
        }
        EXPECT_EQ(std::system(("import -window root " + typedShot + " 2>/dev/null").c_str()), 0);
        // Keys with modifiers held reach the host with them: Shift 2, Alt 4, Ctrl 8.
        input.Run("key --delay 80 alt+F2 ctrl+shift+F2 shift+alt+ctrl+F2 F2");
        EXPECT_TRUE(pumpUntil([&] { return fieldHandler.fF2Modifiers.size() >= 4; })) << "the keys did not arrive";
        input.Wait();
        EXPECT_EQ(fieldHandler.fF2Modifiers, (std::vector<uint32_t>{4, 10, 14, 0}));
        input.Run("key Return");
        EXPECT_TRUE(pumpUntil([&] { return !fieldHandler.fCommitted.empty(); }));
        input.Wait();
        EXPECT_EQ(fieldHandler.fCommitted, "128.5");

        // A real click opens the popup's menu below it; a click on its third row chooses "1/16 note".
        const std::string later = "(sleep 1.2; import -window root " + menuShot + " 2>/dev/null) &";
        EXPECT_EQ(std::system(later.c_str()), 0);
        input.Run("mousemove --sync " + at(60, 82) + " click 1 sleep 0.8 mousemove --sync " +
                  at(60, 94 + 2 + 18 * 2 + 9) + " sleep 1.0 click 1");
        EXPECT_TRUE(pumpUntil([&] { return popupHandler.fSelected >= 0; })) << "no choice came back";
        input.Wait();
        EXPECT_EQ(popupHandler.fSelected, 2);
        SPopupButtonState back{};
        popup->GetState(&back);
        EXPECT_EQ(back.selected, 2);
        std::printf("screenshots: %s %s\n", typedShot.c_str(), menuShot.c_str());
        popup.reset();
        field.reset();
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
