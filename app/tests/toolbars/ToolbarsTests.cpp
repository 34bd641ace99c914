// The toolbar strip with its five toolbars (the top and second ones in detail) over a real document, driven by the window
// library's own input (clicks, drags, popup menus) and by the widget library's handler calls:
// document state, undo steps, and the controls following the document back.
#include "app/shell/CPreferences.h"
#include "app/shell/KnobTexts.h"
#include "app/shell/ToolbarHelpers.h"
#include "app/skin/CTavorinSkin.h"
#include "app/toolbars/EnvelopeToolbar.h"
#include "app/toolbars/EqualizerToolBar.h"
#include "app/toolbars/SecondToolBar.h"
#include "app/toolbars/ToolbarStrip.h"
#include "app/toolbars/TopToolBar.h"
#include "app/toolbars/TransientToolbar.h"
#include "app/tests/toolbars/ToolbarSession.h"

#include "document/DisplayFormatting.h"
#include "document/commands/DocumentAK.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/tests/DocumentTestSupport.h"
#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"

#include "gui/glue/Alerts.h"
#include "gui/glue/FileDialogs.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tests/GlueTestKit.h"
#include "gui/tindra/RangeWidgets.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"
#include "platform/gdi/Gdi.h"

#include "base/TextConversion.h"
#include "base/TextFormatting.h"

using namespace NSTavorin;
using namespace NSDocumentTest;
using NSTrasko::CRect;

namespace {

namespace NSUndoable = NSDocumentUndoableAK;

// Puts the whole strip into a window and checks, after an action, the document, its undo count and
// what the controls display. The fixture's Open makes a document and a window over it; the struct
// here carries the borrowed document pointer into the window's constructor. Actions go in as mouse
// and key events through fControl, followed by RunPending, or as direct handler calls such as
// OnTextCommitted. Tests call StopUndoMerging where neighbouring edits have to count as separate
// steps. Close must come before a second Open and before the session ends, since the toolbars use
// both the document and the widget library.
struct CStripData
{
    CTavorinDocument* document;
};

// Owns the strip, so the toolbars live exactly as long as their window and are gone once it has
// closed.
class CStripWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CStripWindow(NSSkarv::IDocumentWindow* kind, CStripData& data) : CABCDocumentWindow(kind, {1065, 400}, u"Strip")
    {
        fStrip = std::make_unique<CToolbar>(GetContentView()->GetIView(), *data.document);
        // The rectangle has no height: the strip gets its height from its rows and dividers, and a
        // test below finds 202 in spite of the bottom edge given here.
        fStrip->SetPosition(CRect(0, 0, 1065, 0));
    }
    ~CStripWindow() override { fStrip.reset(); }
    std::unique_ptr<CToolbar> fStrip;
};

// May land between pixels: edges 6 and 31 give 18.5, which the callers cut to 18 when they turn it
// into an event position.
NSTrasko::CPoint Centre(const CRect& r) { return NSTrasko::CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

CRect FrameOf(const NSTindra::SFrame& frame) { return NSTindraSupport::FrameToRect(frame); }

// For items whose state is read for its left and top alone, such as button groups. The size is
// asked of the layout item, and the corner has to be supplied by the caller.
CRect LayoutFrame(NSTindra::ILayoutable& item, float left, float top)
{
    NSTindra::SLayoutInfo info{};
    item.GetLayoutInfo(&info);
    return CRect(left, top, left + float(info.width), top + float(info.height));
}

std::u16string TextOf(NSTindra::IStaticTextView& view) { return NSTindraSupport::GetStaticTextState(view).text; }

bool Enabled(NSTindra::IStaticTextView& view) { return NSTindraSupport::GetStaticTextState(view).enabled == 1; }

// One strip window over one document at a time. The session lasts for the whole test, while Close
// and Open can replace the document and window within it.
class Toolbars : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(NSToolbarTest::StartToolbarSession(fSkarv, fFetcher, fServices));
        // Added to the session's texts before Open, so they are in place when the toolbars are
        // built. The second is the text expected for a processing gain of 0.
        fServices.AddText(NSTrasko::StringResourceID(129, 952), u"^0 dB");
        fServices.AddText(NSTrasko::StringResourceID(129, 953), u"-\u221E dB");
        Open(false);
    }
    void TearDown() override
    {
        // The window goes first, because EndToolbarSession releases the skin and the widget
        // library that its views use.
        Close();
        NSToolbarTest::EndToolbarSession();
        CGlueTest::TearDown();
    }
    void Open(bool blank, std::unique_ptr<CABCWaveSample> sample = MakeLoopSample())
    {
        fDocument = std::make_unique<CTavorinDocument>(sample, u"Loop.wav", blank);
        // Works on a copy and swaps it in rather than using the undoable command. A test therefore
        // starts at sensitivity 60 with nothing to undo, and several tests count on both.
        auto sequence = std::make_unique<CSliceSequence>(*fDocument->GetSliceSequence());
        sequence->SetSensitivity(60);
        fDocument->SwapSliceSequence(sequence);
        fDocument->NotifyListeners();
        CStripData data{fDocument.get()};
        fWindow = NSSkarvGlue::NewDocumentWindow<CStripWindow>(0xF00000, true, data);
        // Ends Open alone when it fails. The callers go on, so the lines after a failed Open would
        // meet a null window.
        ASSERT_NE(fWindow, nullptr);
        fNative = fWindow->GetIWindow();
        fControl->RunPending();
    }
    void Close()
    {
        uint32_t cancelled = 0;
        // Closing the windows destroys the toolbars, which still refer to the document; the
        // document is therefore released last.
        fSkarv->CloseAllWindows(&cancelled);
        fWindow = nullptr;
        fDocument.reset();
    }
    CToolbar& Strip() { return *fWindow->fStrip; }
    CWinTopToolBar& Top() { return Strip().GetTopToolbar(); }
    CSecondToolBar& Second() { return Strip().GetSecondToolbar(); }
    CTavorinDocument& Doc() { return *fDocument; }

    void Click(const NSTrasko::CPoint& at)
    {
        // Both events go to the same whole-pixel position. RunPending then handles what they left
        // queued, so the caller can read the result at once.
        fControl->MouseDown(fNative, int32_t(at.x), int32_t(at.y));
        fControl->MouseUp(fNative, int32_t(at.x), int32_t(at.y));
        fControl->RunPending();
    }
    // Button i of a group of n equal buttons.
    NSTrasko::CPoint GroupButton(NSTindra::IButtonGroupView& group, uint16_t i)
    {
        const auto state = NSTindraSupport::GetButtonGroupState(group);
        const CRect frame =
            LayoutFrame(*NSTindraSupport::GetButtonGroupLayoutable(group), float(state->left), float(state->top));
        // Aims at the middle of the button: in a group 100 pixels wide with 4 buttons each takes
        // 25, so button 2 is pressed 62.5 pixels from the left edge.
        const float width = frame.GetWidth() / float(state->count);
        return NSTrasko::CPoint(frame.left + width * (float(i) + 0.5f), (frame.top + frame.bottom) / 2);
    }
    std::vector<bool> Pressed(NSTindra::IButtonGroupView& group)
    {
        const auto state = NSTindraSupport::GetButtonGroupState(group);
        std::vector<bool> pressed;
        for (uint16_t i = 0; i < state->count; ++i)
            pressed.push_back(state->items[i].selected != 0);
        return pressed;
    }
    bool GroupEnabled(NSTindra::IButtonGroupView& group)
    {
        return NSTindraSupport::GetButtonGroupState(group)->enabled != 0;
    }
    // Opens the popup with a click and picks the item from its menu.
    void Choose(NSTindra::IPopupButtonView& popup, int32_t index)
    {
        // The answer is queued before the click, because the menu opens and closes while the click
        // is being handled. The count of unused answers at the end proves that a menu did open; a
        // disabled popup would leave the answer lying there.
        fControl->ScriptPopupMenu(index);
        Click(Centre(FrameOf(NSTindraSupport::GetPopupButtonState(popup).frame)));
        EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
    }
    // Gives NSTindra::kNoSelection when the document's value has no item in the menu.
    uint16_t Selected(NSTindra::IPopupButtonView& popup)
    {
        return NSTindraSupport::GetPopupButtonState(popup).selected;
    }
    void SetLength(uint32_t bars, uint32_t beats)
    {
        // The merge is closed afterwards, so the next edit cannot join this length change. Zero
        // bars with zero beats means that the loop has no length.
        NSUndoable::SetLoopLength(Doc(), bars, beats);
        Doc().StopUndoMerging();
    }
    void PreviewOn()
    {
        // Length first, then the switch: without a length the toggle would ask the host for one.
        // The setup itself can add undo steps, so tests read UndoDepth() after calling this.
        SetLength(1, 0);
        NSUndoable::TogglePreviewPlay(Doc());
        Doc().StopUndoMerging();
        ASSERT_TRUE(Doc().IsPreviewActive());
    }
    // A drag on the knob, up by dy pixels.
    void DragKnob(CTavorinKnobView& knob, int32_t dy)
    {
        const NSTrasko::CPoint at = Centre(knob.GetBounds());
        fControl->MouseDown(fNative, int32_t(at.x), int32_t(at.y));
        // Sends one move for each pixel, as a slow hand would: dy 12 gives twelve moves, from y -
        // 1 to y - 12, and the release happens where the last one ended. Upward means a smaller y.
        for (int32_t step = 1; step <= dy; ++step)
            fControl->MouseMove(fNative, int32_t(at.x), int32_t(at.y) - step);
        fControl->MouseUp(fNative, int32_t(at.x), int32_t(at.y) - dy);
        fControl->RunPending();
        fControl->AdvanceTime(100);
    }
    // The undo steps, read without undoing (which would end a merge the test is watching).
    int UndoDepth() { return int(Doc().GetUndoStepCount()); }

    // The session was given the addresses of fServices and fFetcher, so both have to outlive
    // EndToolbarSession. As members they last until after TearDown.
    NSTestSupport::CFakeProgramServices fServices;
    CRecordingHost fHost;
    NSTrasko::CBitmapCacheFetcher fFetcher;
    std::unique_ptr<CTavorinDocument> fDocument;
    // Borrowed from the window library; null between Close and the next Open.
    CStripWindow* fWindow{nullptr};
    NSSkarv::IWindow* fNative{nullptr};
};

