// The effect toolbars in a real window over SDL2 in an X server: a real drag with xdotool turns a
// knob of the envelope and a real click on the equalizer's "Presets" button and then on a preset
// of its menu set that preset; undo moves the knob back. A screenshot of the rows is checked for
// the logos and knobs where the layout placed them. Without a display the test starts a private
// X server; without Xvfb, xdotool or ImageMagick it skips. TOOLBARS_SCREENSHOT=path keeps it.
#include "app/tests/toolbars/ToolbarTestKit.h"

#include "gui/glue/SkarvLibrary.h"
#include "gui/tests/ScreenTestKit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace NSTavorin;
using namespace NSToolbarTest;
using namespace NSXDisplayTest;
using namespace NSScreenTest;
using NSTrasko::CRect;

namespace {

namespace AK = NSDocumentUndoableAK;

// Clicks a row of the popup menu once its window shows (the menu runs a loop of its own).
class CClickMenuRow final : public CWhenWindowOpens
{
public:
    explicit CClickMenuRow(int32_t row) : fRow(row) {}

protected:
    bool Act(SDL_Window* window) override
    {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        // Rows of 18 pixels below a 2-pixel edge.
        const int32_t rowY = y + 2 + 18 * fRow + 9;
        fInput.Run("mousemove --sync " + std::to_string(x + 30) + " " + std::to_string(rowY) + " sleep 0.2 click 1");
        return true;
    }

private:
    int32_t fRow;
};

class EffectsScreen : public CScreenTest
{
protected:
    void SetUp() override
    {
        CScreenTest::SetUp();
        if (!fSkarv)
            return;
        ASSERT_NO_FATAL_FAILURE(fSession.Start(fSkarv));
        fHost.fLoopLengthAnswer = 1;
    }
    void ReleaseSession() override { fSession.End(); }

    NSDocumentTest::CRecordingHost fHost;
    CEffectsSession fSession;
};

TEST_F(EffectsScreen, ARealDragTurnsAKnobAndARealClickChoosesAPreset)
{
    auto sample = NSDocumentTest::MakeLoopSample();
    CTavorinDocument document(sample, u"Loop.wav", false);
    AK::SetLoopLength(document, 1, 0);
    AK::TogglePreviewPlay(document);
    if (!document.IsEnvelopeOn())
        AK::ToggleEnvelope(document);
    AK::StopUndoMerging(document);
    ASSERT_TRUE(document.IsEnvelopeOn());
    ASSERT_TRUE(document.IsPreviewActive());

    CEffectsData data{&document};
    CEffectsWindow* window = NSSkarvGlue::NewDocumentWindow<CEffectsWindow>(0xF00000, true, data);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntilShown(window->GetIWindow()));
    const auto global = [&](const CRect& r) {
        const NSSkarv::TIntPoint a =
            NSSkarvGlue::LocalToGlobal(window, NSSkarv::TIntPoint{int32_t(r.left), int32_t(r.top)});
        return CRect(float(a.x), float(a.y), float(a.x) + r.GetWidth(), float(a.y) + r.GetHeight());
    };

    // A drag up on the stretch knob.
    CTavorinKnobView& knob = window->fEnvelope->GetStretchKnob();
    const CRect k = global(knob.GetBounds());
    const int32_t kx = int32_t(k.left + k.GetWidth() / 2), ky = int32_t(k.top + k.GetHeight() / 2);
    const int32_t before = document.GetEnvelopeStretch();
    fInput.Run("mousemove --sync " + std::to_string(kx) + " " + std::to_string(ky) + " mousedown 1 mousemove --sync " +
               std::to_string(kx) + " " + std::to_string(ky - 10) + " mousemove --sync " + std::to_string(kx) + " " +
               std::to_string(ky - 25) + " mouseup 1");
    EXPECT_TRUE(PumpUntil([&] { return document.GetEnvelopeStretch() > before && !document.CanRedo(); }));
    TakeSentInput(); // the rest of the drag and the release
    EXPECT_GT(document.GetEnvelopeStretch(), before);
    EXPECT_EQ(knob.GetValue(), document.GetEnvelopeStretch());
    EXPECT_EQ(document.GetUndoStepName(), u"Change Envelope Stretch");

    // A click on the equalizer's presets, then on "Serious LoFi" (row 4) in the menu it opens.
    const NSTindra::SFrame frame =
        NSTindraSupport::GetMenuButtonState(*window->fEqualizer->GetPresetMenuButton()).frame;
    const NSSkarv::TIntPoint button = NSSkarvGlue::LocalToGlobal(
        window, NSSkarv::TIntPoint{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
    auto* click = NSSkarvTest::NewOwned<CClickMenuRow>(4);
    uint32_t timer = 0;
    ASSERT_EQ(fSkarv->StartTimer(click, 100, 1, &timer), NSSkarv::kSkarvSuccess);
    fInput.Run("mousemove --sync " + std::to_string(button.x) + " " + std::to_string(button.y) + " click 1");
    EXPECT_TRUE(PumpUntil([&] { return document.IsEqualizerOn(); }));
    fSkarv->StopTimer(timer);
    TakeSentInput();
    EXPECT_EQ(document.GetEqualizerLowCut(), 1624);
    EXPECT_EQ(document.GetEqualizerLowGain(), -18000);
    EXPECT_EQ(document.GetEqualizerHighCut(), 2493);
    EXPECT_EQ(document.GetUndoStepName(), u"Select Equalizer Preset");

    // The rows on the screen: each logo's panel colour inside the logo's box, a drawn knob.
    const char* keep = std::getenv("TOOLBARS_SCREENSHOT");
    const std::string path = keep ? std::string(keep) : testing::TempDir() + "effect-toolbars.png";
    const TScreenShot shot = TakeScreenShot(path);
    ASSERT_GT(shot.width, 0u);
    const auto pixel = [&](int32_t x, int32_t y) { return shot.At(x, y) & 0xFFFFFF; };
    for (CEffectToolbar* toolbar :
         {static_cast<CEffectToolbar*>(window->fEnvelope.get()), static_cast<CEffectToolbar*>(window->fTransient.get()),
          static_cast<CEffectToolbar*>(window->fEqualizer.get())}) {
        const CRect logo = global(toolbar->GetLogoPicture()->GetBounds());
        EXPECT_EQ(logo.GetWidth(), 48);
        EXPECT_EQ(pixel(int32_t(logo.left) + 4, int32_t(logo.top) + 12), 0x24344Du) << logo.left << "," << logo.top;
        EXPECT_EQ(pixel(int32_t(logo.right) - 4, int32_t(logo.top) + 2), 0x24344Du);
    }
    int inked = 0;
    const uint32_t background = pixel(int32_t(k.left) - 1, int32_t(k.top) - 1);
    for (int32_t y = int32_t(k.top); y < int32_t(k.bottom); ++y)
        for (int32_t x = int32_t(k.left); x < int32_t(k.right); ++x)
            inked += pixel(x, y) != background ? 1 : 0;
    EXPECT_GT(inked, 60) << "the stretch knob is drawn in its box";
    if (!keep)
        std::remove(path.c_str());

    // Undo moves the knob back.
    document.Undo();
    document.Undo();
    Pump(5);
    EXPECT_EQ(knob.GetValue(), before);
    EXPECT_FALSE(document.IsEqualizerOn());
    uint32_t cancelled = 0;
    fSkarv->CloseAllWindows(&cancelled); // the toolbars listen to the document: close them first
}

} // namespace
