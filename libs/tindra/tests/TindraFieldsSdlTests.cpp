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

// A document window over SDL with a single-line text field at (20, 20, 200, 44), shown.
class TindraFieldsSdl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (Xvfb missing)";
        if (!HaveProgram("xdotool") || !HaveProgram("import"))
            GTEST_SKIP() << "xdotool or ImageMagick missing (scripts/install-deps installs them)";
        uint32_t result = 0;
        fSkarv = static_cast<NSSkarv::ISkarv*>(Skarv_Create("ISkarv/sdl", &result));
        if (!fSkarv)
            GTEST_SKIP() << "SDL video did not start: " << result;
        fTindra.reset(Tindra_Create("ITindra", fSkarv, &result));
        ASSERT_EQ(result, kTindraSuccess);
        fDoc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200);
        ASSERT_NE(fDoc.fWindow, nullptr);
        STextFieldState fs{};
        fs.frame = {20, 20, 200, 44};
        fs.singleLine = 1;
        fs.enabled = 1;
        fField.reset(fTindra->CreateTextFieldView(fDoc.fContent, &fHandler, &fs, 87, 87, 0, "", &result));
        ASSERT_EQ(result, kTindraSuccess);
        TIntRect frame{};
        fDoc.fWindow->GetFrame(&frame);
        fDoc.fWindow->FrameToContent(&frame, &fContent);
        Pump(30); // the window shows
    }
    void TearDown() override
    {
        fInput.Wait();
        fField.reset();
        fTindra.reset();
        if (fSkarv)
            fSkarv->Delete(1);
    }

    void Pump(int rounds)
    {
        for (int i = 0; i < rounds; ++i) {
            fSkarv->PumpEvents();
            SDL_Delay(10);
        }
    }
    // Runs the library's events until done holds; false when the patience ran out first.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const uint64_t deadline = SDL_GetTicks64() + kPatienceMs;
        while (!done()) {
            if (SDL_GetTicks64() > deadline)
                return false;
            Pump(1);
        }
        return true;
    }
    // A point of the window's content on the screen, as xdotool takes it.
    std::string At(int32_t x, int32_t y) const
    {
        return std::to_string(fContent.left + x) + " " + std::to_string(fContent.top + y);
    }
    std::u16string FieldText() const
    {
        STextFieldState s{};
        fField->GetState(&s);
        return s.text;
    }

    NSSkarv::ISkarv* fSkarv{nullptr};
    CLog fLog;
    TOwned<ITindra> fTindra;
    CMadeDocument fDoc;
    CField fHandler;
    TOwned<ITextFieldView> fField;
    TIntRect fContent{};
    CXInput fInput;
};

} // namespace