// ---- The strip

TEST(ToolbarShared, GapsAndHeight)
{
    // Compares addresses, not sizes: repeated calls hand out one shared object, while the effect
    // rows have a separate four-pixel gap of their own.
    EXPECT_EQ(&GetFourPixelGap(), &GetFourPixelGap());
    EXPECT_NE(&GetFourPixelGap(), &GetEffectFourPixelGap());
    NSTindra::SLayoutInfo info{};
    GetTwoPixelGap().GetLayoutInfo(&info);
    EXPECT_EQ(info.width, 2u);
    EXPECT_EQ(info.height, 0u);
    GetEffectFourPixelGap().GetLayoutInfo(&info);
    EXPECT_EQ(info.width, 4u);

    NSTindra::SToolbarRowRecord entry{};
    // Fills the row to its limit. Item 129 has to throw and leave the count at 128, so a row that
    // grew too long stays as it was instead of writing past its array.
    for (int i = 0; i < 128; ++i)
        AppendLayoutItem(entry, GetTwoPixelGap());
    EXPECT_THROW(AppendLayoutItem(entry, GetTwoPixelGap()), std::length_error);
    EXPECT_EQ(entry.itemCount, 128u);
}

TEST_F(Toolbars, TheStripHandsTheManagerItsToolbarsInOrderAndKeepsThemOnSetPosition)
{
    const float height = GetToolbarHeight();
    EXPECT_EQ(height, 38.0f); // the library's 30 plus 8
    auto layout = std::make_unique<NSTindra::SToolbarManagerLayout>();
    ASSERT_EQ(Strip().GetToolbarManager().GetLayout(layout.get()), NSTindra::kTindraSuccess);
    ASSERT_EQ(layout->rowCount, 5u);
    EXPECT_EQ(layout->rows[0].toolbar, &Top().GetToolbarView());
    EXPECT_EQ(layout->rows[1].toolbar, &Second().GetToolbarView());
    EXPECT_EQ(layout->rows[2].toolbar, Strip().GetEnvelopeToolbar().GetToolbarView());
    EXPECT_EQ(layout->rows[3].toolbar, Strip().GetTransientToolbar().GetToolbarView());
    EXPECT_EQ(layout->rows[4].toolbar, Strip().GetEqualizerToolbar().GetToolbarView());
    // Gaps count as items too, so adding or removing a control or a gap in either row changes
    // these numbers.
    EXPECT_EQ(layout->rows[0].itemCount, 22u);
    EXPECT_EQ(layout->rows[1].itemCount, 34u);
    for (uint32_t r = 0; r < 5; ++r) {
        EXPECT_EQ(layout->rows[r].lineHeight, 38u);
        EXPECT_EQ(layout->rows[r].shown, 1u);
    }
    EXPECT_EQ(layout->shown, 1u);
    // Five rows and the dividers above, between and below them.
    EXPECT_EQ(Strip().GetHeight(), 5 * 38.0f + 12);

    // Fractions are dropped, so 12.7 becomes 12 and 30.2 becomes 30. The right edge given here,
    // 500, does not reach the manager: the layout carries 10000 instead, so a narrow window does
    // not narrow the rows.
    Strip().SetPosition(CRect(12.7f, 30.2f, 500, 600));
    auto moved = std::make_unique<NSTindra::SToolbarManagerLayout>();
    ASSERT_EQ(Strip().GetToolbarManager().GetLayout(moved.get()), NSTindra::kTindraSuccess);
    EXPECT_EQ(moved->left, 12);
    EXPECT_EQ(moved->top, 30);
    EXPECT_EQ(moved->right, 10000);
    EXPECT_EQ(moved->rowCount, 5u);
    // Compares the whole array byte for byte, unused rows included. That works because both
    // buffers were value-initialized before the manager filled them in.
    EXPECT_EQ(std::memcmp(moved->rows, layout->rows, sizeof(layout->rows)), 0);
}

TEST_F(Toolbars, AttributeAndOptionChangesRelayoutTheStripAndValueChangesDoNot)
{
    // Empty the manager; only a relayout brings the rows back.
    const auto rows = [&] {
        auto layout = std::make_unique<NSTindra::SToolbarManagerLayout>();
        Strip().GetToolbarManager().GetLayout(layout.get());
        return layout->rowCount;
    };
    // Writes the manager's own layout back with no rows. The count then acts as a marker that
    // stays 0 until the strip sends a fresh layout.
    const auto empty = [&] {
        auto layout = std::make_unique<NSTindra::SToolbarManagerLayout>();
        Strip().GetToolbarManager().GetLayout(layout.get());
        layout->rowCount = 0;
        Strip().GetToolbarManager().SetLayout(layout.get());
        ASSERT_EQ(rows(), 0u);
    };
    empty();
    // Pitch and sensitivity change what controls display but not which items a row holds, so the
    // marker must survive both.
    NSUndoable::SetPitch(Doc(), 300);
    NSUndoable::SetSensitivity(Doc(), 20);
    EXPECT_EQ(rows(), 0u);
    // The tool counts as an attribute, so this single change brings back all five rows. The marker
    // is then set again, to test the preference apart from it.
    NSDocumentAK::SetEditTool(Doc(), 686);
    EXPECT_EQ(rows(), 5u);
    empty();
    GetPreferences()->SetDefaultBarsToOne(true);
    EXPECT_EQ(rows(), 5u);
}

