// The library over SDL2 in a real X server: the same program as the headless
// tests, a screenshot of the screen, and input pushed through SDL.
// Without a display the test starts itself again under xvfb-run; without
// xvfb-run it skips.

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/skarv/tests/SkarvTestKit.h"

using namespace NSSkarv;
using namespace NSSkarvTest;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr int32_t kMenuBar = 20;

bool HaveProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Reads a PNG into 0xAARRGGBB pixels.
bool ReadPng(const std::string& path, std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    width = image.width;
    height = image.height;
    return true;
}

class SkarvSdl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (xvfb-run missing)";
        uint32_t result = 0;
        fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/sdl", &result));
        if (!fSkarv)
            GTEST_SKIP() << "SDL video did not start: " << result;
    }
    void TearDown() override
    {
        if (fSkarv)
            fSkarv->Delete(1);
    }

    void Pump(int rounds = 10)
    {
        for (int i = 0; i < rounds; ++i) {
            fSkarv->PumpEvents();
            SDL_Delay(20);
        }
    }

    SDL_Window* Native(IWindow* window)
    {
        uint64_t handle = 0;
        window->GetNativeWindow(&handle);
        return reinterpret_cast<SDL_Window*>(handle);
    }

    void PushClick(IWindow* window, int32_t x, int32_t y)
    {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = SDL_GetWindowID(Native(window));
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y + kMenuBar;
            SDL_PushEvent(&e);
        }
    }

public:
    // Dark (text) pixels in the message row of an alert centred on the screen.
    int DarkPixelsInAlert(const std::string& path)
    {
        std::vector<uint32_t> shot;
        uint32_t width = 0;
        uint32_t height = 0;
        if (!ReadPng(path, shot, width, height))
            return 0;
        TScreenInfo screens{};
        fSkarv->GetScreenInfo(&screens);
        const TIntRect u = screens.fMonitors[0].fUsable;
        const int32_t left = u.left + (u.right - u.left - 440) / 2;
        const int32_t top = u.top + (u.bottom - u.top - 150) / 3;
        int dark = 0;
        for (int32_t y = top + 36; y < top + 52; ++y)
            for (int32_t x = left + 64; x < left + 300; ++x)
                if (uint32_t(x) < width && uint32_t(y) < height &&
                    (shot[size_t(y) * width + size_t(x)] & 0xFFFFFF) < 0x404040)
                    ++dark;
        return dark;
    }

    void PushKey(SDL_Keycode key)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }

    ISkarv* fSkarv{nullptr};
    CLog fLog;
};

} // namespace

TEST_F(SkarvSdl, WindowShowsWhatTheViewsDrewAndTakesInput)
{
    CTestView* a = nullptr;
    CTestView* b = nullptr;
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200, [&](CMadeDocument& made) {
        a = MakeView(fSkarv, fLog, made.fContent, "A", {10, 10, 110, 110}, kRed);
        MakeView(fSkarv, fLog, a->fIView, "C", {40, 40, 80, 80}, kBlue);
        b = MakeView(fSkarv, fLog, made.fContent, "B", {150, 10, 250, 110}, kGreen);
    });
    ASSERT_NE(doc.fWindow, nullptr);
    Pump();

    TIntRect frame{};
    TIntRect content{};
    doc.fWindow->GetFrame(&frame);
    doc.fWindow->FrameToContent(&frame, &content);
    struct Probe
    {
        int32_t x, y;
        uint32_t color;
    } probes[] = {
        {20, 20, kRed},
        {60, 60, kBlue},
        {200, 50, kGreen},
        {300, 150, 0xFFD4D0C8},
    };
    // An independent look at the screen when ImageMagick is there; SDL's own surface otherwise.
    // The window may take a moment to appear on a busy machine: look again until it shows.
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/skarv-screen-" +
                             std::to_string(getpid()) + ".png";
    const bool canShoot = HaveProgram("import");
    auto look = [&](int32_t x, int32_t y, std::vector<uint32_t>& shot, uint32_t width, uint32_t height) -> uint32_t {
        if (canShoot) {
            const int32_t gx = content.left + x;
            const int32_t gy = content.top + y;
            if (gx < 0 || gy < 0 || uint32_t(gx) >= width || uint32_t(gy) >= height)
                return 0;
            return shot[size_t(gy) * width + size_t(gx)] | 0xFF000000u;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(Native(doc.fWindow));
        if (!surface)
            return 0;
        Uint8 r = 0, g = 0, bl = 0;
        const uint32_t pixel = *reinterpret_cast<const uint32_t*>(
            static_cast<uint8_t*>(surface->pixels) + size_t(y + kMenuBar) * surface->pitch + size_t(x) * 4);
        SDL_GetRGB(pixel, surface->format, &r, &g, &bl);
        return PixelSurface_MakeARGB(255, r, g, bl);
    };
    std::vector<std::string> wrong;
    for (int attempt = 0; attempt < 40; ++attempt) {
        std::vector<uint32_t> shot;
        uint32_t width = 0;
        uint32_t height = 0;
        if (canShoot && (std::system(("import -window root " + path + " 2>/dev/null").c_str()) != 0 ||
                         !ReadPng(path, shot, width, height))) {
            Pump(3);
            continue;
        }
        wrong.clear();
        for (const Probe& p : probes)
            if (look(p.x, p.y, shot, width, height) != p.color)
                wrong.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
        if (wrong.empty())
            break;
        Pump(5);
    }
    EXPECT_TRUE(wrong.empty()) << "pixels differ at " << (wrong.empty() ? std::string() : wrong.front());
    std::remove(path.c_str());

    PushClick(doc.fWindow, 160, 20);
    Pump(3);
    EXPECT_EQ(Filter(fLog, "Mouse B"), (std::vector<std::string>{"Mouse B 44 160,20 b1", "Mouse B 46 160,20 b1"}));
}

