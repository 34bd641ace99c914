// The transient analysis of a long sample in a real window (SDL2 backend, X server): the
// program's lengthy operation opens the progress window once the work has run for its delay,
// a real click on Cancel (xdotool) stops the analysis at a block boundary, and the slices found
// so far make a usable list. Without a display the test starts a private X server; without
// Xvfb, xdotool or ImageMagick it skips. SCREENSHOT=<path> keeps the screenshot.

#include "document/CTavorinLengthyOperation.h"
#include "engine/CSliceSequence.h"
#include "engine/WaveSampleStorage.h"
#include "framework/ProgramServices.h"
#include "gui/glue/DialogResources.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/progress/ProgressWindow.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tests/ScreenTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

using namespace NSTrasko;
using namespace NSXDisplayTest;
using namespace NSScreenTest;

namespace {

constexpr int32_t kBlockFrames = 0x100000; // the analysis checks for a stop between blocks of this size
constexpr int32_t kBlocks = 24;
constexpr int32_t kClickEvery = 11025; // a click every quarter second at 44.1 kHz
constexpr auto kBlockTime = std::chrono::milliseconds(250);
constexpr int32_t kWaitFromBlock = 16; // from here on the reader waits for the user's click

std::atomic<bool> gClicked{false};

// A long mono sample of clicks over quiet noise, read slowly: each block of the analysis takes a
// quarter of a second, as it would from a slow disk, so the window's delay passes mid-way.
class CSlowSample final : public NSEngine::TWaveSampleStorage<int16_t, 16>
{
public:
    CSlowSample() : TWaveSampleStorage(44100, kBlocks * kBlockFrames, false)
    {
        uint32_t noise = 1;
        std::vector<int16_t> run(static_cast<size_t>(kBlockFrames));
        for (int32_t block = 0; block < kBlocks; ++block) {
            for (int32_t i = 0; i < kBlockFrames; ++i) {
                const int32_t frame = block * kBlockFrames + i;
                noise = noise * 1664525u + 1013904223u;
                const int32_t quiet = int32_t(noise >> 24) - 128;
                const int32_t phase = frame % kClickEvery;
                run[size_t(i)] = int16_t(phase < 64 ? (phase % 2 ? 20000 : -20000) : quiet);
            }
            WriteInt16Run(block * kBlockFrames, kBlockFrames, run.data(), 1);
        }
    }
    void ReadInt16Run(int32_t first, int32_t count, int16_t* destination, int32_t channel) const override
    {
        if (count >= kBlockFrames / 2)
            std::this_thread::sleep_for(kBlockTime);
        // On a slow machine the click may come late: the later blocks wait for it (bounded), so
        // the stop still falls before the end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (first / kBlockFrames >= kWaitFromBlock && !gClicked && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        TWaveSampleStorage::ReadInt16Run(first, count, destination, channel);
    }
};

// The program's services as the program gives them: its own lengthy operation, the texts the
// analysis asks for and a record of its alerts.
class CTestServices final : public IProgramServices
{
public:
    std::unique_ptr<IProgressReporter> BeginLengthyOperation(const std::u16string& title, bool stopEnabled) override
    {
        fStarted = std::chrono::steady_clock::now();
        return std::make_unique<CTavorinLengthyOperation>(title, stopEnabled);
    }
    std::u16string LoadResourceText(const TResourceID& id) override
    {
        return id.GetIndex() == 10011 ? u"Cancel" : u"Finding slices...";
    }
    uint32_t ShowAlert(const TResourceID& id, bool) override
    {
        fAlerts.push_back(uint32_t(id.GetIndex()));
        return 0;
    }
    std::chrono::steady_clock::time_point fStarted;
    std::vector<uint32_t> fAlerts;
};

// Runs a command and answers its output (the first line).
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

int32_t Field(const std::string& shell, const std::string& name)
{
    const size_t at = shell.find(name + "=");
    return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + name.size() + 1);
}

class ProgressScreen : public CScreenTest
{
protected:
    void ReleaseSession() override { delete fTindra; }