TEST_F(Toolbars, ControlsSitInTheirRowsInTheirOrder)
{
    // Left to right in the top row; each control inside its row's height.
    const auto group = [&](NSTindra::IButtonGroupView& view) {
        const auto state = NSTindraSupport::GetButtonGroupState(view);
        return LayoutFrame(*NSTindraSupport::GetButtonGroupLayoutable(view), float(state->left), float(state->top));
    };
    using NSTindraSupport::GetCheckButtonState;
    using NSTindraSupport::GetPopupButtonState;
    const std::vector<CRect> top = {
        group(Top().GetToolsButtonGroup()),
        FrameOf(GetCheckButtonState(Top().GetPreviewPlayButton()).frame),
        FrameOf(GetCheckButtonState(Top().GetSilenceSelectedButton()).frame),
        FrameOf(GetPopupButtonState(Top().GetRulerUnitsPopup()).frame),
        group(Top().GetTransportButtonGroup()),
        FrameOf(NSTindraSupport::GetStaticTextState(Top().GetBarsText()).frame),
        FrameOf(NSTindraSupport::GetTextFieldState(Top().GetBarsTextEdit()).frame),
        FrameOf(GetPopupButtonState(Top().GetBeatsPopup()).frame),
        FrameOf(GetPopupButtonState(Top().GetTimeSignaturePopup()).frame),
    };
    const std::vector<CRect> second = {
        FrameOf(NSTindraSupport::GetStaticTextState(Second().GetSensitivityText()).frame),
        FrameOf(NSTindraSupport::GetSliderState(Second().GetSensitivityFader()).frame),
        FrameOf(NSTindraSupport::GetStaticTextState(Second().GetNumSlicesText()).frame),
        Second().GetGateSensitivityKnob().GetBounds(),
        Second().GetPitchKnob().GetBounds(),
        Second().GetProcessingGainKnob().GetBounds(),
        Second().GetPreviewTempoKnob().GetBounds(),
        FrameOf(NSTindraSupport::GetTextFieldState(Second().GetPreviewTempoTextEdit()).frame),
        FrameOf(NSTindraSupport::GetStaticTextState(Second().GetOriginalTempoText()).frame),
    };
    // Neighbours may touch but not overlap, so a left edge may equal the previous right edge. The
    // first control has no neighbour to compare with. The trace adds the index, since all the
    // rectangles share these few checks.
    const auto check = [](const std::vector<CRect>& row, float rowTop) {
        for (size_t i = 0; i < row.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(row[i].GetWidth(), 0);
            EXPECT_GE(row[i].top, rowTop);
            EXPECT_LE(row[i].bottom, rowTop + 38);
            if (i > 0) {
                EXPECT_GE(row[i].left, row[i - 1].right);
            }
        }
    };
    // The row tops follow from the two-pixel dividers: the first row starts at 2 and the second at
    // 2 + 38 + 2 = 42, so its controls must end by 80.
    check(top, 2);
    check(second, 2 + 38 + 2);
    // The tools begin the row after the toolbar's side margin; the knob is the skin's frame.
    EXPECT_EQ(top[0].left, 6);
    EXPECT_EQ(second[3].GetWidth(), 25);
    EXPECT_EQ(second[3].GetHeight(), 24);
}

// ---- Top toolbar

TEST_F(Toolbars, ToolButtonsSetTheToolAndShowOnlyTheDocumentsTool)
{
    EXPECT_EQ(Pressed(Top().GetToolsButtonGroup()), (std::vector<bool>{true, false, false, false}));
    struct TCase
    {
        uint16_t button;
        uint32_t tool;
    };
    // The document starts on the tool of button 0. Visiting 2, 3, 1 and then 0 makes every click a
    // real change, whereas a first click on button 0 would pass without doing anything.
    for (const TCase c : {TCase{2, 687}, {3, 688}, {1, 686}, {0, 685}}) {
        SCOPED_TRACE(c.button);
        Click(GroupButton(Top().GetToolsButtonGroup(), c.button));
        EXPECT_EQ(Doc().GetEditTool(), c.tool);
        // The full pattern is compared, so a button left pressed from the previous tool fails as
        // surely as a missing one.
        std::vector<bool> expected(4, false);
        expected[c.button] = true;
        EXPECT_EQ(Pressed(Top().GetToolsButtonGroup()), expected);
    }
    EXPECT_FALSE(Doc().CanUndo()); // the tool is no undo step
    // The document's own change shows too.
    NSDocumentAK::SetEditTool(Doc(), 687);
    EXPECT_EQ(Pressed(Top().GetToolsButtonGroup()), (std::vector<bool>{false, false, true, false}));
}

TEST_F(Toolbars, PreviewButtonTogglesThroughUndoAndARefusedLengthLeavesItOff)
{
    const CRect frame = FrameOf(NSTindraSupport::GetCheckButtonState(Top().GetPreviewPlayButton()).frame);
    // No loop length, and the question is cancelled: nothing changes.
    fHost.fLoopLengthAnswer = 0;
    Click(Centre(frame));
    EXPECT_EQ(fHost.fLoopLengthQuestions, 1);
    EXPECT_FALSE(Doc().IsPreviewOn());
    EXPECT_EQ(NSTindraSupport::GetCheckButtonState(Top().GetPreviewPlayButton()).checked, 0u);
    EXPECT_FALSE(Doc().CanUndo());

    // With two bars set there is nothing to ask, and the same click now goes through.
    SetLength(2, 0);
    Click(Centre(frame));
    EXPECT_TRUE(Doc().IsPreviewOn());
    EXPECT_EQ(NSTindraSupport::GetCheckButtonState(Top().GetPreviewPlayButton()).checked, 1u);
    EXPECT_EQ(Doc().GetUndoStepName(), u"Toggle Preview Play");
    EXPECT_EQ(NSTindraSupport::GetCheckButtonState(Top().GetSilenceSelectedButton()).enabled, 1u);
    // Takes back the toggle alone. The two bars stay, so the preview is off because of its switch
    // and not for want of a length.
    Doc().Undo();
    EXPECT_FALSE(Doc().IsPreviewOn());
    EXPECT_EQ(NSTindraSupport::GetCheckButtonState(Top().GetPreviewPlayButton()).checked, 0u);
    // Preview off: silence-selected is disabled but shows the document's state.
    EXPECT_EQ(NSTindraSupport::GetCheckButtonState(Top().GetSilenceSelectedButton()).enabled, 0u);
}

TEST_F(Toolbars, SilenceSelectedTogglesAsOneStepEachClick)
{
    PreviewOn();
    const CRect frame = FrameOf(NSTindraSupport::GetCheckButtonState(Top().GetSilenceSelectedButton()).frame);
    const int before = UndoDepth();
    // Two clicks bring the flag back to its start, which by itself would look like no click at
    // all. The depth shows that the opposite changes stayed two steps and did not merge into
    // nothing.
    Click(Centre(frame));
    Click(Centre(frame));
    EXPECT_FALSE(Doc().IsSilenceSelected());
    EXPECT_EQ(UndoDepth(), before + 2);
    Doc().Undo();
    EXPECT_TRUE(Doc().IsSilenceSelected());
    EXPECT_EQ(NSTindraSupport::GetCheckButtonState(Top().GetSilenceSelectedButton()).checked, 1u);
}

TEST_F(Toolbars, TransportNeedsAudioAndPlaysWhatItsButtonsSay)
{
    // The null driver: audio is unavailable.
    EXPECT_FALSE(GroupEnabled(Top().GetTransportButtonGroup()));
    // EndToolbarSession finds this instance, selects the default driver again and destroys it
    // together with the wave player.
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    NSLjudraUtils::TDriverSpecPtr output;
    // The last matching spec wins. Without a match output stays empty, and the assertion stops the
    // test before it is dereferenced.
    for (const auto& spec : NSLjudraUtils::GetSelectableDriverSpecs())
        if (NSLjudraUtils::GetSpecFamily(*spec) == u"MME")
            output = spec;
    ASSERT_TRUE(output) << "SDL's dummy device lists one output";
    ASSERT_TRUE(manager.SelectDriver(*output));
    // The toolbar hears of the new driver through the manager's listeners, so the notice has to go
    // out before the group's state is read.
    manager.NotifyListeners();
    EXPECT_TRUE(GroupEnabled(Top().GetTransportButtonGroup()));

    // The clicks pair a button with a way of playing: 1 plays the loop, 0 stops, 3 plays the
    // slice, 4 plays it and moves on, 2 plays the previous one. Stop comes straight after the
    // loop, while there is something to stop. None of them is an undo step.
    Click(GroupButton(Top().GetTransportButtonGroup(), 1));
    EXPECT_TRUE(Doc().IsLoopPlaying());
    EXPECT_EQ(fHost.fPlayCount, 1);
    Click(GroupButton(Top().GetTransportButtonGroup(), 0));
    EXPECT_FALSE(Doc().IsPlaying());
    Click(GroupButton(Top().GetTransportButtonGroup(), 3));
    EXPECT_TRUE(Doc().IsSlicePlaying());
    Click(GroupButton(Top().GetTransportButtonGroup(), 4));
    EXPECT_TRUE(Doc().IsPlayingSliceAndMovingOn());
    Click(GroupButton(Top().GetTransportButtonGroup(), 2));
    EXPECT_TRUE(Doc().IsPlayingPreviousSlice());
    EXPECT_FALSE(Doc().CanUndo());

    // The selection alone can leave nothing to play: every slice selected and silenced.
    PreviewOn();
    // Silencing alone leaves slice points to play, as the assertion below confirms. It takes the
    // selection of all slices on top of it to leave none and disable the transport.
    NSUndoable::ToggleSilenceSelected(Doc());
    Doc().StopUndoMerging();
    ASSERT_TRUE(Doc().HasSlicePoints());
    NSUndoable::SelectAllSlices(Doc());
    Doc().StopUndoMerging();
    ASSERT_FALSE(Doc().HasSlicePoints());
    EXPECT_FALSE(GroupEnabled(Top().GetTransportButtonGroup()));
    // Takes back the selection alone, because merging was closed on both sides of it. The
    // silencing stays on, so the transport's return is due to the selection.
    Doc().Undo();
    ASSERT_TRUE(Doc().HasSlicePoints());
    EXPECT_TRUE(GroupEnabled(Top().GetTransportButtonGroup()));

    // Back on the null driver: the card's notice disables the transport again.
    manager.SelectDriver(*NSLjudraUtils::GetDefaultDriverSpec());
    manager.NotifyListeners();
    EXPECT_FALSE(GroupEnabled(Top().GetTransportButtonGroup()));
}

