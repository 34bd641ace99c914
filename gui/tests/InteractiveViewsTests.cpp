// Knobs, faders, splitters and the magnify control in a window of the library's headless backend:
// drags through injected input, drawing into a test surface.
#include "gui/tests/ControlPictures.h"
#include "gui/tests/ViewsWindowTestKit.h"

#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CLumso.h"
#include "gui/views/KnobFaderViews.h"
#include "gui/views/SplitterViews.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

using namespace NSTrasko;
using namespace NSGraphicsTests;
using NSSkarvGlue::AdoptView;
using NSSkarvGlue::CABCView;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

uint32_t Pixel(const CColor& c) { return ARGB(c.red, c.green, c.blue); }

// Runs the idle clients as the program's loop would, 60 ms apart.
void RunIdleClients(int times)
{
    static int64_t now = 1000000;
    for (int i = 0; i < times; ++i)
        CIdleScheduler::GetInstance().RunDueClients(now += 60);
}

class CRects final : public NSSkarv::IRectsGetter
{
public:
    uint32_t AddRects(const NSSkarv::TIntRect* rects, uint32_t count) override
    {
        fRects.insert(fRects.end(), rects, rects + count);
        return NSSkarv::kSkarvSuccess;
    }
    std::vector<NSSkarv::TIntRect> fRects;
};

class InteractiveViews : public CViewsWindowTest
{
protected:
    InteractiveViews() : CViewsWindowTest(400, 300) {}
    void SetUp() override
    {
        RegisterControlPictures();
        ASSERT_NO_FATAL_FAILURE(CViewsWindowTest::SetUp());
        SetKnobDragScale(1);
        SetFineDragModifier(0);
    }

    // Paints what is pending, then answers whether the action asked for any redraw.
    template <class F>
    bool Redraws(F&& action)
    {
        fControl->RunPending();
        CRects before;
        fControl->GetDirtyRects(fIWindow, &before);
        EXPECT_TRUE(before.fRects.empty());
        action();
        CRects after;
        fControl->GetDirtyRects(fIWindow, &after);
        return !after.fRects.empty();
    }
    void Press(int32_t x, int32_t y, uint32_t modifiers = 0)
    {
        fControl->AdvanceTime(1000); // never a double click
        fControl->MouseDown(fIWindow, x, y, 1, modifiers);
        fControl->RunPending();
    }
    void Move(int32_t x, int32_t y, uint32_t modifiers = 0)
    {
        fControl->MouseMove(fIWindow, x, y, modifiers);
        fControl->RunPending();
    }
    void Release(int32_t x, int32_t y, uint32_t modifiers = 0)
    {
        fControl->MouseUp(fIWindow, x, y, 1, modifiers);
        fControl->RunPending();
    }
};

// Records what a fader asks for; applies it when told to, as an owner would.
struct CFaderOwner final : IBitmapFaderViewHandler
{
    void FaderValueChanged(CBitmapFaderView* view, uint16_t value) override
    {
        fValues.push_back(value);
        if (fApply)
            view->SetValue(value);
    }
    bool FaderMouseDown(CBitmapFaderView*, const NSSkarv::TMouseEvent*) override { return fTakePress; }
    void FaderHover(CBitmapFaderView*, const NSSkarv::TEventState& state) override { fHovers.push_back(state.fX); }
    bool FaderMouseUp(CBitmapFaderView*, const NSSkarv::TMouseEvent*) override { return ++fUps, true; }
    std::vector<int> fValues;
    std::vector<int32_t> fHovers;
    int fUps{0};
    bool fApply{true};
    bool fTakePress{false};
};

struct CKnobOwner final : IBitmapKnobViewHandler
{
    void KnobValueChanged(CBitmapKnobView* view, uint16_t value) override
    {
        fValues.push_back(value);
        view->SetValue(value);
    }
    bool KnobMouseUp(CBitmapKnobView*, const NSSkarv::TMouseEvent*) override { return true; }
    void KnobHover(CBitmapKnobView*, const NSSkarv::TEventState&) override { ++fHovers; }
    bool KnobMouseDown(CBitmapKnobView*, const NSSkarv::TMouseEvent*) override { return false; }
    void KnobTrackingBegins(CBitmapKnobView*) override { fLog.push_back("begins"); }
    void KnobTrackingEnds(CBitmapKnobView*) override { fLog.push_back("ends"); }
    std::vector<int> fValues;
    std::vector<std::string> fLog;
    int fHovers{0};
};

} // namespace

