// The document window's toolbar band in a real window over SDL2 in an X server: real clicks
// (xdotool) on a tool button and the transport change the document, a real drag on a knob changes
// the pitch in one undo step, and undo turns the knob back. A screenshot of the whole band is
// kept (TOOLBAR_BAND_SCREENSHOT, else artefacts/toolbar-band.png in the build folder) and checked: every control box
// holds a drawing, the rows fill the band and the waveform begins right below it. Without a
// display the test starts a private X server; without xdotool or ImageMagick it skips.
#include "app/program/CTavorinWindow.h"
#include "app/tests/toolbars/ToolbarSession.h"
#include "app/shell/CPreferences.h"
#include "app/shell/ToolbarHelpers.h"
#include "app/skin/CTavorinSkin.h"
#include "app/toolbars/SecondToolBar.h"
#include "app/toolbars/ToolbarStrip.h"
#include "app/toolbars/TopToolBar.h"
#include "app/views/WaveformDisplayGroupView.h"

#include "gui/glue/CABCWindow.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/tests/ScreenTestKit.h"
#include "platform/skarv/tests/SkarvTestKit.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tindra/RangeWidgets.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"
#include "platform/gdi/Gdi.h"

#include "base/TextFormatting.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/tests/DocumentTestSupport.h"
#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>
#include <unistd.h>

using namespace NSTavorin;
using namespace NSDocumentTest;
using namespace NSXDisplayTest;
using namespace NSScreenTest;
using NSTrasko::CRect;