TEST_F(Toolbars, PopupsSetUnitsLengthAndSignature)
{
    // Beats need a loop length: refused, the popup shows the old units.
    fHost.fLoopLengthAnswer = 0;
    Choose(Top().GetRulerUnitsPopup(), 2);
    EXPECT_EQ(Doc().GetRulerUnits(), 286u);
    EXPECT_EQ(Selected(Top().GetRulerUnitsPopup()), 0);
    // Item 1 needs no loop length: it is accepted although the host would still answer 0 to the
    // question.
    Choose(Top().GetRulerUnitsPopup(), 1);
    EXPECT_EQ(Doc().GetRulerUnits(), 287u);
    EXPECT_EQ(Selected(Top().GetRulerUnitsPopup()), 1);

    // Beats item 0 while bars are 0 sets 1 bar.
    Choose(Top().GetBeatsPopup(), 3);
    EXPECT_EQ(Doc().GetLoopLengthBars(), 0u);
    EXPECT_EQ(Doc().GetLoopLengthBeats(), 3u);
    // From 0 bars and 3 beats, zero beats would mean no length at all. The toolbar makes it one
    // bar instead, and the bars field has to show that too.
    Choose(Top().GetBeatsPopup(), 0);
    EXPECT_EQ(Doc().GetLoopLengthBars(), 1u);
    EXPECT_EQ(Doc().GetLoopLengthBeats(), 0u);
    EXPECT_EQ(Doc().GetUndoStepName(), u"Change Loop Length");
    EXPECT_EQ(NSTindraSupport::GetTextFieldText(Top().GetBarsTextEdit()), u"1");

    Choose(Top().GetTimeSignaturePopup(), 4);
    uint32_t numerator = 0, denominator = 0;
    Doc().GetTimeSignature(&numerator, &denominator);
    EXPECT_EQ(numerator, 6u);
    EXPECT_EQ(denominator, 8u);
    EXPECT_EQ(Doc().GetUndoStepName(), u"Change Time Signature");
    // The menu has no 9/8, so the popup shows no selection instead of keeping the old one. A
    // single Undo returns to item 4, the 6/8 chosen before.
    NSUndoable::SetTimeSignature(Doc(), 9, 8);
    EXPECT_EQ(Selected(Top().GetTimeSignaturePopup()), NSTindra::kNoSelection);
    Doc().Undo();
    EXPECT_EQ(Selected(Top().GetTimeSignaturePopup()), 4);
    // Each choice was its own step.
    Doc().Undo();
    // The undo before this one took back 6/8; this one takes back the change to 1 bar. That leaves
    // 0 bars and 3 beats, and so item 3 in the beats popup.
    Doc().Undo();
    EXPECT_EQ(Selected(Top().GetBeatsPopup()), 3);
}

TEST(TopToolbarBars, TheFieldKeepsThreeDigits)
{
    // A plain test without the fixture's session, so it sets up the number texts itself.
    NSTextPackage::InitNumberFormatting(std::locale::classic());
    struct TCase
    {
        std::u16string text;
        uint32_t start, end;
        std::u16string kept;
        uint32_t keptStart, keptEnd;
    };
    // Characters other than digits are dropped, the rest is cut to three digits, and the selection
    // moves with what is left. In a1b2 with 2 to 4 selected, one digit stands before position 2
    // and two before position 4, which gives 1 to 2 in 12. In 1500 the caret at 4 is pulled back
    // to the end of 150.
    const TCase cases[] = {
        {u"12a4", 4, 4, u"124", 3, 3}, {u"1500", 4, 4, u"150", 3, 3}, {u"a1b2", 2, 4, u"12", 1, 2},
        {u"-7", 0, 2, u"7", 0, 1},     {u"", 0, 0, u"", 0, 0},
    };
    for (const TCase& c : cases) {
        std::u16string text = c.text;
        uint32_t start = c.start, end = c.end;
        CWinTopToolBar::FilterBarsText(text, start, end);
        EXPECT_EQ(text, c.kept);
        EXPECT_EQ(start, c.keptStart);
        EXPECT_EQ(end, c.keptEnd);
    }
}