TEST_F(SkarvSdl, SelfDrawnAlertAndPopupAnswerKeys)
{
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200);
    ASSERT_NE(doc.fWindow, nullptr);
    Pump(3);
    struct CListener final : IAlertListener
    {
        uint32_t fReport{0};
        uint32_t ButtonPressed(uint32_t report) override
        {
            fReport = report;
            return kSkarvSuccess;
        }
    } listener;
    TAlertSpec spec{};
    spec.fKind = kAlertTwoButtons;
    spec.fIcon = kAlertIconNote;
    spec.fMessage[0] = u'M';
    spec.fButton1[0] = u'Y';
    spec.fButton2[0] = u'N';
    // The alert's own loop takes the keys: Escape picks the cancelling (last) button.
    // A timer, which runs inside that loop too, looks at the screen first.
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/skarv-alert-" +
                             std::to_string(getpid()) + ".png";
    const bool canShoot = HaveProgram("import");
    class CShoot final : public ITimerListener
    {
    public:
        CShoot(std::string path, bool shoot, SkarvSdl* test) : fPath(std::move(path)), fShoot(shoot), fTest(test) {}
        uint32_t TimerFired(uint32_t) override
        {
            // Looks until the alert shows its text (or gives up), then answers it.
            if (fShoot && std::system(("import -window root " + fPath + " 2>/dev/null").c_str()) == 0 &&
                fTest->DarkPixelsInAlert(fPath) <= 30 && ++fAttempts < 30)
                return kSkarvSuccess;
            if (!fAnswered)
                fTest->PushKey(SDLK_ESCAPE);
            fAnswered = true;
            return kSkarvSuccess;
        }
        int fAttempts{0};
        bool fAnswered{false};
        std::string fPath;
        bool fShoot;
        SkarvSdl* fTest;
    };
    uint32_t timer = 0;
    ASSERT_EQ(fSkarv->StartTimer(NewOwned<CShoot>(path, canShoot, this), 200, 1, &timer), kSkarvSuccess);
    const char16_t message[] = u"Do you want to move the left locator?";
    std::copy(message, message + sizeof(message) / 2, spec.fMessage);
    ASSERT_EQ(fSkarv->ShowAlert(nullptr, 1, &spec, &listener), kSkarvSuccess);
    EXPECT_EQ(listener.fReport, uint32_t(kAlertButton2));
    fSkarv->StopTimer(timer);
    if (canShoot) {
        EXPECT_GT(DarkPixelsInAlert(path), 30); // the last look, taken while the alert was up
        std::remove(path.c_str());
    }
    PushKey(SDLK_RETURN);
    ASSERT_EQ(fSkarv->ShowAlert(nullptr, 1, &spec, &listener), kSkarvSuccess);
    EXPECT_EQ(listener.fReport, uint32_t(kAlertButton1));

    TMenuItem items[2]{};
    for (TMenuItem& item : items) {
        item.fParentIndex = kMenuTopLevel;
        item.fText[0] = u'x';
        item.fFlags = kMenuItemEnabled;
    }
    uint16_t index = 9;
    uint32_t chosen = 0;
    PushKey(SDLK_DOWN);
    PushKey(SDLK_DOWN);
    PushKey(SDLK_RETURN);
    ASSERT_EQ(fSkarv->PopupMenuAtPoint(items, 2, doc.fWindow, {20, 20}, 1, &index, &chosen), kSkarvSuccess);
    EXPECT_EQ(chosen, 1u);
    EXPECT_EQ(index, 1);
}

