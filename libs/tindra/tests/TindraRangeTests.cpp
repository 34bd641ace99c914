// The range widgets over the headless window library: scroll bars, sliders,
// progress views and up-down buttons driven by injected clicks, keys and time.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libs/tindra/RangeViews.h"
#include "libs/tindra/tests/TindraFixture.h"
#include "libs/tindra/tests/TindraTestKit.h"

using namespace NSTindra;
using namespace NSTindraTest;
using NSSkarv::TIntPoint;

namespace {

// Every handler call as a line.
struct CEvents
{
    // One list for all kinds of call keeps their order across methods, so a test can compare a
    // whole gesture, such as begins, 216 1, ends.
    std::vector<std::string> fLines;
    // Answers success so that an override can record its call and return in one statement.
    uint32_t Add(std::string line)
    {
        fLines.push_back(std::move(line));
        return kTindraSuccess;
    }
};

class CScrollHandler final : public IScrollBarViewHandler, public CEvents
{
public:
    uint32_t HandleMouseDown(IScrollBarView*, const TIntPoint*, uint64_t, uint32_t*) override { return Add("down"); }
    uint32_t OnTrackingBegins(IScrollBarView*) override { return Add("begins"); }
    uint32_t OnTrackingEnds(IScrollBarView*) override { return Add("ends"); }
    uint32_t OnPositionChanged(IScrollBarView*, uint32_t kind, uint32_t value) override
    {
        // Kind and value in decimal with a space between: kind 316 with value 1 becomes "316 1".
        // The value is printed unsigned, so a negative position would show as a huge number.
        return Add(std::to_string(kind) + " " + std::to_string(value));
    }
};

class CSliderHandler final : public ISliderViewHandler, public CEvents
{
public:
    // Leaves no line, unlike the up-down handler, so a slider that takes the focus does not
    // disturb the exact lists compared below.
    uint32_t OnFocusGained(ISliderView*) override { return kTindraSuccess; }
    // A call would add a "down" line. The exact lists below hold none, so they also check that
    // sliders made by these tests handle the press themselves.
    uint32_t HandleMouseDown(ISliderView*, const TIntPoint*, uint64_t, uint32_t*) override { return Add("down"); }
    uint32_t OnTrackingBegins(ISliderView*) override { return Add("begins"); }
    uint32_t OnTrackingEnds(ISliderView*) override { return Add("ends"); }
    uint32_t OnValueChanged(ISliderView*, uint32_t kind, uint32_t value) override
    {
        return Add(std::to_string(kind) + " " + std::to_string(value));
    }
};

class CUpDownHandler final : public IUpDownButtonViewHandler, public CEvents
{
public:
    uint32_t OnFocusGained(IUpDownButtonView*) override { return Add("focus"); }
    uint32_t HandleMouseDown(IUpDownButtonView*, const TIntPoint*, uint64_t, uint32_t*) override { return Add("down"); }
    uint32_t OnTrackingBegins(IUpDownButtonView*) override { return Add("begins"); }
    uint32_t OnTrackingEnds(IUpDownButtonView*) override { return Add("ends"); }
    uint32_t OnStep(IUpDownButtonView*, int32_t delta) override { return Add("step " + std::to_string(delta)); }
};

using TLines = std::vector<std::string>;

class TindraRange : public CTindraWindowTest
{
protected:
    TOwned<IScrollBarView> MakeScrollBar(SFrame frame, uint32_t total, uint32_t page, uint32_t position,
                                         IScrollBarViewHandler* handler)
    {
        const SScrollBarState state{frame, total, page, position, 1};
        uint32_t result = 0;
        TOwned<IScrollBarView> view(fTindra->CreateScrollBarView(fDoc.fContent, handler, &state, 0, 0, "", &result));
        EXPECT_EQ(result, kTindraSuccess);
        fControl->RunPending();
        return view;
    }
    TOwned<ISliderView> MakeSlider(SFrame frame, uint32_t maximum, uint32_t value, ISliderViewHandler* handler)
    {
        // Zeroed and filled by name, because the record also holds a tooltip text, which thus
        // stays empty.
        SSliderState state{};
        state.frame = frame;
        state.maximum = maximum;
        state.value = value;
        state.enabled = 1;
        uint32_t result = 0;
        TOwned<ISliderView> view(fTindra->CreateSliderView(fDoc.fContent, handler, &state, 0, 0, "", &result));
        EXPECT_EQ(result, kTindraSuccess);
        // The slider settles before the caller aims at its thumb.
        fControl->RunPending();
        return view;
    }
    TOwned<IProgressView> MakeProgress(SFrame frame, uint32_t value)
    {
        SProgressState state{};
        state.frame = frame;
        state.value = value;
        state.enabled = 1;
        uint32_t result = 0;
        TOwned<IProgressView> view(fTindra->CreateProgressView(fDoc.fContent, &state, 0, kSizeScaled, "", &result));
        EXPECT_EQ(result, kTindraSuccess);
        fControl->RunPending();
        return view;
    }
    // The bar's filled share reaches x: a highlight block within the next few pixels of its middle row.
    bool Filled(int32_t x, int32_t y)
    {
        // The fill is drawn in blocks, and a single pixel could fall into the gap between two of
        // them and read as empty. Keep probes clear of the fill's end, as the look reaches 7
        // pixels past x.
        for (int32_t i = 0; i < 8; ++i)
            if (Pixel(x + i, y) == Rgb(gdi::GetSysColor(gdi::kColorHighlight)))
                return true;
        return false;
    }
};

} // namespace