TEST(KnobFaderMaths, FineFactorAndMouseDeltas)
{
    struct FineCase
    {
        int32_t setting;
        uint64_t modifiers;
        bool extraFine;
        uint32_t factor;
    };
    const FineCase fine[] = {
        {0, 0, false, 1}, {0, 4, false, 4}, {0, 4, true, 16}, {0, 2, true, 1}, {0, 6, false, 4},
        {1, 2, false, 4}, {1, 4, false, 1}, {1, 2, true, 16}, {2, 6, true, 1}, {-1, 0xFF, false, 1},
    };
    for (const FineCase& c : fine) {
        SetFineDragModifier(c.setting);
        EXPECT_EQ(GetFineDragFactor(c.modifiers, c.extraFine), c.factor) << c.setting << " " << c.modifiers;
    }
    SetFineDragModifier(0);

    struct DeltaCase
    {
        int32_t start;
        CPoint from, to;
        int32_t pixels, range;
        uint32_t axis;
        int32_t value;
    };
    const DeltaCase deltas[] = {
        {0, {5, 50}, {5, 40}, 100, 999, 1, 99},    // 10 up: 10 * 999 / 100 truncated
        {500, {5, 50}, {5, 60}, 100, 999, 1, 401}, // 10 down: -99.9 truncated toward zero
        {0, {5, 50}, {5, 40.7f}, 100, 999, 1, 89}, // 9.3 pixels count as 9
        {10, {0, 0}, {200, 0}, 200, 1000, 2, 1010},
        {10, {0, 0}, {200, 0}, 800, 1000, 2, 260},  // fine factor 4: a quarter
        {10, {0, 0}, {-30, 0}, 200, 1000, 2, -140}, // no clamping
        {7, {0, 0}, {50, 50}, 100, 999, 3, 7},      // other axes change nothing
        {7, {0, 0}, {5, 50}, 0, 999, 1, 7},         // no pixels for the range: no change
    };
    for (const DeltaCase& c : deltas)
        EXPECT_EQ(ValueFromMouseDelta(c.start, c.from, c.to, c.pixels, c.range, c.axis), c.value)
            << c.start << " " << c.to.x << "," << c.to.y << " axis " << c.axis;
}

TEST_F(InteractiveViews, FaderFormsSizesAndTooShortTracks)
{
    CFaderOwner owner;
    struct Case
    {
        const char* what;
        std::function<CBitmapFaderView*()> make;
        CRect natural;
    };
    static CBitmapSequence strip(MakeStrip(10, 30, 8), 10);
    const Case cases[] = {
        {"background",
         [&] {
             return new CBitmapFaderView(fContent, &owner, MakePNGBitmapID(kThumbPicture), MakePNGBitmapID(kWideTrack),
                                         1, false);
         },
         CRect(-204, -4, 0, 0)},
        {"vertical background",
         [&] {
             return new CBitmapFaderView(fContent, &owner, MakePNGBitmapID(kThumbPicture), MakePNGBitmapID(kTallTrack),
                                         2, false);
         },
         CRect(-4, -204, 0, 0)},
        {"thumb only", [&] { return new CBitmapFaderView(fContent, &owner, MakePNGBitmapID(kThumbPicture), 1, false); },
         CRect(-20, -4, 0, 0)},
        {"given length",
         [&] { return new CBitmapFaderView(fContent, &owner, MakePNGBitmapID(kThumbPicture), 50.9f, 2, true); },
         CRect(-4, -50, 0, 0)},
        {"strip", [&] { return new CBitmapFaderView(fContent, &owner, &strip, 6.7f, 2.2f, 3.9f, 1, false); },
         CRect(-30, -8, 0, 0)},
    };
    for (const Case& c : cases) {
        auto fader = AdoptView(c.make());
        EXPECT_EQ(fader->GetBounds(), c.natural) << c.what;
        EXPECT_EQ(fader->GetName(), "CBitmapFaderView");
        EXPECT_EQ(fader->GetStateAttributeC(), kInteractiveViewAttribute);
        EXPECT_TRUE(fader->GetStateFlags() & 4) << c.what;
    }
    // Travel: the strip's 30 - thumb 6 - margins 2 and 3.
    auto stripFader = AdoptView(new CBitmapFaderView(fContent, &owner, &strip, 6.7f, 2.2f, 3.9f, 1, false));
    EXPECT_EQ(stripFader->GetTravel(), 19u);

    // A track no longer than the thumb and margins cannot be built.
    const std::function<CBitmapFaderView*()> tooShort[] = {
        [&] { return new CBitmapFaderView(fContent, &owner, MakePNGBitmapID(kThumbPicture), 4.0f, 1, false); },
        [&] { return new CBitmapFaderView(fContent, &owner, &strip, 20, 5, 5, 1, false); },
        [&] { return new CBitmapFaderView(fContent, &owner, &strip, 31, 0, 0, 1, false); },
    };
    for (const auto& make : tooShort) {
        try {
            make();
            ADD_FAILURE() << "built";
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "");
        }
    }

    // Layout that makes a thumb-only track too short leaves no travel: drags ask for nothing new.
    auto fader = AdoptView(new CBitmapFaderView(fContent, &owner, MakePNGBitmapID(kThumbPicture), 1, false));
    fader->SetFrame(CRect(10, 10, 13, 14));
    EXPECT_EQ(fader->GetTravel(), 0u);
    Press(11, 12);
    Move(60, 12);
    Release(60, 12);
    EXPECT_TRUE(owner.fValues.empty());
}