TEST_F(Toolbars, CommittingTheBarsFieldSetsTheLengthAndShowsItSelected)
{
    struct TCase
    {
        uint32_t beatsBefore;
        std::u16string text;
        uint32_t bars, beats;
        bool step;
    };
    // Starting from 2 bars, a typed 0 cannot leave the loop without a length: with no beats it
    // becomes 0 bars and 1 beat, while 3 beats are enough by themselves and stay. Empty text is no
    // number, so the 2 bars remain and no step is added. 999 is the largest number that fits three
    // digits.
    const TCase cases[] = {
        {0, u"4", 4, 0, true}, {0, u"0", 0, 1, true},     {3, u"0", 0, 3, true},
        {0, u"", 2, 0, false}, {0, u"999", 999, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // Brings each row back to 2 bars before the depth is read, so this change is not counted
        // with the commit.
        SetLength(2, c.beatsBefore);
        const int before = UndoDepth();
        NSTindraSupport::SetTextFieldText(Top().GetBarsTextEdit(), c.text, true);
        EXPECT_EQ(Top().OnTextCommitted(&Top().GetBarsTextEdit()), NSTindra::kTindraSuccess);
        EXPECT_EQ(Doc().GetLoopLengthBars(), c.bars);
        EXPECT_EQ(Doc().GetLoopLengthBeats(), c.beats);
        const NSTindra::STextFieldState field = NSTindraSupport::GetTextFieldState(Top().GetBarsTextEdit());
        const std::u16string shown = NSTextPackage::FormatInteger(c.bars, NSTextPackage::kNumberPunctuation_Locale);
        // The field is rewritten from the document after a commit, with all its text selected. For
        // the empty text that means the 2 comes back.
        EXPECT_EQ(std::u16string(field.text), shown);
        EXPECT_EQ(field.selectionStart, 0u);
        EXPECT_EQ(field.selectionEnd, shown.size());
        EXPECT_EQ(UndoDepth(), before + (c.step ? 1 : 0));
    }
    // Undo shows the earlier length in the field.
    Doc().Undo();
    // The last row went from 2 bars to 999, so one undo leads back to 2.
    EXPECT_EQ(NSTindraSupport::GetTextFieldText(Top().GetBarsTextEdit()), u"2");
}

TEST_F(Toolbars, LeavingTheBarsFieldAsItWasSetsNoLength)
{
    // A loop without a length shows 0 bars; passing through the field gives it no length of one beat.
    ASSERT_EQ(Doc().GetLoopLengthBars(), 0u);
    ASSERT_EQ(Doc().GetLoopLengthBeats(), 0u);
    ASSERT_EQ(NSTindraSupport::GetTextFieldText(Top().GetBarsTextEdit()), u"0");
    const int before = UndoDepth();
    // The field still holds the text that it shows for the document, and the commit takes that as
    // untouched. Treated as typed, the 0 would become one beat, as in the test above.
    EXPECT_EQ(Top().OnTextCommitted(&Top().GetBarsTextEdit()), NSTindra::kTindraSuccess);
    EXPECT_EQ(Doc().GetLoopLengthBars(), 0u);
    EXPECT_EQ(Doc().GetLoopLengthBeats(), 0u);
    EXPECT_EQ(UndoDepth(), before);
    const NSTindra::STextFieldState field = NSTindraSupport::GetTextFieldState(Top().GetBarsTextEdit());
    EXPECT_EQ(std::u16string(field.text), u"0");
    EXPECT_EQ(field.selectionEnd, 1u);
    // Typing the 0 again over it is a choice: 0 bars and one beat.
    NSTindraSupport::SetTextFieldText(Top().GetBarsTextEdit(), u"00", true);
    // 00 and 0 are the same number but different texts. That difference is what makes this commit
    // count as typed.
    Top().OnTextCommitted(&Top().GetBarsTextEdit());
    EXPECT_EQ(Doc().GetLoopLengthBeats(), 1u);
    EXPECT_EQ(UndoDepth(), before + 1);
}

// ---- Second toolbar

TEST_F(Toolbars, TempoFieldTakesNumbersWithinTheRangeAndShowsTheTempoSelected)
{
    PreviewOn();
    struct TCase
    {
        std::u16string text;
        uint32_t tempo; // 0: unchanged
    };
    // Tempos are held in thousandths of a BPM, so 120 becomes 120000. Values outside 20 to 450 BPM
    // are brought to the nearer limit: 12 gives 20000 and 900 gives 450000. 99.9999 is 99999.9
    // thousandths and rounds to 100000. Text that is no number leaves the tempo alone.
    const TCase cases[] = {
        {u"120", 120000}, {u"12", 20000}, {u"900", 450000}, {u"99.9999", 100000}, {u"abc", 0}, {u"", 0},
    };
    NSTindra::ITextFieldView& field = Second().GetPreviewTempoTextEdit();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const uint32_t before = Doc().GetPreviewTempo();
        const int depth = UndoDepth();
        NSTindraSupport::SetTextFieldText(field, c.text, true);
        uint32_t handled = 0;
        EXPECT_EQ(Second().OnReturnKey(&field, &handled), NSTindra::kTindraSuccess);
        EXPECT_EQ(handled, 1u);
        // The focus loss that follows commits the same text again: no second step.
        EXPECT_EQ(Second().OnEditingFinished(&field), NSTindra::kTindraSuccess);
        // A typed number equal to the tempo in force counts as no change, so the depth check
        // depends on the comparison with before and not on the table alone.
        const uint32_t expected = c.tempo ? c.tempo : before;
        EXPECT_EQ(Doc().GetPreviewTempo(), expected);
        const NSTindra::STextFieldState state = NSTindraSupport::GetTextFieldState(field);
        EXPECT_EQ(std::u16string(state.text), FormatThousandths(int32_t(expected)));
        EXPECT_EQ(state.selectionStart, 0u);
        EXPECT_EQ(state.selectionEnd, FormatThousandths(int32_t(expected)).size());
        EXPECT_EQ(UndoDepth(), depth + (expected != before ? 1 : 0));
        // The knob is a second view of the same value and has to follow what was typed into the
        // field.
        EXPECT_EQ(Second().GetPreviewTempoKnob().GetValue(), int32_t(expected));
    }
    // The last two rows add no step, so this name belongs to the 99.9999 row.
    EXPECT_EQ(Doc().GetUndoStepName(), u"Change Preview Tempo");
}

// A field or knob that sets the tempo the document already plays changes nothing; the loop's own
// tempo, set again, follows the loop's length as before any choice.
TEST_F(Toolbars, OnlyATempoChangeCommitsAndTheLoopsOwnTempoFollowsTheLoopAgain)
{
    // Two 4/4 bars of 330,740 frames at 44.1 kHz: 64.0019 BPM, shown as 64.002.
    Close();
    // The own tempo comes from beats, rate and frames: 8 * 60 * 44100 / 330740 = 64.0019, held as
    // 64002. At one bar there are 4 beats, which gives 32.00097 or 32001. Because the stored
    // number is rounded, typing what the field shows is not exactly the loop's tempo, and that is
    // the case under test.
    CSyntheticLoop made = MakeDrumLoop(2, 44100, true, 63.99, 16);
    made.sample->SetLoop(2, 0, 330740);
    Open(false, std::move(made.sample));
    NSUndoable::SetLoopLengthBars(Doc(), 2);
    NSUndoable::TogglePreviewPlay(Doc());
    Doc().StopUndoMerging();
    ASSERT_EQ(Doc().GetOriginalTempo(), 64002u);
    ASSERT_EQ(Doc().GetPreviewTempo(), 64002u);

    NSTindra::ITextFieldView& field = Second().GetPreviewTempoTextEdit();
    CTavorinKnobView& knob = Second().GetPreviewTempoKnob();
    // Returns the action instead of doing it, so that the table can list steps and the loop run
    // them in order. The text is captured by value, because the parameter is gone by then.
    auto type = [&](std::u16string text) {
        return [&, text] {
            // With empty text the field is left as it is, which makes the step a plain Return on
            // the tempo shown.
            if (!text.empty())
                NSTindraSupport::SetTextFieldText(field, text, true);
            uint32_t handled = 0;
            Second().OnReturnKey(&field, &handled);
        };
    };
    auto tabAway = [&] { Second().OnEditingFinished(&field); };
    auto bars = [&](uint32_t n) { return [&, n] { NSUndoable::SetLoopLengthBars(Doc(), n); }; };
    auto resetKnob = [&] {
        const NSTrasko::CPoint at = Centre(knob.GetBounds());
        fControl->MouseDown(fNative, int32_t(at.x), int32_t(at.y), 1, 8); // Control-click
        fControl->MouseUp(fNative, int32_t(at.x), int32_t(at.y), 1, 8);
        fControl->RunPending();
    };
    auto undo = [&] { Doc().Undo(); };
    // Zero can mark the loop's own tempo because no tempo below 20000 is ever expected in the
    // table.
    constexpr uint32_t kOwn = 0; // the loop's own tempo
    struct TStep
    {
        const char* fWhat;
        std::function<void()> fDo;
        uint32_t fTempo;
        int fSteps; // undo steps it adds
    };
    // The rows build on one another and cannot be reordered. Until 120 is typed the tempo follows
    // the bars; 64.0024 is 64002.4 thousandths and rounds to the 64002 already playing, so it adds
    // nothing. From 120 on the tempo holds against new lengths, until the knob's reset or a typed
    // own tempo lets it follow again. The two undos walk back over the reset and restore 100000.
    const TStep steps[] = {
        {"Return on the tempo as shown", type(u""), kOwn, 0},
        {"the focus leaves the field", tabAway, kOwn, 0},
        {"64.002 typed", type(u"64.002"), kOwn, 0},
        {"bars 1 follows", bars(1), kOwn, 1},
        {"32.001 typed", type(u"32.001"), kOwn, 0},
        {"bars 2 follows", bars(2), kOwn, 1},
        {"64.0024 typed rounds to the tempo it plays", type(u"64.0024"), kOwn, 0},
        {"120 typed", type(u"120"), 120000, 1},
        {"bars 1 keeps the choice", bars(1), 120000, 1},
        {"99.9996 typed rounds up", type(u"99.9996"), 100000, 1},
        {"the knob's reset", resetKnob, kOwn, 1},
        {"bars 2 follows again", bars(2), kOwn, 1},
        {"undo bars 2", undo, kOwn, -1},
        {"undo the reset brings the choice back", undo, 100000, -1},
        {"bars 2 keeps it", bars(2), 100000, 1},
        {"64.002 typed is the loop's own", type(u"64.002"), kOwn, 1},
        {"bars 1 follows after it", bars(1), kOwn, 1},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.fWhat);
        const int depth = UndoDepth();
        step.fDo();
        // Closes the merge after the step, so that the next row's change is counted separately.
        Doc().StopUndoMerging();
        // Worked out again after each step, because a change of bars moves the loop's own tempo.
        // The clamp matches the range that the preview tempo is held to.
        const uint32_t own = std::clamp(Doc().GetOriginalTempo(), 20000u, 450000u);
        EXPECT_EQ(Doc().GetPreviewTempo(), step.fTempo == kOwn ? own : step.fTempo);
        EXPECT_EQ(UndoDepth(), depth + step.fSteps);
        EXPECT_EQ(NSTindraSupport::GetTextFieldText(field), FormatThousandths(int32_t(Doc().GetPreviewTempo())));
    }
}

