// The display group in a real window over SDL2 in an X server: a real drag with xdotool moves a
// slice of the document, and undo puts it back. Without a display the test starts a private X
// server; without Xvfb, xdotool or ImageMagick it skips. VIEWS_SCREENSHOT=path keeps the picture.

#include "app/tests/views/ViewsTestPictures.h"
#include "app/views/WaveformDisplayGroupView.h"

#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"

#include "base/TextFormatting.h"
#include "document/tests/DocumentTestSupport.h"
#include "platform/skarv/tests/XDisplayKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace NSTavorin;
using namespace NSDocumentTest;
using namespace NSXDisplayTest;
using NSTrasko::CRect;

namespace {

constexpr auto kPatience = std::chrono::seconds(20);

struct CGroupData
{
    CTavorinDocument* document;
};

class CGroupWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CGroupWindow(NSSkarv::IDocumentWindow* kind, CGroupData& data) : CABCDocumentWindow(kind, {800, 400}, u"Loop")
    {
        fGroup = NSSkarvGlue::AdoptView(
            new CWaveformDisplayGroupView(GetContentView(), CRect(0, 0, 800, 400), *data.document, "fGroup"));
    }
    ~CGroupWindow() override { fGroup.reset(); }
    std::shared_ptr<CWaveformDisplayGroupView> fGroup;
};

class GroupScreen : public ::testing::Test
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
        NSTextPackage::InitNumberFormatting(std::locale::classic());
        NSViewsTest::RegisterViewPictures();
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        for (const TText& text : Texts())
            fServices.AddText(NSTrasko::StringResourceID(129, text.fEntry), text.fText);
    }
    void TearDown() override
    {
        fInput.Wait();
        if (fSkarv) {
            uint32_t cancelled = 0;
            fSkarv->CloseAllWindows(&cancelled);
            NSSkarvUtils::ReleaseSkarv();
            NSTrasko::DestroyDrawingEnvironment();
        }
    }
    void Pump(int rounds)
    {
        for (int i = 0; i < rounds; ++i) {
            fSkarv->PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::vector<int32_t> Positions(const CTavorinDocument& document) const
    {
        std::vector<int32_t> positions;
        const CSliceSequence& sequence = *document.GetSliceSequence();
        for (auto it = sequence.Begin(); it != sequence.End(); ++it)
            positions.push_back(it->GetPosition());
        return positions;
    }

    NSSkarv::ISkarv* fSkarv{nullptr};
    NSTestSupport::CFakeProgramServices fServices;
    CRecordingHost fHost;
    NSTrasko::CBitmapCacheFetcher fFetcher;
    CXInput fInput;
};

TEST_F(GroupScreen, ARealDragMovesASliceAndUndoPutsItBack)
{
    auto sample = MakeLoopSample();
    CTavorinDocument document(sample, u"Loop.wav", false);
    auto sequence = std::make_unique<CSliceSequence>(*document.GetSliceSequence());
    sequence->SetSensitivity(60);
    document.SwapSliceSequence(sequence);
    document.NotifyListeners();

    CGroupData data{&document};
    CGroupWindow* window = NSSkarvGlue::NewDocumentWindow<CGroupWindow>(0xF00000, true, data);
    ASSERT_NE(window, nullptr);
    Pump(10);
    CWaveformDetailView& detail = window->fGroup->GetDetailView();
    ASSERT_GE(detail.GetSlices().size(), 3u);
    const int32_t moved = detail.GetSlices()[2].GetPosition();
    const NSSkarv::TIntPoint at = NSSkarvGlue::LocalToGlobal(
        window, NSSkarv::TIntPoint{detail.FrameToX(moved), int32_t(detail.GetRulerLane().top) + 30});
    const std::vector<int32_t> before = Positions(document);

    fInput.Run("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " mousedown 1 " +
               "mousemove --sync " + std::to_string(at.x + 10) + " " + std::to_string(at.y) + " mousemove --sync " +
               std::to_string(at.x + 25) + " " + std::to_string(at.y) + " mouseup 1");
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while ((Positions(document) == before || window->fGroup->IsUserInteracting()) &&
           std::chrono::steady_clock::now() < deadline)
        Pump(1);
    fInput.Wait();
    Pump(10);
    const std::vector<int32_t> after = Positions(document);
    EXPECT_NE(after, before);
    EXPECT_EQ(std::count(after.begin(), after.end(), moved), 0);
    EXPECT_GT(detail.GetSlices()[2].GetPosition(), moved);
    EXPECT_EQ(document.GetUndoStepName(), u"Move Slice");
    if (const char* keep = std::getenv("VIEWS_SCREENSHOT"))
        std::system(("import -window root " + std::string(keep) + " 2>/dev/null").c_str());

    document.Undo();
    Pump(5);
    EXPECT_EQ(Positions(document), before);
    EXPECT_EQ(detail.GetSlices()[2].GetPosition(), moved);
    EXPECT_FALSE(document.CanUndo());
    uint32_t cancelled = 0;
    fSkarv->CloseAllWindows(&cancelled); // the group listens to the document: close it first
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && HaveProgram("Xvfb"))
        StartPrivateXServer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