TEST_F(InteractiveViews, FaderPressOnTheTrackAndDrags)
{
    CFaderOwner owner;
    auto fader = AdoptView(
        new CBitmapFaderView(fContent, &owner, MakePNGBitmapID(kThumbPicture), MakePNGBitmapID(kWideTrack), 1, false));
    fader->SetFrame(CRect(10, 10, 214, 14));
    ASSERT_EQ(fader->GetTravel(), 200u); // scale 10000 / 200 = 50
    // The thumb centre's 0 position is 10 + 2; a press 100 pixels right of it asks for 500.
    Press(112, 12);
    EXPECT_TRUE(fader->IsTracking());
    EXPECT_EQ(owner.fValues, std::vector<int>{500});
    EXPECT_EQ(fader->GetValue(), 500);
    // The drag goes on from the press: 40 pixels are 200 values, past the end is 1000.
    Move(152, 30);
    Move(400, 30);
    Move(12, 30);
    Release(12, 30);
    EXPECT_EQ(owner.fValues, (std::vector<int>{500, 700, 1000, 0}));
    EXPECT_FALSE(fader->IsTracking());
    EXPECT_EQ(owner.fUps, 0);
    // A release outside a drag is the handler's.
    fader->SetValue(0);
    NSSkarv::TMouseEvent up{};
    up.fKind = NSSkarv::kEventMouseUp;
    up.fButton = 1;
    EXPECT_TRUE(fader->MouseEvent(&up));
    EXPECT_EQ(owner.fUps, 1);

    // The thumb's edges: on a horizontal thumb the left edge is on it and the right one is not.
    owner.fValues.clear();
    Press(10, 12); // on the thumb: nothing asked
    Release(10, 12);
    Press(14, 12); // 2 pixels right of the 0 position: 10
    Release(14, 12);
    EXPECT_EQ(owner.fValues, std::vector<int>{10});

    // A press the handler takes starts nothing.
    owner.fValues.clear();
    owner.fTakePress = true;
    Press(150, 12);
    EXPECT_FALSE(fader->IsTracking());
    EXPECT_TRUE(owner.fValues.empty());
    owner.fTakePress = false;
    Release(150, 12);

    // Inverted: the same press asks for 1000 - 500; a drag to the right lowers the value.
    CFaderOwner invertedOwner;
    auto inverted = AdoptView(new CBitmapFaderView(fContent, &invertedOwner, MakePNGBitmapID(kThumbPicture),
                                                   MakePNGBitmapID(kWideTrack), 1, true));
    inverted->SetFrame(CRect(10, 50, 214, 54));
    Press(62, 52); // 50 pixels: 250, inverted 750
    Move(82, 52);  // 20 pixels right: 100 values down
    Release(82, 52);
    EXPECT_EQ(invertedOwner.fValues, (std::vector<int>{750, 650}));
}