TEST_F(TindraFieldsSdl, TypedTextAndAChosenPopupItemReachTheHost)
{
    uint32_t result = 0;
    CPopup popupHandler;
    const char16_t* texts[] = {u"1/4 note", u"1/8 note", u"1/16 note"};
    SPopupButtonState ps{};
    ps.frame = {20, 70, 140, 94};
    ps.enabled = 1;
    ps.selected = 0;
    TOwned<IPopupButtonView> popup(fTindra->CreatePopupButtonView(fDoc.fContent, &popupHandler, &ps, 3, texts, 87, 318,
                                                                  87, kPopupDrawn, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    const std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string typedShot = folder + "/tindra-typed-" + std::to_string(getpid()) + ".png";
    const std::string menuShot = folder + "/tindra-popup-" + std::to_string(getpid()) + ".png";

    // A real click into the field, typing and Return.
    fInput.Run("mousemove --sync " + At(100, 32) + " click 1 sleep 0.3 type --delay 60 128.5");
    EXPECT_TRUE(PumpUntil([&] { return !fHandler.fFiltered.empty() && fHandler.fFiltered.back() == "128.5"; }))
        << "typed text did not arrive";
    fInput.Wait();
    Pump(20);
    EXPECT_EQ(std::system(("import -window root " + typedShot + " 2>/dev/null").c_str()), 0);
    // Keys with modifiers held reach the host with them: Shift 2, Alt 4, Ctrl 8.
    fInput.Run("key --delay 80 alt+F2 ctrl+shift+F2 shift+alt+ctrl+F2 F2");
    EXPECT_TRUE(PumpUntil([&] { return fHandler.fF2Modifiers.size() >= 4; })) << "the keys did not arrive";
    fInput.Wait();
    EXPECT_EQ(fHandler.fF2Modifiers, (std::vector<uint32_t>{4, 10, 14, 0}));
    fInput.Run("key Return");
    EXPECT_TRUE(PumpUntil([&] { return !fHandler.fCommitted.empty(); }));
    fInput.Wait();
    EXPECT_EQ(fHandler.fCommitted, "128.5");

    // A real click opens the popup's menu below it; a click on its third row chooses "1/16 note".
    const std::string later = "(sleep 1.2; import -window root " + menuShot + " 2>/dev/null) &";
    EXPECT_EQ(std::system(later.c_str()), 0);
    fInput.Run("mousemove --sync " + At(60, 82) + " click 1 sleep 0.8 mousemove --sync " + At(60, 94 + 2 + 18 * 2 + 9) +
               " sleep 1.0 click 1");
    EXPECT_TRUE(PumpUntil([&] { return popupHandler.fSelected >= 0; })) << "no choice came back";
    fInput.Wait();
    EXPECT_EQ(popupHandler.fSelected, 2);
    SPopupButtonState back{};
    popup->GetState(&back);
    EXPECT_EQ(back.selected, 2);
    std::printf("screenshots: %s %s\n", typedShot.c_str(), menuShot.c_str());
}

// With a German keyboard the field takes what AltGr types, and AltGr+E opens no menu of the window;
// the left Alt with a letter that opens no menu is a key for the host, not typing.
TEST_F(TindraFieldsSdl, AGermanKeyboardTypesItsAltGrCharactersIntoTheField)
{
    CKeyboardLayout german("de");
    if (!german.InForce())
        GTEST_SKIP() << german.Why();
    uint32_t timer = 0;
    auto* watch = NSSkarvTest::NewOwned<CCloseWhatOpens>();
    ASSERT_EQ(fSkarv->StartTimer(watch, 50, 1, &timer), NSSkarv::kSkarvSuccess);
    const std::string altGr = " ISO_Level3_Shift+";
    fInput.Run("mousemove --sync " + At(100, 32) + " click 1 sleep 0.3 key --delay 40 a" + altGr + "q b" + altGr +
               "e c" + altGr + "7" + altGr + "0 alt+z x");
    EXPECT_TRUE(PumpUntil([&] { return FieldText().size() >= 8; })) << "typed text did not arrive";
    fInput.Wait();
    Pump(3);
    EXPECT_EQ(FieldText(), u"a@b\u20ACc{}x");
    EXPECT_EQ(watch->fOpened, 0);
    fSkarv->StopTimer(timer); // deletes the watch
}

// With a Russian keyboard the field takes the Cyrillic letters typed, and Ctrl with the key of A
// is Ctrl+A, which selects the whole text for what is typed next; no menu of the window opens.
TEST_F(TindraFieldsSdl, ARussianKeyboardTypesCyrillicAndCtrlWithItsKeysIsTheFieldsCommand)
{
    CKeyboardLayout russian("ru");
    if (!russian.InForce())
        GTEST_SKIP() << russian.Why();
    uint32_t timer = 0;
    auto* watch = NSSkarvTest::NewOwned<CCloseWhatOpens>();
    ASSERT_EQ(fSkarv->StartTimer(watch, 50, 1, &timer), NSSkarv::kSkarvSuccess);
    // Clicked where no other test leaves the pointer: xdotool waits long for a move to where it is.
    fInput.Run("mousemove --sync " + At(60, 32) +
               " click 1 sleep 0.3 key --delay 40 Cyrillic_be Cyrillic_a ctrl+Cyrillic_ef shift+Cyrillic_ya "
               "Cyrillic_shcha");
    EXPECT_TRUE(PumpUntil([&] { return !FieldText().empty() && FieldText().back() == u'\u0449'; }))
        << "typed text did not arrive";
    fInput.Wait();
    Pump(3);
    EXPECT_EQ(FieldText(), u"\u042F\u0449"); // Ящ
    EXPECT_EQ(watch->fOpened, 0);
    fSkarv->StopTimer(timer); // deletes the watch
}

int main(int argc, char** argv)
{
    // Without a display, run inside a private X server.
    if (!std::getenv("DISPLAY") && HaveProgram("Xvfb"))
        StartPrivateXServer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
