#include "framework/CColor.h"
#include "framework/CIntSize.h"
#include "framework/FrameworkClock.h"
#include "framework/Purgeable.h"
#include "framework/TResourceID.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace NSTrasko;

namespace {

class CPurgeableObject : public MPurgeable
{
public:
    CPurgeableObject(uint32_t kind, bool releases) : fKind(kind), fReleases(releases) {}
    bool Purge() override
    {
        ++asked;
        fPurged = fReleases;
        return fReleases;
    }
    bool IsPurged() override { return fPurged; }
    uint32_t GetPurgeKind() override { return fKind; }
    int asked{0};

private:
    uint32_t fKind;
    bool fReleases;
    bool fPurged{false};
};

} // namespace

TEST(PurgeableBuffer, NestedHolds)
{
    CPurgeableBuffer buffer(64);
    EXPECT_FALSE(buffer.IsPurged());
    {
        CPurgeHold outer(buffer);
        EXPECT_TRUE(buffer.IsPurged());
        {
            CPurgeHold inner(buffer);
            EXPECT_EQ(buffer.GetHoldCount(), 2);
        }
        EXPECT_TRUE(buffer.IsPurged());
        EXPECT_TRUE(buffer.IsHeld());
    }
    EXPECT_FALSE(buffer.IsPurged());
    EXPECT_FALSE(buffer.IsHeld());

    buffer.EndHold();
    EXPECT_EQ(buffer.GetHoldCount(), -1);
    EXPECT_FALSE(buffer.IsHeld());
    buffer.BeginHold();
}

TEST(PurgeableBuffer, ReallocateAllSkipsHeldBuffers)
{
    CPurgeableBuffer held(16);
    CPurgeHold hold(held);
    EXPECT_TRUE(CPurgeableBufferRegistry::GetInstance().ReallocateAll());
    EXPECT_TRUE(held.IsPurged());

    CPurgeableBuffer loose(16);
    loose.BeginHold();
    loose.BeginHold();
    EXPECT_TRUE(CPurgeableBufferRegistry::GetInstance().ReallocateAll());
    EXPECT_TRUE(loose.IsPurged());
    loose.EndHold();
    loose.EndHold();
    EXPECT_FALSE(loose.IsPurged());
}

TEST(PurgeableRegistry, PurgeAllAsksEveryObjectOfTheKind)
{
    CPurgeableObject first(kPurgeKind_First, true);
    CPurgeableObject second(kPurgeKind_First, false);
    CPurgeableObject other(kPurgeKind_Second, true);
    CPurgeableRegistry& registry = CPurgeableRegistry::GetInstance();
    EXPECT_TRUE(registry.HasUnpurged(kPurgeKind_First));
    EXPECT_TRUE(registry.PurgeAll(kPurgeKind_First));
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(second.asked, 1);
    EXPECT_EQ(other.asked, 0);
    EXPECT_TRUE(registry.HasUnpurged(kPurgeKind_First));
    registry.Remove(nullptr);
}

TEST(ValueTypes, SizesAndColours)
{
    EXPECT_EQ(CIntSize().ToFloat(), CPointBase(0.0f, 0.0f));
    EXPECT_EQ(CIntSize(1, 1).ToFloat(), CPointBase(1.0f, 1.0f));
    EXPECT_EQ(CIntSize(4294967295u, 16777217u).ToFloat(), CPointBase(4294967296.0f, 16777216.0f));
    EXPECT_EQ(CColor(TRGBColor{255, 0, 0}), CColor(255, 0, 0, 255));
    EXPECT_EQ(CColor(TRGBColor{0, 0, 0}).alpha, 255);
}

TEST(FrameworkClock, ConversionsAndHook)
{
    EXPECT_EQ(MicrosecondsToClockTicks(1500), 1);
    EXPECT_EQ(ClockTicksToMicroseconds(3), 3000);
    EXPECT_EQ(ClockTicksToMilliseconds(3), 3);
    const int64_t before = GetCurrentTimeMS();
    const int64_t beforeUS = GetCurrentTimeUS();
    SleepForClockTicks(30);
    EXPECT_GE(GetCurrentTimeMS() - before, 29);
    EXPECT_GE(GetCurrentTimeUS() - beforeUS, 29000);

    try {
        ReportAssertion("x", "file", 1, "message");
        FAIL();
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "ASSERT");
    }
    SetAssertHandler([](const char*, const char*, int line, const char*) { return line + 1; });
    EXPECT_EQ(ReportAssertion("x", "file", 41, "message"), 42);
    EXPECT_NE(GetAssertHandler(), nullptr);
    SetAssertHandler(nullptr);
}

TEST(ResourceIDs, KeysAndOrder)
{
    EXPECT_EQ(GetResourceKey(StringResourceID(129, 4000)), "SSTR/129/4000");
    EXPECT_EQ(GetResourceKey(AlertResourceID(129, 2006)), "SALR/129/2006");
    EXPECT_EQ(GetResourceKey(MenuResourceID(128, 10)), "SMNU/128/10");
    EXPECT_EQ(GetResourceKey(WholeResourceID(0x504E4746, 17)), "PNGF/17");
    EXPECT_EQ(GetResourceKey(WholeResourceID(0x504E4700, -3)), "PNG?/-3");
    EXPECT_EQ(GetResourceKey(TResourceID()), "");
    EXPECT_NE(StringResourceID(129, 1), AlertResourceID(129, 1));

    const TResourceID empty;
    const TResourceID ordered[] = {
        empty,
        WholeResourceID(kAlertListKind, -1),
        WholeResourceID(kAlertListKind, 5),
        AlertResourceID(129, 0),
        MenuResourceID(128, 10),
        StringResourceID(129, 4000),
        StringResourceID(129, 4001),
        StringResourceID(1997, 10),
    };
    for (size_t i = 0; i < std::size(ordered); ++i)
        for (size_t j = 0; j < std::size(ordered); ++j)
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
}