namespace {

struct COpen final : IOpenDialogListener
{
    std::vector<std::string> fUrls;
    bool fCancelled{false};
    uint32_t FilesChosen(const char* const* urls, uint32_t count) override
    {
        fUrls.assign(urls, urls + count);
        return kSkarvSuccess;
    }
    uint32_t Cancelled() override
    {
        fCancelled = true;
        return kSkarvSuccess;
    }
};

struct CSave final : ISaveAsDialogListener
{
    std::string fUrl;
    uint32_t FileChosen(const char* url, const TFileTypeDescription*) override
    {
        fUrl = url;
        return kSkarvSuccess;
    }
    uint32_t Cancelled() override { return kSkarvSuccess; }
};

struct CFolder final : IDirectoryChooserDialogListener
{
    std::string fUrl;
    uint32_t DirectoryChosen(const char* url) override
    {
        fUrl = url;
        return kSkarvSuccess;
    }
    uint32_t Cancelled() override { return kSkarvSuccess; }
};

} // namespace

TEST_F(SkarvSdl, FileChooserListsOfferedFilesAndAnswersKeys)
{
    // A folder of its own as the chooser's starting place.
    char folder[] = "/tmp/skarv-chooser-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string home = folder;
    for (const char* name : {"a.wav", "b.txt", ".hidden.wav"})
        std::fclose(std::fopen((home + "/" + name).c_str(), "w"));
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", folder, 1);

    TFileTypeDescription types[1]{};
    const std::u16string ext = u"WAV;aif";
    std::copy(ext.begin(), ext.end(), types[0].fExtensions);
    COpen open;
    PushKey(SDLK_DOWN); // ".." first, then the one offered file
    PushKey(SDLK_DOWN);
    PushKey(SDLK_RETURN);
    ASSERT_EQ(fSkarv->ShowOpenDialog(&open, 1, 0, kModalApplication, 0, types, 1, u"Open", 0), kSkarvSuccess);
    EXPECT_EQ(open.fUrls, (std::vector<std::string>{"file://" + home + "/a.wav"}));
    PushKey(SDLK_ESCAPE);
    ASSERT_EQ(fSkarv->ShowOpenDialog(&open, 1, 0, kModalApplication, 0, types, 1, u"Open", 0), kSkarvSuccess);
    EXPECT_TRUE(open.fCancelled);

    CSave save;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "2 x");
    SDL_PushEvent(&text);
    PushKey(SDLK_RETURN);
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, 2, 0, kModalApplication, u"take", types, 1, u"Save"), kSkarvSuccess);
    EXPECT_EQ(save.fUrl, "file://" + home + "/take2%20x");

    CFolder chosen;
    PushKey(SDLK_RETURN);
    ASSERT_EQ(fSkarv->ShowDirectoryChooser(&chosen, 3, 0, kModalApplication, u"Folder"), kSkarvSuccess);
    EXPECT_EQ(chosen.fUrl, "file://" + home);

    setenv("HOME", savedHome.c_str(), 1);
    for (const char* name : {"a.wav", "b.txt", ".hidden.wav"})
        std::remove((home + "/" + name).c_str());
    rmdir(folder);
}

TEST_F(SkarvSdl, MenuBarOpensItsMenuAsAPopupWindow)
{
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200);
    ASSERT_NE(doc.fWindow, nullptr);
    Pump(3);
    // A press on the first title opens the File menu; the keys pick its one item, Exit.
    PushClick(doc.fWindow, 8, -10);
    PushKey(SDLK_DOWN);
    PushKey(SDLK_RETURN);
    Pump(3);
    EXPECT_EQ(Filter(fLog, "WindowCommand"), (std::vector<std::string>{"WindowCommand doc 50001"}));
}

int main(int argc, char** argv)
{
    // Without a display, run again inside a private X server.
    if (!std::getenv("DISPLAY") && !std::getenv("SKARV_UNDER_XVFB") && HaveProgram("xvfb-run") && HaveProgram("Xvfb") &&
        HaveProgram("xauth")) {
        setenv("SKARV_UNDER_XVFB", "1", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1280x1024x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
