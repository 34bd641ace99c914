#include "app/skin/CTavorinSkin.h"

#include "app/tests/shell/ShellTestKit.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"

#include <gtest/gtest.h>

#include <set>

using namespace NSTavorinSkin;

TEST(Skin, IsMadeInstalledAndDeleted)
{
    EXPECT_EQ(GetSkin(), nullptr);
    DeleteSkin(); // nothing to delete
    CreateSkin();
    ASSERT_NE(GetSkin(), nullptr);
    EXPECT_EQ(&NSNavigator::GetNavigatorSkin(), static_cast<NSNavigator::INavigatorSkin*>(GetSkin()));
    EXPECT_EQ(GetSkin()->GetGripStyle0Part0(), MakeSkinBitmapSpec(16000));
    EXPECT_EQ(GetSkin()->GetShadowBitmap2(), MakeSkinBitmapSpec(16012));
    EXPECT_TRUE(GetSkin()->GetGripStyle1Part3().IsNone());
    DeleteSkin();
    EXPECT_EQ(GetSkin(), nullptr);
    EXPECT_NE(&NSNavigator::GetNavigatorSkin(), nullptr); // the standard skin again
}

TEST(Skin, ToolbarIconsAreMadeOnceFromThePictures)
{
    NSShellTest::CHeadlessSkarv skarv;
    ASSERT_NE(skarv.Get(), nullptr);
    CTavorinSkin skin;
    const TIconPtr first = skin.GetPlayStopButtonBitmap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(skin.GetPlayStopButtonBitmap(), first);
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
}

TEST(Skin, KnobFramesAreCutFromTheFilmStrip)
{
    NSTrasko::CBitmapCacheFetcher fetcher;
    NSTrasko::CreateDrawingEnvironment(&fetcher);
    EXPECT_EQ(GetKnobFrameCount(), 64u);
    const NSTrasko::CIntSize size = NSTrasko::GetBitmapSize(GetKnobSkinBitmap());
    EXPECT_EQ(size.width, 25u);
    EXPECT_EQ(size.height, 1599u);
    struct Case
    {
        uint32_t frame;
        NSTrasko::CRect rect;
    } const cases[] = {{0, {0, 0, 25, 24}}, {1, {0, 25, 25, 49}}, {63, {0, 1575, 25, 1599}}};
    for (const Case& c : cases)
        EXPECT_EQ(GetKnobFrameRect(c.frame), c.rect) << c.frame;
    NSTrasko::DestroyDrawingEnvironment();
}