TEST(TindraScrollRange, UnsignedUnitsMapIntoTheControlsSignedRange)
{
    // Up to 0x80000000 units map one to one, so a total of 100 gives 0 to 99. Beyond that max
    // stays at 0x7FFFFFFF and min drops below zero by the excess: 0x90000000 is 0x10000000 too
    // many, so min is -0x10000000.
    struct TCase
    {
        uint32_t total;
        uint32_t position;
        int32_t min;
        // The last unit, not the count. A total of 0 therefore gives -1, with min at -1 as well,
        // while pos stays 0.
        int32_t max;
        // Counted from min: for the largest total, -0x7FFFFFFF + 0xFFFFFFFE is 0x7FFFFFFF, so the
        // last unit lands exactly on max without overflowing.
        int32_t pos;
    } cases[] = {
        {0, 0, -1, -1, 0},
        {1, 0, 0, 0, 0},
        {100, 40, 0, 99, 40},
        {0x80000000u, 7, 0, 0x7FFFFFFF, 7},
        {0x90000000u, 5, -0x10000000, 0x7FFFFFFF, -0x10000000 + 5},
        {0xFFFFFFFFu, 0xFFFFFFFEu, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const TCase& c : cases) {
        const NSViewPackage::TMappedRange m = NSViewPackage::MapScrollRange(c.total, c.position);
        EXPECT_EQ(m.min, c.min) << c.total;
        EXPECT_EQ(m.max, c.max) << c.total;
        EXPECT_EQ(m.pos, c.pos) << c.total;
    }
}

TEST_F(TindraRange, HeldScrollArrowReportsOneGestureAndTheThumbWaitsForTheHost)
{
    CScrollHandler handler;
    auto bar = MakeScrollBar({20, 20, 37, 220}, 1000, 100, 450, &handler);
    ASSERT_NE(bar, nullptr);
    // Press and release are injected apart, with time between them, because the repeat comes only
    // while the button is held.
    fControl->MouseDown(fDoc.fWindow, 28, 25); // the up arrow
    fControl->RunPending();
    fControl->AdvanceTime(500);
    fControl->RunPending();
    fControl->MouseUp(fDoc.fWindow, 28, 25);
    fControl->RunPending();
    // The indexing below needs these four: the beginning, two steps and the end. How many repeats
    // fit into the half second is left open.
    ASSERT_GE(handler.fLines.size(), 4u);
    EXPECT_EQ(handler.fLines.front(), "begins");
    // The value is 1 and not a position near 450: an arrow reports a step, and the host works out
    // the new position.
    EXPECT_EQ(handler.fLines[1], "316 1");
    EXPECT_EQ(handler.fLines[2], "316 1") << "the held arrow repeats";
    EXPECT_EQ(handler.fLines.back(), "ends");
    EXPECT_EQ(std::count(handler.fLines.begin(), handler.fLines.end(), "begins"), 1);
    SScrollBarState state{};
    EXPECT_EQ(bar->GetState(&state), kTindraSuccess);
    EXPECT_EQ(state.position, 450u) << "only the host moves the bar";

    handler.fLines.clear();
    // The state was just read back, so the call changes the enabled flag alone.
    state.enabled = 0;
    EXPECT_EQ(bar->SetState(&state), kTindraSuccess);
    fControl->RunPending();
    Click(28, 25);
    // The arrow at the other end; the bar's frame ends at 220.
    Click(28, 215);
    EXPECT_TRUE(handler.fLines.empty()) << "a disabled bar reports nothing";
}

TEST_F(TindraRange, DraggingAHugeScrollRangeReportsPositionsFromZero)
{
    CScrollHandler handler;
    // A total above 0x80000000 gives the control a range that starts below zero, so position 5 is
    // held inside as -0x10000000 + 5.
    auto bar = MakeScrollBar({20, 20, 320, 37}, 0x90000000u, 100, 5, &handler);
    ASSERT_NE(bar, nullptr);
    // The thumb sits at the left end; drag it a little and back.
    Click(40, 28, {{60, 28}, {40, 28}}, {40, 28});
    ASSERT_GE(handler.fLines.size(), 3u);
    EXPECT_EQ(handler.fLines.front(), "begins");
    // With this many units on so few pixels a small move skips far ahead, so the first report
    // cannot still be 5.
    EXPECT_NE(handler.fLines[1], "318 5");
    // The entry before "ends". It gives the host's own count from zero, which shows that the shift
    // into the signed range is undone before the report.
    EXPECT_EQ(handler.fLines[handler.fLines.size() - 2], "318 5") << "back where the drag began";
    EXPECT_EQ(handler.fLines.back(), "ends");
    uint32_t thickness = 0, length = 0;
    EXPECT_EQ(fTindra->GetScrollBarThickness(0, 0, &thickness), kTindraSuccess);
    EXPECT_EQ(fTindra->GetScrollBarMinLength(0, 0, &length), kTindraSuccess);
    EXPECT_EQ(length, 2 * thickness);
}

TEST_F(TindraRange, VerticalSliderShowsTheMaximumAtTheTop)
{
    CSliderHandler handler;
    auto slider = MakeSlider({50, 20, 70, 120}, 100, 30, &handler);
    ASSERT_NE(slider, nullptr);
    // Value 30 of 100 puts the thumb 70 % of the way down its channel (8 pixels of margin).
    const int32_t thumb = 20 + 8 + 84 * 70 / 100;
    Click(60, thumb, {{60, 20}}, {60, 20});
    // y 20 lies above the channel, which starts at 28, so the value stops at the maximum. The list
    // is exact: one gesture with two reports of 100.
    EXPECT_EQ(handler.fLines, (TLines{"begins", "218 100", "218 100", "ends"}));
    SSliderState state{};
    EXPECT_EQ(slider->GetState(&state), kTindraSuccess);
    // Unlike the scroll bar, the slider moves by itself: no SetState was called and the value is
    // already the new one.
    EXPECT_EQ(state.value, 100u);

    // Home reports the maximum on a vertical slider; Return goes on to the window.
    handler.fLines.clear();
    Key(NSSkarv::kKeyHome);
    // The slider is at 100 already, and Home still reports a complete gesture.
    EXPECT_EQ(handler.fLines, (TLines{"begins", "218 100", "ends"}));
    Key(NSSkarv::kKeyReturn);
    // One logged line proves that the key reached the window and did so once.
    EXPECT_EQ(NSSkarvTest::Filter(fLog, "WindowKey doc 13").size(), 1u);

    // A square frame keeps it vertical: the top still means the maximum.
    state.frame = {50, 20, 150, 120};
    state.value = 0;
    EXPECT_EQ(slider->SetState(&state), kTindraSuccess);
    fControl->RunPending();
    handler.fLines.clear();
    Key(NSSkarv::kKeyEnd);
    // End goes to the bottom, which means 0 on a vertical slider. A horizontal one would report
    // the maximum here.
    EXPECT_EQ(handler.fLines, (TLines{"begins", "218 0", "ends"}));
}

TEST_F(TindraRange, ASliderIsEnabledByAFlagOfExactlyOne)
{
    struct TCase
    {
        uint32_t flag;
        uint32_t enabled;
    } const cases[] = {{0, 0}, {1, 1}, {2, 0}, {0xFFFFFFFF, 0}};
    for (const TCase& c : cases) {
        // Each flag runs twice, once given to the factory and once set on a slider made enabled,
        // because the two paths read the flag separately.
        for (bool atCreation : {true, false}) {
            CSliderHandler handler;
            SSliderState state{};
            state.frame = {20, 20, 220, 45};
            state.maximum = 100;
            state.value = 50;
            state.enabled = atCreation ? c.flag : 1;
            uint32_t result = 0;
            TOwned<ISliderView> slider(fTindra->CreateSliderView(fDoc.fContent, &handler, &state, 0, 0, "", &result));
            ASSERT_EQ(result, kTindraSuccess);
            if (!atCreation) {
                state.enabled = c.flag;
                ASSERT_EQ(slider->SetState(&state), kTindraSuccess);
            }
            fControl->RunPending();
            SSliderState back{};
            slider->GetState(&back);
            // The flag is not handed back as given: 2 and 0xFFFFFFFF read as 0.
            EXPECT_EQ(back.enabled, c.enabled) << c.flag << (atCreation ? " at creation" : " set");
            // Only an enabled slider follows the keys.
            slider->AddToFocusOrder();
            slider->TakeFocus();
            Key(NSSkarv::kKeyLeft);
            slider->GetState(&back);
            // One step left from 50 is 49; a slider that is off keeps 50 even after the focus
            // calls and the key.
            EXPECT_EQ(back.value, c.enabled ? 49u : 50u) << c.flag << (atCreation ? " at creation" : " set");
        }
    }
}

TEST_F(TindraRange, SliderArrowsStepAndFocusLossEndsTheGestureOnce)
{
    CSliderHandler handler;
    auto slider = MakeSlider({20, 20, 220, 45}, 100, 50, &handler);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->AddToFocusOrder(), kTindraSuccess);
    EXPECT_EQ(slider->TakeFocus(), kTindraSuccess);
    Key(NSSkarv::kKeyLeft);
    // An arrow key reports a step of 1 under its own kind, whereas a drag or Home reports the
    // value itself. The new value, 49, is read from the state.
    EXPECT_EQ(handler.fLines, (TLines{"begins", "216 1", "ends"}));
    SSliderState state{};
    slider->GetState(&state);
    EXPECT_EQ(state.value, 49u);

    // A drag cut by the loss of the focus ends once; the release says nothing more.
    handler.fLines.clear();
    // The width of 200 less 8 at each end leaves 184, and 184 * 49 / 100 is 90, so the thumb is at
    // 118. It uses 49 because the key press above has moved it.
    const int32_t thumb = 20 + 8 + 184 * 49 / 100;
    fControl->MouseDown(fDoc.fWindow, thumb, 32);
    fControl->MouseMove(fDoc.fWindow, thumb + 40, 32);
    fControl->RunPending();
    // Has no handler, so nothing it does can appear among the lines of the first slider.
    auto other = MakeSlider({20, 100, 220, 125}, 10, 0, nullptr);
    other->AddToFocusOrder();
    // Takes the focus while the mouse button is still down, which is what cuts the drag short; the
    // release comes only afterwards.
    other->TakeFocus();
    fControl->MouseUp(fDoc.fWindow, thumb + 40, 32);
    fControl->RunPending();
    ASSERT_GE(handler.fLines.size(), 2u);
    EXPECT_EQ(handler.fLines.front(), "begins");
    EXPECT_EQ(handler.fLines.back(), "ends");
    // Counted over the whole list, as a second "ends" from the late release would otherwise pass
    // the check of the last line.
    EXPECT_EQ(std::count(handler.fLines.begin(), handler.fLines.end(), "ends"), 1);

    uint32_t thickness = 0, thumbLength = 0;
    fTindra->GetSliderThickness(0, 0, &thickness);
    fTindra->GetSliderThumbLength(0, 0, &thumbLength);
    EXPECT_EQ(thickness, 25u);
    EXPECT_EQ(thumbLength, 27u);
}