// A chosen tempo that a new length made the loop's own is shown already: Return on it, typed by
// keys, ends the choice as loopctl's --tempo does, so the next length moves the tempo again. The
// focus leaving the field on it keeps the choice.
TEST_F(Toolbars, ReturnOnTheLoopsOwnTempoEndsAChoice)
{
    // With the one-bar start, two 4/4 bars of 330,740 frames: 32.001 BPM for one bar, 64.002 for two.
    Close();
    // Set after Close and before Open, since it affects how the new document starts: at one bar
    // with the preview active, as the assertions below confirm, without a call to PreviewOn.
    fHost.fDefaultBarsToOne = true;
    CSyntheticLoop made = MakeDrumLoop(2, 44100, true, 63.99, 16);
    made.sample->SetLoop(2, 0, 330740);
    Open(false, std::move(made.sample));
    ASSERT_TRUE(Doc().IsPreviewActive());
    ASSERT_EQ(Doc().GetPreviewTempo(), 32001u);

    NSTindra::ITextFieldView& field = Second().GetPreviewTempoTextEdit();
    auto key = [&](uint32_t code) {
        fControl->KeyDown(fNative, code);
        fControl->KeyUp(fNative, code);
        fControl->RunPending();
    };
    // Clicked into, all of its text selected, typed over, then the key.
    auto type = [&](const std::string& text, uint32_t then) {
        return [&, text, then] {
            Click(Centre(FrameOf(NSTindraSupport::GetTextFieldState(field).frame)));
            fControl->KeyDown(fNative, 'a', NSSkarv::kModifierControl);
            fControl->KeyUp(fNative, 'a', NSSkarv::kModifierControl);
            // The characters double as key codes, so the text travels through the field's own key
            // handling and not through SetTextFieldText.
            for (char c : text)
                key(uint32_t(c));
            key(then);
            fControl->AdvanceTime(10); // the field's posted end of editing
        };
    };
    auto bars = [&](uint32_t n) { return [&, n] { NSUndoable::SetLoopLengthBars(Doc(), n); }; };
    struct TStep
    {
        const char* fWhat;
        std::function<void()> fDo;
        uint32_t fTempo;
        // Kept apart from the tempo, because the same number can be a choice that stays or the
        // loop's own tempo that moves with the length.
        bool fChosen;
        int fSteps; // undo steps it adds
    };
    // At one bar 64.002 is a choice, since the own tempo is 32001. Two bars raise the own tempo to
    // the same 64002, so the number alone no longer tells the two apart. Tab keeps the choice and
    // adds no step; Return ends it and adds a step though the tempo stays equal. Four bars then
    // give 16 * 60 * 44100 / 330740 = 128.0039, held as 128004. After the undos the choice is
    // back, and four bars leave it at 64002.
    const TStep steps[] = {
        {"64.002 typed at one bar", type("64.002", NSSkarv::kKeyReturn), 64002, true, 1},
        {"Bars 2: the choice is the loop's own tempo", bars(2), 64002, true, 1},
        {"64.002 typed, Tab", type("64.002", NSSkarv::kKeyTab), 64002, true, 0},
        {"64.002 typed, Return", type("64.002", NSSkarv::kKeyReturn), 64002, false, 1},
        {"Bars 4 follows", bars(4), 128004, false, 1},
        {"128.004 typed, Return, on a tempo that follows", type("128.004", NSSkarv::kKeyReturn), 128004, false, 0},
        {"undo Bars 4", [&] { Doc().Undo(); }, 64002, false, -1},
        {"undo the Return brings the choice back", [&] { Doc().Undo(); }, 64002, true, -1},
        {"Bars 4 keeps it", bars(4), 64002, true, 1},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.fWhat);
        const int depth = UndoDepth();
        step.fDo();
        Doc().StopUndoMerging();
        EXPECT_EQ(Doc().GetPreviewTempo(), step.fTempo);
        EXPECT_EQ(Doc().IsPreviewTempoChosen(), step.fChosen);
        EXPECT_EQ(UndoDepth(), depth + step.fSteps);
        EXPECT_EQ(NSTindraSupport::GetTextFieldText(field), FormatThousandths(int32_t(step.fTempo)));
    }
}

// What the bars and tempo fields show is what is in force: Escape gives up what was typed, a press
// on another view or an alert or dialog that opens (File > Export's save dialog) commits it as Tab
// does, and a comma stands for the tempo's decimal point.
TEST_F(Toolbars, TheFieldsShowWhatIsInForce)
{
    PreviewOn();
    NSTindra::ITextFieldView& tempoField = Second().GetPreviewTempoTextEdit();
    NSTindra::ITextFieldView& barsField = Top().GetBarsTextEdit();
    const NSTrasko::CPoint elsewhere(500, 390); // the window's content below the strip
    // Asks the widget for its focus, because the outcome differs by key and cause: a press
    // elsewhere takes the focus away, whereas Escape leaves it here.
    auto focused = [&](NSTindra::ITextFieldView& field) {
        uint32_t yes = 0;
        field.HasFocus(&yes);
        return yes == 1;
    };
    auto key = [&](uint32_t code) {
        fControl->KeyDown(fNative, code);
        fControl->KeyUp(fNative, code);
        fControl->RunPending();
    };
    // Clicked into, all of its text selected, then typed over.
    auto typeIn = [&](NSTindra::ITextFieldView& field, const std::string& text) {
        Click(Centre(FrameOf(NSTindraSupport::GetTextFieldState(field).frame)));
        ASSERT_TRUE(focused(field));
        fControl->KeyDown(fNative, 'a', NSSkarv::kModifierControl);
        fControl->KeyUp(fNative, 'a', NSSkarv::kModifierControl);
        for (char c : text)
            key(uint32_t(c));
        // Makes sure the keys arrived and replaced the old text before the step acts on it.
        // Otherwise a lost key would look like a wrong commit.
        ASSERT_EQ(NSTindraSupport::GetTextFieldText(field), NSTextPackage::ASCIIToUnicode(text, u'?'));
    };
    auto alert = [&] {
        // The answer is queued before the alert is shown, because the call blocks until it has
        // one. The dialogs below follow the same order.
        fControl->ScriptAlert(1);
        NSSkarvUtils::ShowAlertText(u"[NOTE][Note]A word.[OK]");
    };
    // The file dialogs and the save-changes question, each cancelled.
    auto saveDialog = [&] {
        fControl->ScriptSaveDialog(nullptr, 0);
        NSArkel::TFileType chosen{};
        NSSkarvUtils::DoBlockingAppModalSaveAsDialog(u"Export", {}, u"loop.wav", 0, chosen);
    };
    auto openDialog = [&] {
        fControl->ScriptOpenDialog(nullptr, 0);
        NSSkarvUtils::DoBlockingAppModalOpenDialog(u"Open", {}, false, 0);
    };
    auto folderDialog = [&] {
        fControl->ScriptDirectoryChooser(nullptr);
        NSSkarvUtils::DoBlockingAppModalDirectoryChooserDialog(u"Folder", 0);
    };
    auto saveChanges = [&] {
        fControl->ScriptSaveChanges(NSSkarvUtils::kSaveChangesCancel);
        NSSkarvUtils::DoBlockingAppModalSaveChangesDialog(u"loop", 0);
    };
    auto tempo = [&] { return Doc().GetPreviewTempo(); };
    auto bars = [&] { return Doc().GetLoopLengthBars(); };
    auto shownTempo = [&] { return FormatThousandths(int32_t(tempo())); };
    auto shownBars = [&] { return NSTextPackage::FormatInteger(bars(), NSTextPackage::kNumberPunctuation_Locale); };
    struct TStep
    {
        const char* fWhat;
        // A reference, so one table can serve both fields. The value and the shown text are
        // functions because they have to be read after the step has run, not when the table is
        // built.
        NSTindra::ITextFieldView& fField;
        std::string fTyped;
        std::function<void()> fThen;
        std::function<uint32_t()> fValue;
        uint32_t fExpected; // 0: the value before the step
        bool fKeepsFocus;   // Escape and Return hand it to the document window, which this one is not
        std::function<std::u16string()> fShown;
    };
    // A whole number is multiplied by 1000, so 99 becomes 99000. Halves round up: 64.0025 is
    // 64002.5 thousandths and gives 64003, and 64.0015 is 64001.5 and gives 64002, although
    // neither number has an exact binary form. 64,002 reads as 64.002, but 64,002.5 with both
    // marks is refused and the tempo stays.
    const TStep steps[] = {
        {"tempo, Escape", tempoField, "99", [&] { key(NSSkarv::kKeyEscape); }, tempo, 0, true, shownTempo},
        {"tempo, a press elsewhere", tempoField, "99", [&] { Click(elsewhere); }, tempo, 99000, false, shownTempo},
        // An alert or dialog (File > Export by its key) takes the keyboard: what it works with is
        // what the field shows.
        {"tempo, an alert opens", tempoField, "98", [&] { alert(); }, tempo, 98000, false, shownTempo},
        {"tempo, a save dialog opens", tempoField, "97", saveDialog, tempo, 97000, false, shownTempo},
        {"tempo, an open dialog opens", tempoField, "96", openDialog, tempo, 96000, false, shownTempo},
        {"tempo, a folder chooser opens", tempoField, "95", folderDialog, tempo, 95000, false, shownTempo},
        {"tempo, the save-changes question", tempoField, "94", saveChanges, tempo, 94000, false, shownTempo},
        {"tempo, a comma", tempoField, "64,002", [&] { key(NSSkarv::kKeyReturn); }, tempo, 64002, true, shownTempo},
        {"tempo, a half rounds up", tempoField, "64.0025", [&] { key(NSSkarv::kKeyReturn); }, tempo, 64003, true,
         shownTempo},
        {"tempo, a half below", tempoField, "64.0015", [&] { key(NSSkarv::kKeyReturn); }, tempo, 64002, true,
         shownTempo},
        {"tempo, a number cut short", tempoField, "64,002.5", [&] { key(NSSkarv::kKeyReturn); }, tempo, 0, true,
         shownTempo},
        {"bars, Escape", barsField, "5", [&] { key(NSSkarv::kKeyEscape); }, bars, 0, true, shownBars},
        {"bars, a press elsewhere", barsField, "5", [&] { Click(elsewhere); }, bars, 5, false, shownBars},
        {"bars, an alert opens", barsField, "3", [&] { alert(); }, bars, 3, false, shownBars},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.fWhat);
        // Value and depth are read before any typing, so a field that committed while keys were
        // still coming in would show up as an extra step.
        const uint32_t before = step.fValue();
        const int depth = UndoDepth();
        ASSERT_NO_FATAL_FAILURE(typeIn(step.fField, step.fTyped));
        step.fThen();
        fControl->AdvanceTime(10); // the field's posted end of editing
        const uint32_t expected = step.fExpected ? step.fExpected : before;
        EXPECT_EQ(step.fValue(), expected);
        EXPECT_EQ(UndoDepth(), depth + (expected != before ? 1 : 0));
        // Checked after the clock has moved on, when the end of editing has been delivered and the
        // focus has settled.
        EXPECT_EQ(focused(step.fField), step.fKeepsFocus);
        EXPECT_EQ(NSTindraSupport::GetTextFieldText(step.fField), step.fShown());
        // Taken back, so that every row's step is counted below the document's undo limit.
        if (UndoDepth() > depth)
            Doc().Undo();
    }
}