    NSTindra::ITindra* fTindra{nullptr};
};

} // namespace

TEST_F(ProgressScreen, CancelInTheRealWindowStopsTheAnalysisAtABlockBoundary)
{
    uint32_t result = 0;
    fTindra = Tindra_Create("ITindra", fSkarv, &result);
    ASSERT_EQ(result, NSTindra::kTindraSuccess);
    CLengthyOperationUI ui(fTindra);
    ILengthyOperationUI* previousUI = InstallLengthyOperationUI(&ui);
    CTestServices services;
    IProgramServices* previousServices = InstallProgramServices(&services);

    gClicked = false;
    CSlowSample sample;
    CSliceSequence slices(&sample);

    // The user: waits for the window, looks at it, then clicks its Cancel button.
    const std::string shot = std::getenv("SCREENSHOT")
                                 ? std::getenv("SCREENSHOT")
                                 : std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                       "/progress-window-" + std::to_string(getpid()) + ".png";
    std::atomic<int64_t> openedAfterMs{-1};
    std::thread user([&] {
        const auto start = std::chrono::steady_clock::now();
        std::string id;
        while (id.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
            id = Output("xdotool search --onlyvisible --name '^Analyze$' 2>/dev/null | head -1");
            if (id.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (id.empty())
            return;
        openedAfterMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - services.fStarted)
                .count();
        id.erase(id.find_last_not_of("\n") + 1);
        // Looked at once drawn.
        TPlace place;
        while (WindowPlace(std::strtoull(id.c_str(), nullptr, 10), place) &&
               !ShowsItsDrawing(TakeScreenShot(shot), fBefore, place) &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(90))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string geometry = Output("xdotool getwindowgeometry --shell " + id);
        const CRect stopRect =
            LoadDialogResource(kProgressDialogResourceID).GetItemRect(CSimpleLengthyOperationWindow::kStopItem);
        const NSSkarv::TIntRect stop{int32_t(stopRect.left), int32_t(stopRect.top), int32_t(stopRect.right),
                                     int32_t(stopRect.bottom)};
        const int32_t x = Field(geometry, "X") + (stop.left + stop.right) / 2 * int32_t(GetScreenDpi()) / 96;
        const int32_t y = Field(geometry, "Y") + (stop.top + stop.bottom) / 2 * int32_t(GetScreenDpi()) / 96;
        std::system(("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1").c_str());
        gClicked = true;
    });
    const auto before = std::chrono::steady_clock::now();
    slices.Analyze();
    const auto took = std::chrono::steady_clock::now() - before;
    user.join();

    ASSERT_TRUE(gClicked) << "the progress window never showed";
    EXPECT_GE(openedAfterMs.load(), 3000) << "the window waits out its delay";
    EXPECT_LT(took, std::chrono::seconds(60));
    EXPECT_EQ(services.fAlerts, (std::vector<uint32_t>{2012})) << "the interrupted analysis says so";

    // The slices found so far: from the start, in order, on the clicks, none past the stop.
    ASSERT_GT(slices.GetSliceCount(), 1);
    int32_t previous = -1;
    int32_t last = 0;
    for (auto it = slices.Begin(); it != slices.End(); ++it) {
        EXPECT_GT(it->GetPosition(), previous);
        previous = it->GetPosition();
        last = previous;
    }
    EXPECT_EQ(slices.Begin()->GetPosition(), 0);
    EXPECT_LT(last, kBlocks * kBlockFrames - kBlockFrames) << "nothing from the blocks after the stop";
    const int32_t blocksRead = last / kBlockFrames + 1;
    EXPECT_NEAR(double(slices.GetSliceCount()), double(blocksRead) * kBlockFrames / kClickEvery,
                double(kBlockFrames) / kClickEvery + 2)
        << "one slice a click";
    std::printf("window after %lld ms, %d slices up to frame %d, screenshot %s\n", (long long)openedAfterMs.load(),
                slices.GetSliceCount(), last, shot.c_str());

    InstallProgramServices(previousServices);
    InstallLengthyOperationUI(previousUI);
}