TEST_F(InteractiveViews, VerticalFaderThumbEdgesAndLongTracks)
{
    CFaderOwner owner;
    auto fader = AdoptView(
        new CBitmapFaderView(fContent, &owner, MakePNGBitmapID(kThumbPicture), MakePNGBitmapID(kTallTrack), 2, false));
    fader->SetFrame(CRect(20, 20, 24, 224));
    // At value 0 the thumb is (20, 220, 24, 224): its top edge is track, its bottom edge thumb.
    EXPECT_EQ(fader->GetThumbRect(0), CRect(20, 220, 24, 224));
    NSSkarv::TMouseEvent press{};
    press.fKind = NSSkarv::kEventMouseDown;
    press.fButton = 1;
    press.fX = 22;
    const struct
    {
        int32_t y;
        std::vector<int> asked;
    } edges[] = {{220, {10}}, {224, {}}, {222, {}}, {122, {500}}};
    for (const auto& e : edges) {
        owner.fValues.clear();
        owner.fApply = false;
        press.fY = e.y;
        EXPECT_TRUE(fader->MouseEvent(&press));
        EXPECT_EQ(owner.fValues, e.asked) << e.y;
        fader->EndMouseCapture();
        fader->CaptureEnded(&press, NSSkarvGlue::CViewBridge::kCaptureGone);
    }
    // Upwards raises the value.
    owner.fValues.clear();
    owner.fApply = true;
    Press(22, 222);
    Move(22, 122);
    Release(22, 122);
    EXPECT_EQ(owner.fValues, std::vector<int>{500});

    // Travel above 10000 pixels makes the scale 0: a press on the track asks for 0 (inverted 1000).
    for (const bool invert : {false, true}) {
        CFaderOwner longOwner;
        auto longFader =
            AdoptView(new CBitmapFaderView(fContent, &longOwner, MakePNGBitmapID(kThumbPicture), 10105.0f, 1, invert));
        longFader->SetFrame(CRect(0, 250, 10105, 254));
        EXPECT_EQ(longFader->GetTravel(), 10101u);
        Press(300, 252);
        Release(300, 252);
        EXPECT_EQ(longOwner.fValues, std::vector<int>{invert ? 1000 : 0});
    }
}

TEST_F(InteractiveViews, FaderFineDragAndReanchoring)
{
    CFaderOwner owner;
    auto fader = AdoptView(
        new CBitmapFaderView(fContent, &owner, MakePNGBitmapID(kThumbPicture), MakePNGBitmapID(kWideTrack), 1, false));
    fader->SetFrame(CRect(10, 10, 214, 14));
    // With the fine modifier held a drag of the whole travel moves the value by 250.
    Press(11, 12, NSSkarv::kModifierAlt);
    EXPECT_EQ(fader->GetFineFactor(), 4u);
    Move(211, 12, NSSkarv::kModifierAlt);
    EXPECT_EQ(owner.fValues.back(), 250);
    // Letting go of it re-anchors at the shown value and the mouse, and goes on at full speed.
    Move(211, 12, 0);
    EXPECT_EQ(fader->GetFineFactor(), 1u);
    EXPECT_EQ(owner.fValues.back(), 250);
    Move(231, 12, 0);
    EXPECT_EQ(owner.fValues.back(), 350);
    Release(231, 12);
    // The other modifier setting: Shift.
    SetFineDragModifier(1);
    owner.fValues.clear();
    fader->SetValue(0);
    Press(11, 12, NSSkarv::kModifierShift);
    Move(51, 12, NSSkarv::kModifierShift);
    Release(51, 12, NSSkarv::kModifierShift);
    EXPECT_EQ(owner.fValues, std::vector<int>{50});
}