TEST_F(Toolbars, ValueTextsFollowTheDocument)
{
    PreviewOn();
    struct TCase
    {
        std::function<void()> change;
        NSTindra::IStaticTextView* text;
        std::u16string shown;
    };
    // The rows show the units of the stored numbers. Gate sensitivity is in tenths, so 125 reads
    // 12.5, and 0 reads Off. Pitch is in hundredths, so -1250 reads -12.50. Gain is a factor in
    // thousandths: 1000 is a factor of 1 and 0 dB, 7943 is 20 * log10(7.943), about 18 dB, and 0
    // has no logarithm, hence the infinity sign.
    const std::vector<TCase> cases = {
        {[&] { NSUndoable::SetGateSensitivity(Doc(), 0); }, &Second().GetGateSensitivityShownText(), u"Off"},
        {[&] { NSUndoable::SetGateSensitivity(Doc(), 999); }, &Second().GetGateSensitivityShownText(), u"99.9"},
        {[&] { NSUndoable::SetGateSensitivity(Doc(), 125); }, &Second().GetGateSensitivityShownText(), u"12.5"},
        {[&] { NSUndoable::SetPitch(Doc(), -1250); }, &Second().GetPitchShownText(), u"-12.50"},
        {[&] { NSUndoable::SetProcessingGain(Doc(), 0); }, &Second().GetProcessingGainShownText(), u"-\u221E dB"},
        {[&] { NSUndoable::SetProcessingGain(Doc(), 1000); }, &Second().GetProcessingGainShownText(),
         FormatKnobValueText(0.0)},
        {[&] { NSUndoable::SetProcessingGain(Doc(), 7943); }, &Second().GetProcessingGainShownText(),
         FormatKnobValueText(20.0 * std::log10(7.943))},
        {[&] { NSUndoable::SetSensitivity(Doc(), 37); }, &Second().GetSensitivityShownText(), u"37"},
    };
    for (const TCase& c : cases) {
        c.change();
        EXPECT_EQ(TextOf(*c.text), c.shown);
    }
    // The last row of the table left the sensitivity at 37, and the fader has to agree with the
    // text beside it.
    EXPECT_EQ(NSTindraSupport::GetSliderState(Second().GetSensitivityFader()).value, 37u);
    // One bar of the two-second loop at 120 BPM... as the document computes it.
    const std::u16string original = FormatThousandths(int32_t(Doc().GetOriginalTempo())) + u" BPM";
    EXPECT_EQ(TextOf(Second().GetOriginalTempoText()), original);
    const std::u16string slices = u"Slices: " + NSTextPackage::FormatInteger(Doc().GetExportItemCount(),
                                                                             NSTextPackage::kNumberPunctuation_Locale);
    EXPECT_EQ(TextOf(Second().GetNumSlicesText()), slices);
    // Without a loop length: no slices and no tempo.
    SetLength(0, 0);
    EXPECT_EQ(TextOf(Second().GetNumSlicesText()), u"Slices: 0");
    EXPECT_EQ(TextOf(Second().GetOriginalTempoText()), u"0.000 BPM");
}