TEST_F(TindraRange, ProgressShowsItsValueAndLeavesTheMarqueeForAValue)
{
    auto bar = MakeProgress({20, 20, 220, 36}, 300);
    ASSERT_NE(bar, nullptr);
    // 300 fills 30 percent, from 20 to 80. The probe at 25 percent starts at 70 and lies inside;
    // the one at 40 percent starts at 100 and lies beyond.
    EXPECT_TRUE(Filled(20 + 200 * 25 / 100, 28));
    EXPECT_FALSE(Filled(20 + 200 * 40 / 100, 28));

    auto running = MakeProgress({20, 60, 220, 76}, kProgressMarquee);
    SProgressState state{};
    EXPECT_EQ(running->GetState(&state), kTindraSuccess);
    EXPECT_EQ(state.value, kProgressMarquee);
    EXPECT_EQ(running->SetState(&state), kTindraSuccess) << "the same value again changes nothing";
    state.value = 500;
    EXPECT_EQ(running->SetState(&state), kTindraSuccess);
    // Gives a marquee that was still running the time to move on and show up in the probes below.
    fControl->AdvanceTime(300);
    fControl->RunPending();
    EXPECT_TRUE(Filled(20 + 200 * 20 / 100, 68));
    EXPECT_TRUE(Filled(20 + 200 * 45 / 100, 68));
    // 500 fills up to 120. The probes start at 60, 110 and 140, so two are inside and this one is
    // past the end.
    EXPECT_FALSE(Filled(20 + 200 * 60 / 100, 68)) << "half the bar, no marquee left";

    uint32_t thickness = 0;
    EXPECT_EQ(fTindra->GetProgressViewThickness(0, kSizeScaled, &thickness), kTindraSuccess);
    EXPECT_EQ(thickness, 16u);
    gdi::SetScreenDpi(120);
    EXPECT_EQ(fTindra->GetProgressViewThickness(0, kSizeScaled, &thickness), kTindraSuccess);
    // With kSizeScaled the answer stays 16 at the higher resolution.
    EXPECT_EQ(thickness, 16u);
    EXPECT_EQ(fTindra->GetProgressViewThickness(0, 87, &thickness), kTindraSuccess);
    // This size does follow the screen: 16 * 120 / 96 is 20.
    EXPECT_EQ(thickness, 20u);
}