TEST_F(InteractiveViews, FaderDrawingRedrawsAndHover)
{
    CFaderOwner owner;
    auto fader = AdoptView(
        new CBitmapFaderView(fContent, &owner, MakePNGBitmapID(kThumbPicture), MakePNGBitmapID(kWideTrack), 1, false));
    fader->SetFrame(CRect(10, 10, 214, 14));
    fader->SetValue(500);
    auto surface = DrawAlone(*fader);
    for (int x = 10; x < 214; ++x)
        EXPECT_EQ(surface->At(x, 12), x >= 110 && x < 114 ? kThumbColour : kTrackColour) << x;
    EXPECT_EQ(surface->At(112, 14), kWhite);

    // The same value, or one whose thumb stays in place, redraws nothing; a move redraws.
    EXPECT_FALSE(Redraws([&] { fader->SetValue(500); }));
    EXPECT_FALSE(Redraws([&] { fader->SetValue(501); })); // 100.2 rounds to 100
    EXPECT_EQ(fader->GetValue(), 501);
    EXPECT_TRUE(Redraws([&] { fader->SetValue(510); }));

    // A strip fader of 10 frames shows frame 9 at 1000, inverted frame 0.
    static CBitmapSequence strip(MakeStrip(10, 30, 8), 10);
    const struct
    {
        bool inverted;
        uint16_t value;
        uint32_t frame;
    } frames[] = {{false, 1000, 9}, {true, 1000, 0}, {false, 0, 0}, {true, 0, 9}, {false, 500, 4}, {false, 501, 5}};
    for (const auto& f : frames) {
        auto stripFader = AdoptView(new CBitmapFaderView(fContent, &owner, &strip, 6, 0, 0, 1, f.inverted));
        stripFader->SetFrame(CRect(50, 50, 80, 58));
        stripFader->SetValue(f.value);
        const auto drawn = DrawAlone(*stripFader);
        EXPECT_EQ(drawn->At(50, 50), FrameColour(f.frame)) << f.value << " " << f.inverted;
        EXPECT_EQ(drawn->At(79, 57), FrameColour(f.frame));
        EXPECT_EQ(drawn->At(80, 57), kWhite);
    }

    // Hovering reports the mouse every 50 ms until it leaves.
    fControl->RunPending();
    Move(100, 12);
    RunIdleClients(2);
    EXPECT_EQ(owner.fHovers, (std::vector<int32_t>{100, 100}));
    Move(300, 200);
    RunIdleClients(2);
    EXPECT_EQ(owner.fHovers.size(), 2u);
}

TEST_F(InteractiveViews, KnobFramesDragsAndHotRect)
{
    CKnobOwner owner;
    CBitmapSequence strip(MakeStrip(65, 5, 6), 65);
    auto knob = AdoptView(new CBitmapKnobView(fContent, &owner, &strip, 100));
    EXPECT_EQ(knob->GetBounds(), CRect(-5, -6, 0, 0));
    EXPECT_EQ(knob->GetName(), "CBitmapKnobView");
    EXPECT_EQ(knob->GetStateFlags(), 5u);
    EXPECT_EQ(knob->GetMaximum(), 999);
    knob->SetFrame(CRect(30, 30, 35, 36));
    EXPECT_EQ(knob->GetMouseRects(), std::vector<CRect>{CRect(30, 30, 35, 36)});

    // 65 frames at 500 shows frame 32 (500 * 64 / 999 rounded).
    const struct
    {
        uint16_t value;
        uint32_t frame;
    } shown[] = {{0, 0}, {500, 32}, {999, 64}, {7, 0}, {8, 1}};
    for (const auto& s : shown) {
        knob->SetValue(s.value);
        EXPECT_EQ(DrawAlone(*knob)->At(32, 33), FrameColour(s.frame)) << s.value;
    }
    // A new value showing the same frame redraws nothing.
    knob->SetValue(500);
    EXPECT_FALSE(Redraws([&] { knob->SetValue(501); }));
    EXPECT_TRUE(Redraws([&] { knob->SetValue(530); }));

    // Sensitivity 100: 10 pixels up add 99; only vertical movement counts.
    knob->SetValue(0);
    Press(32, 33);
    EXPECT_TRUE(knob->IsTracking());
    Move(80, 23);
    Move(80, 33);
    Move(80, 200); // below the start: clamped to 0, already shown
    Release(80, 200);
    EXPECT_EQ(owner.fValues, (std::vector<int>{99, 0}));
    EXPECT_EQ(owner.fLog, (std::vector<std::string>{"begins", "ends"}));
    EXPECT_EQ(knob->GetDragStartPoint(), CPoint(32, 33));

    // Fine mode divides by 4, extra fine by 16; the drag scale multiplies the distance.
    const struct
    {
        bool extraFine;
        int32_t scale;
        uint32_t modifiers;
        int value;
    } fine[] = {{false, 1, NSSkarv::kModifierAlt, 24}, {true, 1, NSSkarv::kModifierAlt, 6}, {true, 2, 0, 49}};
    for (const auto& f : fine) {
        owner.fValues.clear();
        if (f.extraFine)
            knob->SetExtraFine();
        SetKnobDragScale(f.scale);
        knob->SetValue(0);
        Press(32, 33, f.modifiers);
        Move(32, 23, f.modifiers);
        Release(32, 23, f.modifiers);
        EXPECT_EQ(owner.fValues, std::vector<int>{f.value}) << f.extraFine << " " << f.scale;
    }
    SetKnobDragScale(1);

    // The hot rectangle limits where presses land; the background is drawn under the frame.
    knob->SetHotRect(CRect(1, 2, 3, 4));
    EXPECT_EQ(knob->GetMouseRects(), std::vector<CRect>{CRect(31, 32, 33, 34)});
    knob->SetValue(0);
    knob->SetBackgroundBitmap(MakePNGBitmapID(kThumbPicture));
    EXPECT_EQ(DrawAlone(*knob)->At(32, 33), FrameColour(0));

    // Sensitivity 0 leaves the value alone instead of dividing by zero.
    CKnobOwner deadOwner;
    auto dead = AdoptView(new CBitmapKnobView(fContent, &deadOwner, &strip, 0));
    dead->SetFrame(CRect(100, 100, 105, 106));
    Press(102, 103);
    Move(102, 50);
    Release(102, 50);
    EXPECT_TRUE(deadOwner.fValues.empty());
    EXPECT_EQ(deadOwner.fLog, (std::vector<std::string>{"begins", "ends"}));

    // Hover reports while the mouse is over the knob.
    Move(102, 103);
    RunIdleClients(1);
    EXPECT_EQ(deadOwner.fHovers, 1);
}

