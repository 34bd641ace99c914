// Knobs under the library's own input: drag steps, fine mode, the step grid, the detent, the
// limits, the Control-click reset, and the logarithmic knob's scale and frames.

#include "app/tests/views/ViewsTestPictures.h"
#include "app/views/KnobViews.h"

#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tests/GlueTestKit.h"

#include <cmath>

using namespace NSTavorin;
using NSTrasko::CRect;

namespace {

// Drives knobs with synthetic mouse input and compares the ordered log of handler calls, so a
// missing or extra call fails as surely as a wrong value. The fixture's window holds a linear knob
// without a detent and a second knob with one; a drag helper plays the press, the moves and the
// release and returns the log. The handler sets each reported value back on the knob, so the knob
// holds it when the next move arrives. The logarithmic knob is built in its own test, and the last
// test reads window pixels to see which picture was drawn.
constexpr uint32_t kShift = 2, kControl = 8;

// Records the calls and accepts every value, as a toolbar does after the document's notice.
class CAcceptingHandler final : public ITavorinKnobViewHandler
{
public:
    void KnobPressed(CTavorinKnobView&) override { fLog.push_back("Pressed"); }
    void KnobValueChanged(CTavorinKnobView& knob, int32_t value) override
    {
        fLog.push_back(std::to_string(value));
        knob.SetValue(value);
    }
    void KnobReleased(CTavorinKnobView&) override { fLog.push_back("Released"); }
    std::vector<std::string> fLog;
};

struct CKnobData
{
    // Passed on to both knobs. The struct itself is a local of SetUp, so the window must take the
    // pointer and not keep a reference to the struct.
    CAcceptingHandler* handler;
};

class CKnobWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CKnobWindow(NSSkarv::IDocumentWindow* kind, CKnobData& data) : CABCDocumentWindow(kind, {300, 200}, u"Knobs")
    {
        fLinear = NSSkarvGlue::AdoptView(new CTavorinKnobView(GetContentView(), CRect(100, 100, 200, 200), data.handler,
                                                              0, 999, 5.0f, 0.5f, false, 0, u"", "k"));
        fDetent = NSSkarvGlue::AdoptView(new CTavorinKnobView(GetContentView(), CRect(200, 100, 300, 200), data.handler,
                                                              -2400, 2400, 5.0f, 0.5f, true, 0, u"", "d"));
    }
    ~CKnobWindow() override
    {
        fDetent.reset();
        fLinear.reset();
    }
    std::shared_ptr<CTavorinKnobView> fLinear;
    std::shared_ptr<CTavorinKnobView> fDetent;
};

class Knobs : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        CKnobData data{&fHandler};
        fWindow = NSSkarvGlue::NewDocumentWindow<CKnobWindow>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        fNative = fWindow->GetIWindow();
    }
    // Press on the knob at (x, 110), move through the points, release.
    std::vector<std::string> Drag(int32_t x, uint32_t modifiers, const std::vector<std::pair<int32_t, int32_t>>& moves)
    {
        // An x of 110 hits the linear knob and 210 the detent knob, each 10 pixels inside its
        // frame. Moves are offsets from the press, not from each other.
        fHandler.fLog.clear();
        fControl->SetModifiers(modifiers);
        fControl->MouseDown(fNative, x, 110, 1, modifiers);
        for (auto [dx, dy] : moves)
            fControl->MouseMove(fNative, x + dx, 110 + dy, modifiers);
        // Releases where the last move ended, or at the press if there was none, so the release
        // adds no travel.
        const auto last = moves.empty() ? std::make_pair(0, 0) : moves.back();
        fControl->MouseUp(fNative, x + last.first, 110 + last.second, 1, modifiers);
        fControl->RunPending();
        fControl->SetModifiers(0);
        fControl->AdvanceTime(1000);
        return fHandler.fLog;
    }

    CAcceptingHandler fHandler;
    CKnobWindow* fWindow{nullptr};
    NSSkarv::IWindow* fNative{nullptr};
};

using TLog = std::vector<std::string>;

