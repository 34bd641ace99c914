/*
 * Checks the program's skin: the life of the global instance, the toolbar icons and the frames of
 * the knob picture. While the global skin exists it is also the one the navigator is given. The
 * two picture tests create a drawing environment around a bitmap fetcher and destroy it at their
 * end. The icon test also sets a headless window library and reads that library's call log to see
 * how the icons were made.
 */
#include "app/skin/CTavorinSkin.h"

#include "app/tests/shell/ShellTestKit.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/glue/Icons.h"
#include "gui/glue/SkarvLibrary.h"
#include "platform/skarv/SkarvHeadless.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace NSTavorinSkin;

TEST(Skin, IsMadeInstalledAndDeleted)
{
    EXPECT_EQ(GetSkin(), nullptr);
    DeleteSkin(); // nothing to delete
    CreateSkin();
    ASSERT_NE(GetSkin(), nullptr);
    // Casting to the base gives both sides the same type, so the addresses can be compared: the
    // navigator must be using this very object and not a copy.
    EXPECT_EQ(&NSNavigator::GetNavigatorSkin(), static_cast<NSNavigator::INavigatorSkin*>(GetSkin()));
    EXPECT_EQ(GetSkin()->GetGripStyle0Part0(), MakeSkinBitmapSpec(16000));
    EXPECT_EQ(GetSkin()->GetShadowBitmap2(), MakeSkinBitmapSpec(16012));
    EXPECT_TRUE(GetSkin()->GetGripStyle1Part3().IsNone());
    // The margins of the grip style the navigator uses, and none for a style there is not.
    CTavorinSkin& skin = *GetSkin();
    const std::pair<NSTrasko::CRect, NSTrasko::CRect> margins[] = {{skin.GetGripMargins0(0), {2, 2, 2, 2}},
                                                                   {skin.GetGripMargins1(0), {3, 3, 3, 6}},
                                                                   {skin.GetGripMargins2(0), {3, 6, 3, 3}},
                                                                   {skin.GetGripMargins3(0), {11, 0, 11, 0}},
                                                                   {skin.GetGripMargins3(7), {}}};
    for (size_t i = 0; i < std::size(margins); ++i)
        EXPECT_EQ(margins[i].first, margins[i].second) << i;
    DeleteSkin();
    EXPECT_EQ(GetSkin(), nullptr);
    EXPECT_NE(&NSNavigator::GetNavigatorSkin(), nullptr); // the standard skin again
}

TEST(Skin, ToolbarIconsAreMadeOnceFromThePictures)
{
    NSShellTest::CHeadlessSkarv skarv;
    ASSERT_NE(skarv.Get(), nullptr);
    // The previous library is put back as the last step, since the headless one goes away with
    // this test.
    NSSkarv::ISkarv* previous = NSSkarvUtils::SetSkarv(skarv.Get());
    uint32_t result = 0;
    auto* control = static_cast<NSSkarv::ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
    ASSERT_NE(control, nullptr);
    // Declared before the environment that is handed its address, so it is still alive when the
    // environment is destroyed below.
    NSTrasko::CBitmapCacheFetcher fetcher;
    NSTrasko::CreateDrawingEnvironment(&fetcher);
    CTavorinSkin skin;
    const TIconPtr first = skin.GetPlayStopButtonBitmap();
    ASSERT_NE(first, nullptr);
    // The same pointer again shows that the icon is kept after the first request.
    EXPECT_EQ(skin.GetPlayStopButtonBitmap(), first);
    // A set, so two getters that gave the same icon would leave it smaller than the expected
    // count.
    std::set<NSSkarv::IIcon*> icons;
    for (TIconPtr (CTavorinSkin::*get)() :
         {&CTavorinSkin::GetEditArrowButtonBitmap, &CTavorinSkin::GetEditHideButtonBitmap,
          &CTavorinSkin::GetEditLockButtonBitmap, &CTavorinSkin::GetEditPenButtonBitmap,
          &CTavorinSkin::GetEffectOnButtonBitmap, &CTavorinSkin::GetPlayPreviewButtonBitmap,
          &CTavorinSkin::GetSilenceSelectedButtonBitmap, &CTavorinSkin::GetPlayCurrentButtonBitmap,
          &CTavorinSkin::GetPlayLoopButtonBitmap, &CTavorinSkin::GetPlayNextButtonBitmap,
          &CTavorinSkin::GetPlayPreviousButtonBitmap, &CTavorinSkin::GetPlayStopButtonBitmap}) {
        const TIconPtr icon = (skin.*get)();
        ASSERT_NE(icon, nullptr);
        icons.insert(icon.get());
    }
    EXPECT_EQ(icons.size(), CTavorinSkin::kToolbarIconCount);
    // Each is the 16-pixel picture made an icon of by the program (through the icon sheet), not
    // a resource the library decodes.
    EXPECT_EQ(NSSkarvUtils::GetIconSizes(first), std::vector<uint32_t>{16});
    std::string log(1 << 16, '\0');
    uint64_t size = 0;
    control->GetCallLog(log.data(), log.size(), &size);
    // The buffer was filled with zeros to its full 65536 characters; this cuts it to the length
    // the log reported, so the searches see the log alone.
    log.resize(size);
    // Counts how often the call occurs, each search starting one character after the last hit.
    size_t made = 0;
    for (size_t at = log.find("CreateIconFromImage"); at != std::string::npos;
         at = log.find("CreateIconFromImage", at + 1))
        ++made;
    // The play/stop icon has been requested three times by now, twice above and once in the loop,
    // so an equal count shows that repeated requests make nothing new.
    EXPECT_EQ(made, CTavorinSkin::kToolbarIconCount);
    EXPECT_EQ(log.find("CreateIconFromResource"), std::string::npos);
    NSTrasko::DestroyDrawingEnvironment();
    NSSkarvUtils::SetSkarv(previous);
}

TEST(Skin, KnobFramesAreCutFromTheFilmStrip)
{
    NSTrasko::CBitmapCacheFetcher fetcher;
    NSTrasko::CreateDrawingEnvironment(&fetcher);
    EXPECT_EQ(GetKnobFrameCount(), 64u);
    const NSTrasko::CIntSize size = NSTrasko::GetBitmapSize(GetKnobSkinBitmap());
    EXPECT_EQ(size.width, 25u);
    // 64 frames of 24 rows with one row between neighbours: 64 * 24 + 63 = 1599. There is no spare
    // row after the last frame.
    EXPECT_EQ(size.height, 1599u);
    struct Case
    {
        uint32_t frame;
        NSTrasko::CRect rect;
    } const cases[] = {{0, {0, 0, 25, 24}}, {1, {0, 25, 25, 49}}, {63, {0, 1575, 25, 1599}}};
    // Frame n starts at row 25 * n and is 24 rows high, so frame 1 covers 25 to 49 and frame 63
    // covers 1575 to 1599, the very end of the strip.
    for (const Case& c : cases)
        EXPECT_EQ(GetKnobFrameRect(c.frame), c.rect) << c.frame;
    NSTrasko::DestroyDrawingEnvironment();
}