TEST_F(InteractiveViews, ZeroSnapKnobHoldsItsZeroValue)
{
    CKnobOwner owner;
    CBitmapSequence strip(MakeStrip(10, 5, 6), 10);
    // Sensitivity 999: one pixel is one value unit.
    auto knob = AdoptView(new CZeroSnapBitmapKnobView(fContent, &owner, &strip, 999, 500, 20));
    EXPECT_EQ(knob->GetName(), "CBitmapKnobView");
    EXPECT_EQ(knob->GetZeroValue(), 500);
    EXPECT_EQ(knob->GetSnapWidth(), 20);
    knob->SetFrame(CRect(50, 150, 55, 156));
    struct Case
    {
        uint16_t start;
        std::vector<std::pair<int32_t, uint16_t>> steps; // pixels up from the press, value shown
    };
    const Case cases[] = {
        {480, {{19, 499}, {20, 500}, {30, 500}, {39, 500}, {40, 500}, {41, 501}, {60, 520}, {35, 500}, {0, 480}}},
        {500, {{1, 500}, {2, 501}}},
        {500, {{-1, 499}, {-5, 495}}},
        {510, {{0, 510}, {1, 511}, {-10, 500}, {-30, 500}, {-31, 499}}},
        {520, {{-20, 500}, {-39, 500}, {-40, 500}, {-41, 499}}},
    };
    for (const Case& c : cases) {
        knob->SetValue(c.start);
        Press(52, 153);
        for (const auto& [up, value] : c.steps) {
            Move(52, 153 - up);
            EXPECT_EQ(knob->GetValue(), value) << "from " << c.start << " " << up << " up";
        }
        Release(52, 100);
    }
    // Changing the fine mode mid-drag starts again from the shown value, in the widened space.
    knob->SetValue(490);
    Press(52, 153);
    Move(52, 143);
    EXPECT_EQ(knob->GetValue(), 500);
    Move(52, 143, NSSkarv::kModifierAlt); // re-anchored at 500: the dead zone lies ahead
    Move(52, 139, NSSkarv::kModifierAlt); // 4 pixels at a quarter: one unit
    EXPECT_EQ(knob->GetValue(), 500);
    Release(52, 139, NSSkarv::kModifierAlt);
}

