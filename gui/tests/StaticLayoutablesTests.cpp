/*
 * Checks that a pad layout item reports the size it was made with, and goes on doing so after it
 * was given another frame.
 */
#include "gui/glue/StaticLayoutables.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace NSTindra;

TEST(StaticLayoutables, PadsReportTheirSizeAndIgnoreFrames)
{
    struct Case
    {
        int32_t width, height;
        // The seventh value is half the height, rounded down: 7 gives 3 and 24 gives 12.
        SLayoutInfo info;
    } const cases[] = {
        {12, 7, {12, 7, 0, 0, 0, 0, 3, 1}},
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 1}},
        {5, 24, {5, 24, 0, 0, 0, 0, 12, 1}},
    };
    for (const Case& c : cases) {
        NSTindraUtils::CPadLayoutable pad(c.width, c.height);
        ILayoutable& item = pad;
        EXPECT_EQ(item.SetFrame(-30, 40, 10, -5), uint32_t(kTindraSuccess));
        SLayoutInfo info{};
        EXPECT_EQ(item.GetLayoutInfo(&info), uint32_t(kTindraSuccess));
        EXPECT_EQ(std::memcmp(&info, &c.info, sizeof info), 0) << c.width << "x" << c.height;
    }
}