TEST_F(Knobs, DragStepsFineModeAndTheGrid)
{
    CTavorinKnobView& knob = *fWindow->fLinear;
    EXPECT_EQ(knob.GetBounds(), CRect(100, 100, 125, 124)); // one strip frame
    struct Case
    {
        int32_t from;
        uint32_t modifiers;
        std::vector<std::pair<int32_t, int32_t>> moves;
        TLog expected;
    };
    // A pixel is worth 5, or 0.5 with Shift, counted from the press: 10 plus three fine pixels is
    // 11.5, reported as 11. Coarse results land on multiples of 5, cut towards the start, so 12
    // goes to 15 and not 17, or to 10 and not 7. In the last case two pixels below the press give
    // 989, reported as 990.
    const Case cases[] = {
        {10, 0, {{0, -3}}, {"Pressed", "25", "Released"}},
        {10, kShift, {{0, -3}}, {"Pressed", "11", "Released"}},
        {12, 0, {{0, -1}}, {"Pressed", "15", "Released"}},
        {12, 0, {{0, 1}}, {"Pressed", "10", "Released"}},
        {12, 0, {{1, 0}}, {"Pressed", "15", "Released"}}, // right turns it up too
        {10, kShift, {{0, -1}}, {"Pressed", "Released"}}, // half a step waits
        {10, kShift, {{0, -1}, {0, -2}}, {"Pressed", "11", "Released"}},
        {997, 0, {{0, -5}, {0, -6}, {0, -5}}, {"Pressed", "999", "Released"}}, // waits at the limit
        {999, 0, {{0, -5}, {0, 2}}, {"Pressed", "990", "Released"}},           // back past the anchor
    };
    for (const Case& c : cases) {
        knob.SetValue(c.from);
        EXPECT_EQ(Drag(110, c.modifiers, c.moves), c.expected) << c.from;
    }
    // Shift pressed mid-drag anchors at that point: the next pixel is half a fine step, not one.
    knob.SetValue(10);
    fHandler.fLog.clear();
    fControl->MouseDown(fNative, 110, 110);
    fControl->MouseMove(fNative, 110, 109);
    fControl->MouseMove(fNative, 110, 108, kShift);
    // One fine pixel from 15 gives 15.5, which is not reported; counting both Shift pixels would
    // give 16.
    fControl->MouseMove(fNative, 110, 107, kShift);
    fControl->MouseUp(fNative, 110, 107, 1, kShift);
    fControl->RunPending();
    EXPECT_EQ(fHandler.fLog, (TLog{"Pressed", "15", "Released"}));
}

TEST_F(Knobs, TheDetentStopsAtTheDefaultAndControlResets)
{
    CTavorinKnobView& knob = *fWindow->fDetent;
    knob.SetValue(50);
    // Thirty pixels are 150, so 50 would reach -100, but crossing 0 stops it there. The next drag
    // starts on 0 and goes the full way.
    EXPECT_EQ(Drag(210, 0, {{0, 30}}), (TLog{"Pressed", "0", "Released"}));
    EXPECT_EQ(Drag(210, 0, {{0, 30}}), (TLog{"Pressed", "-150", "Released"}));
    // Control resets at the press: the move that follows changes nothing and no release is
    // reported.
    EXPECT_EQ(Drag(210, kControl, {{0, -30}}), (TLog{"Pressed", "0"}));
    // Without a default Control starts a drag.
    fWindow->fLinear->SetValue(10);
    EXPECT_EQ(Drag(110, kControl, {{0, -1}}), (TLog{"Pressed", "15", "Released"}));
}