TEST_F(InteractiveViews, SplitterGripDragsAndCursor)
{
    struct COwner final : ISplitterViewHandler
    {
        void SplitterDragBegins(CSplitterView*) override { fLog.push_back("begins"); }
        void SplitterDragTo(CSplitterView* view, const CRect& frame) override
        {
            fFrames.push_back(frame);
            if (fApply)
                view->SetFrame(frame);
        }
        void SplitterDragEnds(CSplitterView*) override { fLog.push_back("ends"); }
        std::vector<std::string> fLog;
        std::vector<CRect> fFrames;
        bool fApply{true};
    } owner;
    auto bar = AdoptView(new CSplitterView(fContent, &owner, CSplitterView::kMovesVertically, true));
    EXPECT_EQ(bar->GetName(), "CSplitterView");
    EXPECT_EQ(bar->GetStateAttributeC(), kInteractiveViewAttribute);
    EXPECT_EQ(bar->GetStateFlags(), 5u);
    EXPECT_EQ(bar->GetOrientation(), 1u);
    bar->SetFrame(CRect(0, 100, 100, 105));

    // A 16 x 3 grip centred at (42, 101): four dots 4 pixels apart, a shadow square over a
    // highlight square one pixel down and right.
    const uint32_t face = Pixel(CColor::ButtonFace());
    const uint32_t shadow = Pixel(CColor::ButtonShadow());
    const uint32_t light = Pixel(CColor::ButtonHighlight());
    auto surface = DrawAlone(*bar);
    for (int y = 100; y < 105; ++y)
        for (int x = 0; x < 100; ++x) {
            uint32_t expected = face;
            const int dx = x - 42, dy = y - 101;
            if (dx >= 0 && dx < 16 && dy >= 0 && dy < 3) {
                const int cx = dx % 4;
                if (cx < 2 && dy < 2)
                    expected = shadow;
                else if (cx >= 1 && cx < 3 && dy >= 1)
                    expected = light;
            }
            EXPECT_EQ(surface->At(x, y), expected) << x << ", " << y;
        }
    EXPECT_EQ(surface->At(50, 99), kWhite);

    // Over the bar the library shows the up-down cursor.
    Move(20, 102);
    uint32_t cursor = 0;
    fControl->GetCursorId(&cursor);
    EXPECT_EQ(cursor, 1504u);

    // Each proposal is measured from the press: 7 down proposes top 107; the same edge again
    // proposes nothing.
    Press(20, 102);
    Move(25, 109);
    Move(60, 109);
    Move(60, 98);
    Release(60, 98);
    EXPECT_EQ(owner.fFrames, (std::vector<CRect>{CRect(0, 107, 100, 112), CRect(0, 96, 100, 101)}));
    EXPECT_EQ(owner.fLog, (std::vector<std::string>{"begins", "ends"}));
    // Without the owner moving the bar, proposals keep coming from the frame at the press.
    owner.fFrames.clear();
    owner.fApply = false;
    Press(20, 98);
    Move(20, 105);
    Move(20, 106);
    Release(20, 106);
    EXPECT_EQ(owner.fFrames, (std::vector<CRect>{CRect(0, 103, 100, 108), CRect(0, 104, 100, 109)}));

    // Left and right: a column of dots and the left-right cursor.
    auto column = AdoptView(new CSplitterView(fContent, &owner, CSplitterView::kMovesHorizontally, false));
    column->SetFrame(CRect(300, 0, 305, 100));
    const auto drawn = DrawAlone(*column);
    EXPECT_EQ(drawn->At(301, 42), shadow); // grip (301, 42, 304, 58)
    EXPECT_EQ(drawn->At(301, 54), shadow);
    EXPECT_EQ(drawn->At(301, 58), kWhite); // not filled
    owner.fFrames.clear();
    Move(302, 50);
    fControl->GetCursorId(&cursor);
    EXPECT_EQ(cursor, 1505u);
    Press(302, 50);
    Move(290, 70);
    Release(290, 70);
    EXPECT_EQ(owner.fFrames, std::vector<CRect>{CRect(288, 0, 293, 100)});

    // A passive bar ignores presses and shows no cursor of its own.
    auto passive = AdoptView(new CSplitterView(fContent, CSplitterView::kMovesVertically));
    passive->SetFrame(CRect(0, 200, 100, 205));
    NSSkarv::ICursor* none = nullptr;
    EXPECT_FALSE(passive->GetCursor(nullptr, 0, none));
    EXPECT_EQ(none, nullptr);
    Press(50, 202);
    Release(50, 202);
    EXPECT_EQ(owner.fLog.size(), 6u); // nothing from the passive bar

    // Another orientation has no cursor: the library's logic error.
    auto odd = AdoptView(new CSplitterView(fContent, &owner, 3, true));
    EXPECT_THROW(odd->GetCursor(nullptr, 0, none), std::logic_error);
}