namespace {

class ToolbarScreen : public CScreenTest
{
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        CScreenTest::SetUp();
        if (!fSkarv)
            return;
        NSToolbarTest::StartToolbarSession(fSkarv, fFetcher, fServices);
    }
    void ReleaseSession() override { NSToolbarTest::EndToolbarSession(); }
    NSSkarv::TIntPoint Global(const CRect& r) const
    {
        return NSSkarvGlue::LocalToGlobal(
            fWindow, NSSkarv::TIntPoint{int32_t((r.left + r.right) / 2), int32_t((r.top + r.bottom) / 2)});
    }
    // Without --sync: a synced move to where the pointer already is (the second click on the
    // preview button) waits out xdotool's own bound for a move first, 15 s and more on a busy
    // machine; the server takes the move before the click anyway.
    void ClickAt(const NSSkarv::TIntPoint& at)
    {
        fInput.Run("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    }
    CRect GroupButton(NSTindra::IButtonGroupView& group, uint16_t i) const
    {
        const auto state = NSTindraSupport::GetButtonGroupState(group);
        NSTindra::SLayoutInfo info{};
        NSTindraSupport::GetButtonGroupLayoutable(group)->GetLayoutInfo(&info);
        const float width = float(info.width) / float(state->count);
        const float left = float(state->left) + width * float(i);
        return CRect(left, float(state->top), left + width, float(state->top) + float(info.height));
    }
    TScreenShot Shot(const std::string& path, const CRect& local)
    {
        const NSSkarv::TIntPoint a =
            NSSkarvGlue::LocalToGlobal(fWindow, NSSkarv::TIntPoint{int32_t(local.left), int32_t(local.top)});
        const std::string crop = std::to_string(int32_t(local.GetWidth())) + "x" +
                                 std::to_string(int32_t(local.GetHeight())) + "+" + std::to_string(a.x) + "+" +
                                 std::to_string(a.y);
        return TakeScreenShot(path, crop);
    }

    NSTestSupport::CFakeProgramServices fServices;
    CRecordingHost fHost;
    NSTrasko::CBitmapCacheFetcher fFetcher;
    CTavorinWindow* fWindow{nullptr};
};

TEST_F(ToolbarScreen, RealClicksAndAKnobDragChangeTheLoopAndTheBandIsLaidOut)
{
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    NSLjudraUtils::TDriverSpecPtr output;
    for (const auto& spec : NSLjudraUtils::GetSelectableDriverSpecs())
        if (NSLjudraUtils::GetSpecFamily(*spec) == u"MME")
            output = spec;
    ASSERT_TRUE(output) << "SDL's disk driver lists one output";
    ASSERT_TRUE(manager.SelectDriver(*output));

    auto sample = MakeLoopSample();
    auto owned = std::make_unique<CTavorinDocument>(sample, u"Loop.wav", false);
    CTavorinDocument& document = *owned;
    auto sequence = std::make_unique<CSliceSequence>(*document.GetSliceSequence());
    sequence->SetSensitivity(60);
    document.SwapSliceSequence(sequence);
    NSDocumentUndoableAK::SetLoopLength(document, 1, 0);
    NSDocumentUndoableAK::TogglePreviewPlay(document);
    document.StopUndoMerging();
    document.NotifyListeners();
    fWindow = CreateTavorinWindow(owned);
    ASSERT_NE(fWindow, nullptr);
    ASSERT_TRUE(PumpUntilShown(fWindow->GetIWindow()));
    CToolbar& strip = *fWindow->GetToolbar();
    CWinTopToolBar& top = strip.GetTopToolbar();
    CSecondToolBar& second = strip.GetSecondToolbar();

    // The band: the strip's rows at the top, the waveform group right below them.
    const float band = strip.GetHeight();
    ASSERT_GT(band, 2 * GetToolbarHeight());
    EXPECT_EQ(fWindow->GetMainView()->GetBounds().top, band);
    const CRect content = fWindow->GetContentView()->GetBounds();
    const char* keep = std::getenv("TOOLBAR_BAND_SCREENSHOT");
    const std::string path = keep ? std::string(keep) : std::string(TAVORIN_BINARY_DIR) + "/artefacts/toolbar-band.png";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const TScreenShot shot = Shot(path, CRect(0, 0, content.GetWidth(), band + 8));
    ASSERT_EQ(shot.width, uint32_t(content.GetWidth()));
    // Every control box holds a drawing (more than one colour), and the plain toolbar between the
    // last control and the right edge holds none.
    const auto colours = [&](const CRect& r) {
        std::set<uint32_t> seen;
        for (int32_t y = int32_t(r.top); y < int32_t(r.bottom); ++y)
            for (int32_t x = int32_t(r.left); x < int32_t(r.right); ++x)
                seen.insert(shot.At(x, y));
        return seen.size();
    };
    using NSTindraSupport::FrameToRect;
    const std::vector<std::pair<const char*, CRect>> boxes = {
        {"arrow tool", GroupButton(top.GetToolsButtonGroup(), 0)},
        {"pen tool", GroupButton(top.GetToolsButtonGroup(), 3)},
        {"preview", FrameToRect(NSTindraSupport::GetCheckButtonState(top.GetPreviewPlayButton()).frame)},
        {"ruler units", FrameToRect(NSTindraSupport::GetPopupButtonState(top.GetRulerUnitsPopup()).frame)},
        {"play loop", GroupButton(top.GetTransportButtonGroup(), 1)},
        {"bars field", FrameToRect(NSTindraSupport::GetTextFieldState(top.GetBarsTextEdit()).frame)},
        {"signature", FrameToRect(NSTindraSupport::GetPopupButtonState(top.GetTimeSignaturePopup()).frame)},
        {"fader", FrameToRect(NSTindraSupport::GetSliderState(second.GetSensitivityFader()).frame)},
        {"slices", FrameToRect(NSTindraSupport::GetStaticTextState(second.GetNumSlicesText()).frame)},
        {"pitch knob", second.GetPitchKnob().GetBounds()},
        {"tempo field", FrameToRect(NSTindraSupport::GetTextFieldState(second.GetPreviewTempoTextEdit()).frame)},
        {"original tempo", FrameToRect(NSTindraSupport::GetStaticTextState(second.GetOriginalTempoText()).frame)},
    };
    float rightmost = 0;
    for (const auto& [name, box] : boxes) {
        SCOPED_TRACE(name);
        ASSERT_LE(box.right, content.GetWidth());
        ASSERT_LE(box.bottom, band);
        EXPECT_GT(colours(box), 1u);
        rightmost = std::max(rightmost, box.right);
    }
    // Inside the second row, right of its last control, only the toolbar's background.
    const float secondRow = 2 + GetToolbarHeight() + 2;
    EXPECT_EQ(
        colours(CRect(rightmost + 20, secondRow + 2, content.GetWidth() - 10, secondRow + GetToolbarHeight() - 2)), 1u);
    // The waveform group's own drawing begins right below the band: its first row is mostly not
    // the toolbar's background, the band's last rows are.
    const uint32_t background = shot.At(int32_t(rightmost) + 20, int32_t(secondRow) + 10);
    const auto share = [&](int32_t y) {
        int32_t same = 0;
        for (int32_t x = 100; x < 900; ++x)
            same += shot.At(x, y) == background ? 1 : 0;
        return same / 800.0;
    };
    EXPECT_GT(share(int32_t(band) - 4), 0.5);
    EXPECT_LT(share(int32_t(band) + 2), 0.5);

    // A real click on the pen tool.
    ClickAt(Global(GroupButton(top.GetToolsButtonGroup(), 3)));
    EXPECT_TRUE(PumpUntil([&] { return document.GetEditTool() == 688; }));
    // A real click on play loop, then on stop.
    ClickAt(Global(GroupButton(top.GetTransportButtonGroup(), 1)));
    EXPECT_TRUE(PumpUntil([&] { return document.IsLoopPlaying(); }));
    EXPECT_EQ(fHost.fPlayCount, 1);
    ClickAt(Global(GroupButton(top.GetTransportButtonGroup(), 0)));
    EXPECT_TRUE(PumpUntil([&] { return !document.IsPlaying(); }));

    // A real drag up on the pitch knob: one step, and undo turns the knob back.
    const NSSkarv::TIntPoint knob = Global(second.GetPitchKnob().GetBounds());
    std::string drag = "mousemove --sync " + std::to_string(knob.x) + " " + std::to_string(knob.y) + " mousedown 1";
    for (int32_t dy = 2; dy <= 16; dy += 2)
        drag += " mousemove --sync " + std::to_string(knob.x) + " " + std::to_string(knob.y - dy);
    drag += " mouseup 1";
    fInput.Run(drag);
    EXPECT_TRUE(PumpUntil([&] { return document.GetPitch() > 0; }));
    TakeSentInput(); // the rest of the drag and the release
    const int32_t pitch = document.GetPitch();
    EXPECT_GT(pitch, 0);
    EXPECT_EQ(second.GetPitchKnob().GetValue(), pitch);
    EXPECT_EQ(document.GetUndoStepName(), u"Change Pitch");
    document.Undo();
    Pump(5);
    EXPECT_EQ(document.GetPitch(), 0);
    EXPECT_EQ(second.GetPitchKnob().GetValue(), 0);
    EXPECT_EQ(document.GetUndoStepName(), u"Toggle Preview Play");

    // Real clicks on the preview button: the "Pitch" and "BPM" labels redraw at once, black text
    // while preview is on, the embossed look (no pixel of the text colour) while it is off.
    const gdi::TColorRef ref = gdi::GetSysColor(gdi::kColorBtnText); // 0x00BBGGRR
    const uint32_t text = ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
    const auto black = [&] {
        std::vector<bool> shown;
        for (NSTindra::IStaticTextView* label : {&second.GetPitchText(), &second.GetBPMText()}) {
            const CRect frame = FrameToRect(NSTindraSupport::GetStaticTextState(*label).frame);
            const char* tmp = std::getenv("TMPDIR");
            const std::string labelPath =
                std::string(tmp && *tmp ? tmp : "/tmp") + "/toolbar-label-" + std::to_string(getpid()) + ".png";
            const TScreenShot labelShot = Shot(labelPath, frame);
            std::remove(labelPath.c_str());
            bool any = false;
            for (uint32_t y = 0; y < labelShot.height; ++y)
                for (uint32_t x = 0; x < labelShot.width; ++x)
                    any |= (labelShot.At(x, y) & 0xFFFFFF) == text;
            shown.push_back(any);
        }
        return shown;
    };
    EXPECT_EQ(black(), (std::vector<bool>{true, true}));
    const NSSkarv::TIntPoint preview =
        Global(FrameToRect(NSTindraSupport::GetCheckButtonState(top.GetPreviewPlayButton()).frame));
    for (const bool on : {false, true}) {
        ClickAt(preview);
        EXPECT_TRUE(PumpUntil([&] { return document.IsPreviewActive() == on; })) << on;
        TakeSentInput();
        EXPECT_EQ(black(), (std::vector<bool>{on, on})) << (on ? "preview on" : "preview off");
    }
}

// The pointer rests on a control: its tooltip shows below it, a pale yellow box in a black frame
// with black text, and goes when the pointer moves on to the waveform. Each screenshot with a tip
// is kept (its variable, else artefacts/NAME.png in the build folder).
TEST_F(ToolbarScreen, TooltipsShowWhileThePointerRestsOnTheStopButtonAndTheSensFader)
{
    auto sample = MakeLoopSample();
    auto owned = std::make_unique<CTavorinDocument>(sample, u"Loop.wav", false);
    fWindow = CreateTavorinWindow(owned);
    ASSERT_NE(fWindow, nullptr);
    ASSERT_TRUE(PumpUntilShown(fWindow->GetIWindow()));
    CWinTopToolBar& top = fWindow->GetToolbar()->GetTopToolbar();
    CSecondToolBar& second = fWindow->GetToolbar()->GetSecondToolbar();
    ASSERT_EQ(std::u16string(NSTindraSupport::GetButtonGroupState(top.GetTransportButtonGroup())->items[0].toolTip),
              u"Stop (Space, NumPad 0)");
    ASSERT_EQ(std::u16string(NSTindraSupport::GetSliderState(second.GetSensitivityFader()).toolTip),
              u"Sensitivity amount");
    const NSSkarv::TIntPoint waveform = Global(fWindow->GetMainView()->GetBounds());
    struct TCase
    {
        const char* name;
        const char* variable;
        NSSkarv::TIntPoint at;
        uint32_t width; // at least, for the text
    } const cases[] = {
        {"transport-tooltip", "TRANSPORT_TOOLTIP_SCREENSHOT", Global(GroupButton(top.GetTransportButtonGroup(), 0)),
         100},
        {"sens-tooltip", "SENS_TOOLTIP_SCREENSHOT",
         Global(NSTindraSupport::FrameToRect(NSTindraSupport::GetSliderState(second.GetSensitivityFader()).frame)), 80},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The area below the pointer, where a tip shows: its pale yellow pixels.
        const std::string polled = ShotPath(c.name);
        constexpr uint32_t kTipBackground = 0xFFFFE1;
        TScreenShot shot;
        const auto paleBelow = [&] {
            shot = TakeScreenShot(polled, "320x60+" + std::to_string(c.at.x - 20) + "+" + std::to_string(c.at.y));
            size_t pale = 0;
            for (uint32_t y = 0; y < shot.height; ++y)
                for (uint32_t x = 0; x < shot.width; ++x)
                    pale += (shot.At(x, y) & 0xFFFFFF) == kTipBackground ? 1 : 0;
            return pale;
        };
        // From the waveform, wherever an earlier test left the pointer: nothing pale yellow there yet.
        fInput.Run("mousemove --sync " + std::to_string(waveform.x) + " " + std::to_string(waveform.y));
        fInput.Wait();
        ASSERT_TRUE(PumpUntil([&] { return paleBelow() == 0; }));

        fInput.Run("mousemove --sync " + std::to_string(c.at.x) + " " + std::to_string(c.at.y));
        ASSERT_TRUE(PumpUntil([&] { return paleBelow() > 10 * c.width; })) << "no tooltip below the pointer";
        const char* keep = std::getenv(c.variable);
        const std::string kept =
            keep ? std::string(keep) : std::string(TAVORIN_BINARY_DIR) + "/artefacts/" + c.name + ".png";
        std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
        std::filesystem::copy_file(polled, kept, std::filesystem::copy_options::overwrite_existing);
        // One box: pale yellow inside a black frame, with black text on it.
        uint32_t left = shot.width, right = 0, topRow = shot.height, bottom = 0;
        for (uint32_t y = 0; y < shot.height; ++y)
            for (uint32_t x = 0; x < shot.width; ++x)
                if ((shot.At(x, y) & 0xFFFFFF) == kTipBackground) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    topRow = std::min(topRow, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GT(left, 0u);
        ASSERT_LT(right + 1, shot.width);
        EXPECT_GT(right - left, c.width) << "wide enough for the text";
        EXPECT_EQ(shot.At(left - 1, (topRow + bottom) / 2) & 0xFFFFFF, 0u);
        EXPECT_EQ(shot.At(right + 1, (topRow + bottom) / 2) & 0xFFFFFF, 0u);
        EXPECT_EQ(shot.At((left + right) / 2, bottom + 1) & 0xFFFFFF, 0u);
        size_t dark = 0;
        for (uint32_t y = topRow; y <= bottom; ++y)
            for (uint32_t x = left; x <= right; ++x)
                dark += (shot.At(x, y) & 0xFFFFFF) < 0x404040 ? 1 : 0;
        EXPECT_GT(dark, 60u) << "the text";

        // On to the waveform, which has no tooltip: the tip goes and none comes back.
        fInput.Run("mousemove --sync " + std::to_string(waveform.x) + " " + std::to_string(waveform.y));
        EXPECT_TRUE(PumpUntil([&] { return paleBelow() == 0; })) << "the tooltip stayed";
        // The pointer rests on the waveform past a tip's rest (500 ms) twice over: 50 rounds of the
        // loop, each 20 ms and more.
        TakeSentInput();
        Pump(50);
        EXPECT_EQ(paleBelow(), 0u);
        std::remove(polled.c_str());
    }
}

// With a German keyboard the toolbar's fields take what AltGr types as they take any typing: the
// Bars field keeps its digits, the tempo field the whole text. AltGr+E opens no menu there, while
// Alt+E opens Edit and F10 the File menu to its left.
TEST_F(ToolbarScreen, AGermanKeyboardTypesAltGrCharactersIntoTheFieldsAndOnlyAltAndF10OpenTheMenus)
{
    CKeyboardLayout german("de");
    if (!german.InForce())
        GTEST_SKIP() << german.Why();
    auto sample = MakeLoopSample();
    auto owned = std::make_unique<CTavorinDocument>(sample, u"Loop.wav", false);
    // The tempo field takes typing with preview on, which wants a length.
    NSDocumentUndoableAK::SetLoopLength(*owned, 1, 0);
    NSDocumentUndoableAK::TogglePreviewPlay(*owned);
    owned->NotifyListeners();
    fWindow = CreateTavorinWindow(owned);
    ASSERT_NE(fWindow, nullptr);
    ASSERT_TRUE(PumpUntilShown(fWindow->GetIWindow()));
    NSTindra::ITextFieldView& bars = fWindow->GetToolbar()->GetTopToolbar().GetBarsTextEdit();
    NSTindra::ITextFieldView& tempo = fWindow->GetToolbar()->GetSecondToolbar().GetPreviewTempoTextEdit();
    const auto centre = [&](NSTindra::ITextFieldView& field) {
        return Global(NSTindraSupport::FrameToRect(NSTindraSupport::GetTextFieldState(field).frame));
    };
    uint64_t handle = 0;
    fWindow->GetIWindow()->GetNativeWindow(&handle);
    const std::string focus =
        "windowfocus --sync " + std::to_string(XWindowOf(reinterpret_cast<SDL_Window*>(handle))) + " ";
    const auto clickAndType = [&](NSTindra::ITextFieldView& field, const std::string& keys) {
        const NSSkarv::TIntPoint at = centre(field);
        fInput.Run(focus + "mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                   " click 1 key --delay 40 ctrl+a " + keys);
    };
    const std::string altGr = " ISO_Level3_Shift+";
    uint32_t timer = 0;
    struct TCase
    {
        const char* name;
        NSTindra::ITextFieldView* field;
        std::string keys;
        std::u16string text;
    } const cases[] = {
        // A menu opening at AltGr+E would take the last digit.
        {"bars", &bars, "2" + altGr + "q" + altGr + "e" + altGr + "7" + altGr + "0 4", u"24"},
        {"tempo", &tempo, "a" + altGr + "q b" + altGr + "e c" + altGr + "7" + altGr + "0", u"a@b\u20ACc{}"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* watch = NSSkarvTest::NewOwned<CCloseWhatOpens>();
        ASSERT_EQ(fSkarv->StartTimer(watch, 50, 1, &timer), NSSkarv::kSkarvSuccess);
        clickAndType(*c.field, c.keys);
        EXPECT_TRUE(PumpUntil([&] { return NSTindraSupport::GetTextFieldText(*c.field) == c.text; }))
            << "the field holds \"" << std::string(NSTindraSupport::GetTextFieldText(*c.field).size(), '?') << "\"";
        TakeSentInput();
        EXPECT_EQ(NSTindraSupport::GetTextFieldText(*c.field), c.text);
        EXPECT_EQ(watch->fOpened, 0);
        fSkarv->StopTimer(timer); // deletes the watch
    }
    // With the Bars field's keyboard: Alt+E opens Edit, right of the File menu that F10 opens.
    std::vector<int> lefts;
    for (const char* key : {"alt+e", "F10"}) {
        SCOPED_TRACE(key);
        auto* watch = NSSkarvTest::NewOwned<CCloseWhatOpens>();
        ASSERT_EQ(fSkarv->StartTimer(watch, 50, 1, &timer), NSSkarv::kSkarvSuccess);
        clickAndType(bars, key);
        EXPECT_TRUE(PumpUntil([&] { return watch->fOpened == 1; }));
        TakeSentInput();
        lefts.push_back(watch->fLeft);
        fSkarv->StopTimer(timer);
    }
    EXPECT_GT(lefts[0], lefts[1] + 10);
}

} // namespace