TEST_F(TindraRange, HeldUpDownArrowStepsUntilReleased)
{
    CUpDownHandler handler;
    const SUpDownButtonState state{{100, 20, 113, 44}, 1};
    uint32_t result = 0;
    TOwned<IUpDownButtonView> arrows(
        fTindra->CreateUpDownButtonView(fDoc.fContent, &handler, &state, 0, 0, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    fControl->RunPending();
    // The frame spans 20 to 44, so y 24 is in the upper half and the click at y 40 further down is
    // in the lower one.
    fControl->MouseDown(fDoc.fWindow, 106, 24);
    fControl->RunPending();
    fControl->AdvanceTime(700);
    fControl->RunPending();
    fControl->MouseUp(fDoc.fWindow, 106, 24);
    fControl->RunPending();
    ASSERT_GE(handler.fLines.size(), 4u);
    EXPECT_EQ(handler.fLines.front(), "begins");
    // The upper arrow steps by +1 and the lower by -1. Both entries are equal, so the repeat sends
    // the same step again and does not add them up.
    EXPECT_EQ(handler.fLines[1], "step 1");
    EXPECT_EQ(handler.fLines[2], "step 1");
    EXPECT_EQ(handler.fLines.back(), "ends");

    handler.fLines.clear();
    Click(106, 40);
    // A short click gives exactly one step, since no time passes between press and release for a
    // repeat.
    EXPECT_EQ(handler.fLines, (TLines{"begins", "step -1", "ends"}));

    NSTindra::SSize size{};
    EXPECT_EQ(fTindra->GetUpDownButtonSize(0, 0, &size), kTindraSuccess);
    EXPECT_EQ(size.width, 13);
    EXPECT_EQ(size.height, 24);
    gdi::SetScreenDpi(120);
    fTindra->GetUpDownButtonSize(0, 0, &size);
    // Both sides grow by 120 / 96: 13 becomes 16.25 and is cut to 16, 24 becomes 30.
    EXPECT_EQ(size.width, 16);
    EXPECT_EQ(size.height, 30);
}

namespace {

// The window library's views under a view, in their order.
std::vector<NSSkarv::IView*> Subviews(NSSkarv::IView* parent)
{
    struct CGetter final : NSSkarv::IViewGetter
    {
        uint32_t AddViews(NSSkarv::IView* const* views, uint32_t count) override
        {
            // Appends, so the order is kept however many calls deliver the views. The pointers are
            // used only while the widgets that own the views exist.
            fViews.insert(fViews.end(), views, views + count);
            return NSSkarv::kSkarvSuccess;
        }
        std::vector<NSSkarv::IView*> fViews;
    } getter;
    parent->EnumerateSubviews(&getter);
    return getter.fViews;
}

std::u16string ShownTip(NSSkarv::ISkarvHeadless* control)
{
    // The "(none)" answer keeps a tooltip that is not shown apart from one that is shown with an
    // empty text.
    char16_t text[1024] = {};
    return control->GetShownToolTip(text, 1024, nullptr, nullptr) ? std::u16string(text) : u"(none)";
}

} // namespace

// The pointer finds every range kind: resting on one shows its tooltip, the slider's and the
// progress view's from their state, the scroll bar's and the arrows' set on their view.
TEST_F(TindraRange, ThePointerRestingOnARangeViewShowsItsTooltip)
{
    SSliderState slider{};
    slider.frame = {20, 20, 220, 45};
    slider.maximum = 100;
    slider.enabled = 1;
    const std::u16string sliderTip = u"Sensitivity amount";
    // The record was zeroed above, so the text stays terminated; the tip must be shorter than the
    // array.
    std::copy(sliderTip.begin(), sliderTip.end(), slider.toolTip);
    SProgressState progress{};
    progress.frame = {20, 60, 220, 76};
    progress.enabled = 1;
    const std::u16string progressTip = u"Progress";
    std::copy(progressTip.begin(), progressTip.end(), progress.toolTip);
    const SScrollBarState scroll{{20, 100, 220, 117}, 100, 10, 0, 1};
    const SUpDownButtonState arrows{{300, 20, 313, 44}, 1};

    uint32_t result = 0;
    TOwned<ISliderView> sliderView(fTindra->CreateSliderView(fDoc.fContent, nullptr, &slider, 0, 0, "", &result));
    TOwned<IProgressView> progressView(
        fTindra->CreateProgressView(fDoc.fContent, &progress, 0, kSizeScaled, "", &result));
    TOwned<IScrollBarView> scrollView(fTindra->CreateScrollBarView(fDoc.fContent, nullptr, &scroll, 0, 0, "", &result));
    TOwned<IUpDownButtonView> arrowsView(
        fTindra->CreateUpDownButtonView(fDoc.fContent, nullptr, &arrows, 0, 0, "", &result));
    ASSERT_TRUE(sliderView && progressView && scrollView && arrowsView);
    const std::vector<NSSkarv::IView*> views = Subviews(fDoc.fContent);
    // Subviews come in the order of creation: slider, progress, scroll bar, arrows. Indexes 2 and
    // 3 below depend on that, so creating the widgets in another order would give the tips to the
    // wrong views.
    ASSERT_EQ(views.size(), 4u);
    ASSERT_EQ(views[2]->SetToolTip(u"Scroll"), NSSkarv::kSkarvSuccess);
    ASSERT_EQ(views[3]->SetToolTip(u"Step"), NSSkarv::kSkarvSuccess);
    fControl->RunPending();

    struct TCase
    {
        int32_t x, y;
        // The point 21, 21 is near the slider's corner, away from its thumb, so the whole frame
        // has to answer. The last point lies over none of the views.
        std::u16string tip;
    } const cases[] = {{120, 32, sliderTip},  {21, 21, sliderTip}, {120, 68, progressTip},
                       {120, 108, u"Scroll"}, {306, 30, u"Step"},  {350, 200, u"(none)"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.x);
        // Goes to an empty spot first, so that each case starts a new rest. Without it two
        // neighbouring points on the slider could pass with the tip left from the one before.
        fControl->MouseMove(fDoc.fWindow, 390, 230);
        fControl->RunPending();
        fControl->MouseMove(fDoc.fWindow, c.x, c.y);
        fControl->RunPending();
        // The tip appears only after the pointer has rested, so the time advances after the move
        // has been handled.
        fControl->AdvanceTime(500);
        EXPECT_EQ(ShownTip(fControl), c.tip);
    }
}

// With the pointer resting on the slider, a drag moves it and ends its tooltip as before, and the
// wheel still goes to the control, which leaves the value alone.
TEST_F(TindraRange, ASliderWithItsTooltipDragsAndTakesTheWheelAsBefore)
{
    CSliderHandler handler;
    SSliderState state{};
    state.frame = {20, 20, 220, 45};
    state.maximum = 100;
    state.value = 50;
    state.enabled = 1;
    const std::u16string tip = u"Sensitivity amount";
    std::copy(tip.begin(), tip.end(), state.toolTip);
    uint32_t result = 0;
    TOwned<ISliderView> slider(fTindra->CreateSliderView(fDoc.fContent, &handler, &state, 0, 0, "", &result));
    ASSERT_EQ(result, kTindraSuccess);
    fControl->RunPending();
    // Value 50 puts the thumb at 20 + 8 + 92, or 120.
    const int32_t thumb = 20 + 8 + 184 * 50 / 100;
    fControl->MouseMove(fDoc.fWindow, thumb, 32);
    fControl->RunPending();
    fControl->AdvanceTime(500);
    // Fatal on failure, because the checks for the tip's end mean nothing unless it was shown
    // first.
    ASSERT_EQ(ShownTip(fControl), tip);

    fControl->Wheel(fDoc.fWindow, thumb, 32, 1);
    fControl->RunPending();
    EXPECT_EQ(handler.fLines, TLines{});
    EXPECT_EQ(ShownTip(fControl), u"(none)");

    // 46 pixels are a quarter of the 184 that the thumb can travel, so the value goes from 50 to
    // 75.
    Click(thumb, 32, {{thumb + 46, 32}}, {thumb + 46, 32});
    ASSERT_GE(handler.fLines.size(), 3u);
    EXPECT_EQ(handler.fLines.front(), "begins");
    EXPECT_EQ(handler.fLines.back(), "ends");
    SSliderState back{};
    slider->GetState(&back);
    EXPECT_EQ(back.value, 75u);
    EXPECT_EQ(ShownTip(fControl), u"(none)");
}