// The count follows each change as it is made, undo and redo too; nothing redraws it later.
TEST_F(Toolbars, SliceCountFollowsEveryChangeAtOnce)
{
    SetLength(1, 0);
    const auto shown = [&] { return TextOf(Second().GetNumSlicesText()); };
    const auto expected = [&] {
        return u"Slices: " +
               NSTextPackage::FormatInteger(Doc().GetExportItemCount(), NSTextPackage::kNumberPunctuation_Locale);
    };
    std::vector<std::u16string> seen;
    // Undo at index 2 returns from 99 to 0 and Redo goes forward to 99 again; the last Undo goes
    // from 30 back to 99. This holds because merging is closed after each change, otherwise the
    // sensitivity changes could fold into one step.
    const std::vector<std::function<void()>> changes = {
        [&] { NSUndoable::SetSensitivity(Doc(), 0); },
        [&] { NSUndoable::SetSensitivity(Doc(), 99); },
        [&] { Doc().Undo(); },
        [&] { Doc().Redo(); },
        [&] { NSUndoable::SetSensitivity(Doc(), 30); },
        [&] { Doc().Undo(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        Doc().StopUndoMerging();
        EXPECT_EQ(shown(), expected());
        seen.push_back(shown());
    }
    // A label that is stuck while the document's count is constant would pass the loop. Different
    // counts at sensitivity 0 and 99 rule that out.
    EXPECT_NE(seen[0], seen[1]) << "the changes must change the count";
}

TEST_F(Toolbars, PreviewControlsAreEnabledOnlyWhilePreviewIsActive)
{
    // The order matters to the expectations below: the first five belong to the preview and switch
    // with it, the last three belong to the slicing and stay enabled throughout.
    const auto states = [&] {
        return std::vector<bool>{
            Second().GetGateSensitivityKnob().IsEnabled(),
            Second().GetPitchKnob().IsEnabled(),
            Enabled(Second().GetPitchText()),
            Enabled(Second().GetBPMText()),
            NSTindraSupport::GetTextFieldState(Second().GetPreviewTempoTextEdit()).enabled == 1,
            NSTindraSupport::GetSliderState(Second().GetSensitivityFader()).enabled == 1,
            Enabled(Second().GetSensitivityText()),
            Enabled(Second().GetOriginalTempoTitle()),
        };
    };
    // What the labels show on the screen, not only their flags: black text when enabled, none
    // when disabled (the embossed look has no pixel of the text colour).
    const auto shown = [&] {
        // Pending redraws have to reach the surface first, or the pixels would show the state
        // before the change.
        fControl->RunPending();
        PixelSurface surface{};
        EXPECT_EQ(fControl->GetSurface(fNative, &surface), NSSkarv::kSkarvSuccess);
        const gdi::TColorRef ref = gdi::GetSysColor(gdi::kColorBtnText); // 0x00BBGGRR
        // Swaps the red and blue bytes to match the surface's pixels: 0x00332211 becomes
        // 0x00112233. The comparison below masks off the top byte, so that byte cannot spoil a
        // match.
        const uint32_t text = ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
        std::vector<bool> black;
        for (NSTindra::IStaticTextView* label : {&Second().GetPitchText(), &Second().GetBPMText()}) {
            const CRect frame = FrameOf(NSTindraSupport::GetStaticTextState(*label).frame);
            // One pixel of the exact text colour inside the label's frame is enough to call it
            // enabled.
            bool any = false;
            for (int32_t y = int32_t(frame.top); y < int32_t(frame.bottom); ++y)
                for (int32_t x = int32_t(frame.left); x < int32_t(frame.right); ++x)
                    any |= (PixelSurface_Row(surface, y)[x] & 0xFFFFFF) == text;
            black.push_back(any);
        }
        return black;
    };
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, false, true, true, true}));
    EXPECT_EQ(shown(), (std::vector<bool>{false, false}));
    PreviewOn();
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true, true, true, true}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true}));
    SetLength(0, 0); // preview on, but no length: not active
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, false, true, true, true}));
    EXPECT_EQ(shown(), (std::vector<bool>{false, false}));
}

TEST_F(Toolbars, OnTheBlankDocumentEveryControlIsDisabled)
{
    // SetUp has already opened an ordinary document, so it is closed before the blank one takes
    // its place.
    Close();
    Open(true);
    EXPECT_FALSE(GroupEnabled(Top().GetToolsButtonGroup()));
    EXPECT_FALSE(GroupEnabled(Top().GetTransportButtonGroup()));
    EXPECT_EQ(NSTindraSupport::GetCheckButtonState(Top().GetPreviewPlayButton()).enabled, 0u);
    EXPECT_EQ(NSTindraSupport::GetPopupButtonState(Top().GetTimeSignaturePopup()).enabled, 0u);
    EXPECT_EQ(NSTindraSupport::GetTextFieldState(Top().GetBarsTextEdit()).enabled, 0u);
    // A disabled popup still shows a value, here the document's starting signature.
    EXPECT_EQ(Selected(Top().GetTimeSignaturePopup()), 2); // 4/4
    EXPECT_FALSE(Enabled(Top().GetBarsText()));
    EXPECT_EQ(NSTindraSupport::GetSliderState(Second().GetSensitivityFader()).enabled, 0u);
    EXPECT_FALSE(Enabled(Second().GetOriginalTempoTitle()));
    EXPECT_FALSE(Second().GetPitchKnob().IsEnabled());
    // The preference that starts loops at one bar shows in the blank window's field.
    EXPECT_EQ(NSTindraSupport::GetTextFieldText(Top().GetBarsTextEdit()), u"0");
    // The open window picks the preference up at once; the field changes from 0 to 1 without being
    // reopened.
    GetPreferences()->SetDefaultBarsToOne(true);
    EXPECT_EQ(NSTindraSupport::GetTextFieldText(Top().GetBarsTextEdit()), u"1");
}

TEST_F(Toolbars, AKnobDragIsOneUndoStepAndUndoTurnsTheKnobBack)
{
    PreviewOn();
    const int before = UndoDepth();
    // Twelve moves change the pitch several times, yet they have to end up as one step. The exact
    // pitch depends on the knob's scale, so it is read back and used for the later comparisons.
    DragKnob(Second().GetPitchKnob(), 12);
    const int32_t pitch = Doc().GetPitch();
    EXPECT_GT(pitch, 0);
    EXPECT_EQ(Second().GetPitchKnob().GetValue(), pitch);
    EXPECT_EQ(UndoDepth(), before + 1);
    EXPECT_EQ(Doc().GetUndoStepName(), u"Change Pitch");
    // A second drag is a step of its own.
    DragKnob(Second().GetPitchKnob(), 4);
    EXPECT_EQ(UndoDepth(), before + 2);
    // Takes back the second drag alone, so the knob has to return to where the first one left it.
    Doc().Undo();
    EXPECT_EQ(Second().GetPitchKnob().GetValue(), pitch);
    Doc().Undo();
    EXPECT_EQ(Doc().GetPitch(), 0);
    EXPECT_EQ(Second().GetPitchKnob().GetValue(), 0);
    EXPECT_EQ(TextOf(Second().GetPitchShownText()), u"0.00");

    // The tempo knob's reset goes to the loop's tempo; it leaves merging open.
    DragKnob(Second().GetPreviewTempoKnob(), 3);
    const int afterDrag = UndoDepth();
    // Calls the handlers directly, without a mouse. The press starts a new step apart from the
    // drag before it, and the two values that follow merge into it, so the depth grows by one and
    // not by two.
    Second().KnobPressed(Second().GetPreviewTempoKnob());
    Second().KnobValueChanged(Second().GetPreviewTempoKnob(), 130000);
    Second().KnobValueChanged(Second().GetPreviewTempoKnob(), 131000);
    EXPECT_EQ(UndoDepth(), afterDrag + 1);
}

TEST_F(Toolbars, FaderStepEventsReadThePositionAndPositionEventsTheValue)
{
    NSTindra::ISliderView& fader = Second().GetSensitivityFader();
    struct TCase
    {
        uint32_t kind;
        uint32_t position; // the fader's own position before the event
        uint32_t value;
        int32_t sensitivity;
    };
    // Position and value differ in the first three rows, which reveals the one used: kinds 214 and
    // 217 take the position, 40 and 41, and ignore the 3, while 218 takes the value 70 and ignores
    // 41. Kinds 213 and 219 change nothing, so the 70 remains although both numbers are 10.
    const TCase cases[] = {
        {214, 40, 3, 40}, {217, 41, 3, 41}, {218, 41, 70, 70}, {213, 10, 10, 70}, {219, 10, 10, 70},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        NSTindra::SSliderState state = NSTindraSupport::GetSliderState(fader);
        state.value = c.position;
        // Puts the fader itself at the row's position before the event, as the handler reads it
        // from there for some kinds.
        NSTindraSupport::SetSliderState(fader, state);
        EXPECT_EQ(Second().OnValueChanged(&fader, c.kind, c.value), NSTindra::kTindraSuccess);
        EXPECT_EQ(Doc().GetSensitivity(), c.sensitivity);
    }
    // Every move merged into one step.
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_EQ(Doc().GetUndoStepName(), u"Change Sensitivity");
}

TEST_F(Toolbars, AFaderDragChangesTheSensitivity)
{
    NSTindra::ISliderView& fader = Second().GetSensitivityFader();
    const CRect frame = FrameOf(NSTindraSupport::GetSliderState(fader).frame);
    const int32_t y = int32_t(Centre(frame).y);
    // A fifth of the way along: with a left edge of 100 and a width of 200 the press lands at 140,
    // well away from where 60 puts the thumb.
    const int32_t start = int32_t(frame.left + frame.GetWidth() * 0.2f);
    fControl->MouseDown(fNative, start, y);
    fControl->MouseUp(fNative, start, y);
    fControl->RunPending();
    // Asks merely for a change, because the value that belongs to a pixel depends on the library's
    // slider.
    EXPECT_NE(Doc().GetSensitivity(), 60);
    EXPECT_EQ(Doc().GetUndoStepName(), u"Change Sensitivity");
    // One undo must lead back to the 60 that Open set, and the fader has to follow the document
    // there.
    Doc().Undo();
    EXPECT_EQ(NSTindraSupport::GetSliderState(fader).value, 60u);
}

} // namespace