TEST_F(InteractiveViews, MagnifyGeometryTicksAndDrag)
{
    struct COwner final : IMagnifyViewHandler
    {
        void MagnifyTrackingBegins(CMagnifyView*) override { fLog.push_back("begins"); }
        void MagnifyValueChanged(CMagnifyView* view, uint16_t value) override
        {
            fLog.push_back(std::to_string(value));
            view->SetValue(value);
        }
        void MagnifyTrackingEnds(CMagnifyView*) override { fLog.push_back("ends"); }
        std::vector<std::string> fLog;
    } owner;
    // Frame 0 red, frame 1 blue, 10 x 6 each.
    std::shared_ptr<CVRAMBitmap> thumbs = CVRAMBitmap::Create32(21, 6);
    {
        CLockedVRAMPixels pixels(*thumbs);
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 21; ++x)
                pixels.GetRow32(y)[x] = x < 10 ? kThumbColour : 0xFF0000FFu;
    }
    CBitmapSequence strip(thumbs, 2);
    auto magnify = AdoptView(new CMagnifyView(fContent, &strip, &owner));
    EXPECT_EQ(magnify->GetName(), "CMagnifyView");
    EXPECT_EQ(magnify->GetStateAttributeC(), kInteractiveViewAttribute);
    magnify->SetFrame(CRect(0, 20, 200, 40));
    EXPECT_EQ(magnify->GetMinX(), 7);
    EXPECT_EQ(magnify->GetMaxX(), 193);
    EXPECT_EQ(magnify->GetThumbCentre(999), 193);
    EXPECT_EQ(magnify->GetThumbCentre(0), 7);
    EXPECT_EQ(magnify->GetThumbRect(0), CRect(2, 27, 12, 33));
    const struct
    {
        float x;
        uint16_t value;
    } values[] = {{100, 500}, {7, 0}, {-50, 0}, {193, 999}, {500, 999}, {8, 5}};
    for (const auto& v : values)
        EXPECT_EQ(magnify->ValueForX(v.x), v.value) << v.x;

    // Ticks at 193, 191, 188, 184, 179, ... (each a shadow column with a highlight beside it).
    const uint32_t face = Pixel(CColor::ButtonFace());
    auto surface = DrawAlone(*magnify);
    std::vector<int> ticks;
    for (int x = 193, step = 2; x > 7; x -= step, ++step)
        ticks.push_back(x);
    EXPECT_EQ(ticks.size(), 18u);
    for (int x = 3; x < 197; ++x) {
        const bool tick = std::find(ticks.begin(), ticks.end(), x) != ticks.end();
        const bool beside = std::find(ticks.begin(), ticks.end(), x - 1) != ticks.end();
        if (tick) {
            EXPECT_NE(surface->At(x, 24), face) << x;
        } else if (!beside) {
            EXPECT_EQ(surface->At(x, 24), face) << x;
        }
    }
    EXPECT_EQ(surface->At(100, 21), face);
    EXPECT_NE(surface->At(100, 35), face); // the track line
    EXPECT_EQ(surface->At(5, 30), kThumbColour);

    // A press jumps to the value under it and shows the pressed thumb while dragging.
    Press(100, 30);
    EXPECT_TRUE(magnify->IsPressed());
    EXPECT_EQ(DrawAlone(*magnify)->At(100, 30), 0xFF0000FFu);
    Move(193, 10);
    Move(300, 10); // already at the end: nothing new
    Release(300, 10);
    EXPECT_EQ(owner.fLog, (std::vector<std::string>{"begins", "500", "999", "ends"}));
    EXPECT_FALSE(magnify->IsPressed());
    EXPECT_EQ(DrawAlone(*magnify)->At(190, 30), kThumbColour);

    // A value whose thumb stays in place does not redraw.
    magnify->SetValue(500);
    EXPECT_FALSE(Redraws([&] { magnify->SetValue(501); }));
    EXPECT_TRUE(Redraws([&] { magnify->SetValue(520); }));

    // Disabled, the thumb is drawn half faded over the face.
    magnify->SetVisible(false);
    const uint32_t faded = DrawAlone(*magnify)->At(magnify->GetThumbCentre(520), 30);
    EXPECT_NE(faded, kThumbColour);
    EXPECT_NE(faded, face);
    magnify->SetVisible(true);

    // A view too narrow for its thumb to move answers 0 rather than dividing by zero.
    magnify->SetFrame(CRect(0, 20, 12, 40));
    EXPECT_EQ(magnify->ValueForX(6), 0);
    DrawAlone(*magnify);
}