TEST_F(Knobs, TheLogKnobMovesAlongAScaleOfValuePlusOffset)
{
    CAcceptingHandler handler;
    auto knob = NSSkarvGlue::AdoptView(new CTavorinLogKnobView(fWindow->GetContentView(), CRect(10, 10, 40, 40),
                                                               &handler, 0, 7943, 1.0f, 1.0f, false, 0, u"", "log"));
    EXPECT_EQ(knob->GetOffset(), 10u);
    // The ratio is (7943 + 10) / 10. On this scale 1000 lies at ln 101 / ln 795.3, about 0.691 of
    // the way; times 63 that is 43.5, cut to frame 43, where a linear scale would give 7.
    EXPECT_NEAR(knob->GetRatio(), 795.3, 1e-9);
    EXPECT_EQ(knob->ValueToFrame(1000, 64), 43u);
    EXPECT_EQ(knob->ValueToFrame(0, 64), 0u);
    EXPECT_EQ(knob->ValueToFrame(7943, 64), 63u);
    knob->SetValue(1000);
    const int32_t up = knob->StepValue(100, 1.0f);
    const int32_t down = knob->StepValue(-100, 1.0f);
    // Equal steps are equal ratios of value + offset.
    EXPECT_NEAR(std::log((up + 10.0) / 1010.0), std::log(1010.0 / (down + 10.0)), 0.01);
    // Frames are 24 rows high and start 25 rows apart, so frame 2 covers rows 50 to 73.
    EXPECT_EQ(CTavorinKnobView::GetKnobFrameRect(2), CRect(0, 50, 25, 74));
    NSTindra::SLayoutInfo info{};
    EXPECT_EQ(knob->GetLayoutInfo(&info), NSTindra::kTindraSuccess);
    EXPECT_EQ((std::array<uint32_t, 8>{info.width, info.height, info.spaceLeft, info.spaceTop, info.spaceRight,
                                       info.spaceBottom, info.referenceLine, info.flags}),
              (std::array<uint32_t, 8>{25, 24, 0, 0, 0, 0, 12, 0}));
    EXPECT_EQ(knob->SetFrame(5, 6, 30, 30), NSTindra::kTindraSuccess);
    EXPECT_EQ(knob->GetBounds(), CRect(5, 6, 30, 30));
}

// Knob strips whose frame f is red 4f + 3 (the dimmed strip blue), one blank row between frames.
void RegisterKnobStrips()
{
    // Static because the bundle is registered by address and points into these buffers; the check
    // below makes later calls do nothing.
    static std::vector<std::vector<uint8_t>> data;
    static std::vector<NSResources::TResource> resources;
    static NSResources::TResourceBundle bundle{};
    if (!resources.empty())
        return;
    data.push_back(NSViewsTest::PaintedPNG(25, 1599, [](uint32_t, uint32_t y) { return (4 * (y / 25) + 3) << 16; }));
    data.push_back(NSViewsTest::PaintedPNG(25, 1599, [](uint32_t, uint32_t y) { return 4 * (y / 25) + 3; }));
    resources.push_back({"PNGF", 13400, nullptr, data[0].data(), data[0].size()});
    resources.push_back({"PNGF", 13401, nullptr, data[1].data(), data[1].size()});
    bundle = {resources.data(), resources.size()};
    NSResources::RegisterBundle(&bundle);
}

TEST_F(Knobs, TheValuePicksTheStripFrameAndADisabledKnobTheDimmedStrip)
{
    RegisterKnobStrips();
    NSTrasko::CBitmapCacheFetcher fetcher;
    // Takes the address of a local, so the environment is destroyed before the test returns.
    NSTrasko::CreateDrawingEnvironment(&fetcher);
    CTavorinKnobView& knob = *fWindow->fLinear;
    struct Case
    {
        int32_t value;
        bool enabled;
        uint32_t pixel;
    };
    // 0..999 over frames 0..63, truncated: 500 is frame 31.
    for (const Case& c : {Case{0, true, 0x030000u}, Case{500, true, (4 * 31 + 3) << 16}, Case{999, true, 0xFF0000u},
                          Case{500, false, 4 * 31 + 3}, Case{999, false, 0xFFu}}) {
        // Passing false leaves the knob drawn, but from the second strip, so the expected colour
        // moves from the red byte to the blue one.
        knob.SetVisible(c.enabled);
        knob.SetValue(c.value);
        EXPECT_EQ(NSViewsTest::WindowPixel(fControl, fNative, 112, 123), c.pixel) << c.value << " " << c.enabled;
    }
    knob.SetVisible(true);
    NSTrasko::DestroyDrawingEnvironment();
}

} // namespace
