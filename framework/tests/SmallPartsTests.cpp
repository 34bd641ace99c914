/*
 * Checks small framework pieces that share little beyond process-wide state. Purgeable buffers
 * give up their memory while held and get it back with the last release, and two singleton
 * registries act on the live objects. Clock conversions are checked against std::chrono, and the
 * assertion handler is a global hook that has to be reset after use. The largest part covers
 * resource identifiers: their kinds, their text keys, and an order that is deliberately coarser
 * than equality.
 */
#include "framework/CColor.h"
#include "framework/CIntSize.h"
#include "framework/FrameworkClock.h"
#include "framework/Purgeable.h"
#include "framework/TResourceID.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

using namespace NSTrasko;

namespace {

class CPurgeableObject : public MPurgeable
{
public:
    CPurgeableObject(uint32_t kind, bool releases) : fKind(kind), fReleases(releases) {}
    bool Purge() override
    {
        ++asked;
        // A refused request leaves the object unpurged, which is what HasUnpurged looks for later.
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

// The buffer is purged for as long as at least one hold exists. Ending the inner hold brings the
// count from 2 to 1, so only the end of the outer one restores the memory.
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

    // An EndHold without a matching BeginHold takes the count to -1, which does not count as held.
    // The BeginHold below brings it back to 0.
    buffer.EndHold();
    EXPECT_EQ(buffer.GetHoldCount(), -1);
    EXPECT_FALSE(buffer.IsHeld());
    buffer.BeginHold();
}

TEST(PurgeableBuffer, ReallocateAllSkipsHeldBuffers)
{
    CPurgeableBuffer held(16);
    // Declared after the buffer, so it is destroyed first and releases a buffer that still exists.
    CPurgeHold hold(held);
    // Skipping a held buffer is not a failure: the call returns true and the buffer stays purged.
    EXPECT_TRUE(CPurgeableBufferRegistry::GetInstance().ReallocateAll());
    EXPECT_TRUE(held.IsPurged());

    CPurgeableBuffer loose(16);
    loose.BeginHold();
    loose.BeginHold();
    EXPECT_TRUE(CPurgeableBufferRegistry::GetInstance().ReallocateAll());
    EXPECT_TRUE(loose.IsPurged());
    // The first call only lowers the count from 2 to 1. The memory returns with the second,
    // without another ReallocateAll.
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
    // One object that gives way is enough for true, although the second one refuses. Both are
    // asked exactly once, and the object of the other kind is left alone.
    EXPECT_TRUE(registry.PurgeAll(kPurgeKind_First));
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(second.asked, 1);
    EXPECT_EQ(other.asked, 0);
    // Still true because the second object refused.
    EXPECT_TRUE(registry.HasUnpurged(kPurgeKind_First));
    registry.Remove(nullptr);
}

TEST(ValueTypes, SizesAndColours)
{
    EXPECT_EQ(CIntSize().ToFloat(), CPointBase(0.0f, 0.0f));
    EXPECT_EQ(CIntSize(1, 1).ToFloat(), CPointBase(1.0f, 1.0f));
    // A float has 24 significant bits, so 4294967295 rounds up to 2^32, and 16777217, which is
    // 2^24 + 1, rounds to 2^24.
    EXPECT_EQ(CIntSize(4294967295u, 16777217u).ToFloat(), CPointBase(4294967296.0f, 16777216.0f));
    // A colour given without alpha becomes opaque.
    EXPECT_EQ(CColor(TRGBColor{255, 0, 0}), CColor(255, 0, 0, 255));
    EXPECT_EQ(CColor(TRGBColor{0, 0, 0}).alpha, 255);
}

TEST(FrameworkClock, ConversionsAndHook)
{
    // One tick is a millisecond, and the conversion drops the fraction: 1500 microseconds are 1.5
    // ticks and give 1.
    EXPECT_EQ(MicrosecondsToClockTicks(1500), 1);
    EXPECT_EQ(ClockTicksToMicroseconds(3), 3000);
    EXPECT_EQ(ClockTicksToMilliseconds(3), 3);
    // Taken before the two framework readings and read again after them, so the steady interval
    // encloses both measured spans.
    const auto steadyBefore = std::chrono::steady_clock::now();
    const int64_t before = GetCurrentTimeMS();
    const int64_t beforeUS = GetCurrentTimeUS();
    SleepForClockTicks(30);
    const int64_t grownMS = GetCurrentTimeMS() - before;
    const int64_t grownUS = GetCurrentTimeUS() - beforeUS;
    const int64_t steadyMS =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - steadyBefore).count();
    // The difference of two readings in whole milliseconds can fall short of the real span by up
    // to one, hence 29 for a sleep of 30.
    EXPECT_GE(grownMS, 29);
    EXPECT_GE(grownUS, 29000);
    // Never more than the time that passed around them, however long that took; the margin is
    // wide, a unit off is a thousandfold.
    EXPECT_LE(grownMS, steadyMS + 1000);
    EXPECT_LE(grownUS, (steadyMS + 1000) * 1000);

    try {
        // With no handler installed the report throws. FAIL() is reached only if it returns
        // instead, and it leaves the test at once.
        ReportAssertion("x", "file", 1, "message");
        FAIL();
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "ASSERT");
    }
    SetAssertHandler([](const char*, const char*, int line, const char*) { return line + 1; });
    EXPECT_EQ(ReportAssertion("x", "file", 41, "message"), 42);
    EXPECT_NE(GetAssertHandler(), nullptr);
    // The handler is global, so leaving it installed would change how later tests in this process
    // report assertions.
    SetAssertHandler(nullptr);
}

TEST(ResourceIDs, KindsFieldsAndKeys)
{
    const TResourceType dlog(u"DLOG", 0x444C4F47, u".nib");
    // One row per form of identifier with what its getters must return. Without a number GetID
    // gives -666, and without an index GetIndex gives 666, except for the sub-name form, which
    // gives 0. Numbers are kept as signed 16 bits, so 40000 becomes 40000 - 65536 = -25536.
    struct TCase
    {
        TResourceID id;
        uint32_t kind;
        int16_t number;
        std::u16string name, extra;
        uint16_t index;
        std::u16string subName;
        std::string key;
    } cases[] = {
        {TResourceID(), 79, -666, u"", u"", 666, u"", ""},
        {TResourceID(dlog, 1116), 80, 1116, u"", u"", 666, u"", "DLOG/1116"},
        {TResourceID(dlog, 40000), 80, -25536, u"", u"", 666, u"", "DLOG/-25536"},
        {StringResourceID(129, 4000), 81, 129, u"", u"", 4000, u"", "SSTR/129/4000"},
        {TResourceID(dlog, u"Main", u"x"), 82, -666, u"Main", u"x", 666, u"", "DLOG/-666"},
        {TResourceID(dlog, u"Main", 3, u""), 83, -666, u"Main", u"", 3, u"", "DLOG/-666/3"},
        {TResourceID(dlog, u"Main", u"Progress", u""), 84, -666, u"Main", u"", 0, u"Progress", "DLOG/-666"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.id.GetKind(), c.kind);
        EXPECT_EQ(c.id.IsEmpty(), c.kind == 79);
        EXPECT_EQ(c.id.IsNumeric(), c.kind == 80 || c.kind == 81);
        EXPECT_EQ(c.id.IsNamed(), c.kind >= 82);
        EXPECT_EQ(c.id.HasIndex(), c.kind == 81 || c.kind == 83);
        EXPECT_EQ(c.id.HasSubName(), c.kind == 84);
        EXPECT_EQ(c.id.GetID(), c.number);
        EXPECT_EQ(c.id.GetName(), c.name);
        EXPECT_EQ(c.id.GetExtraText(), c.extra);
        EXPECT_EQ(c.id.GetIndex(), c.index);
        EXPECT_EQ(c.id.GetSubName(), c.subName);
        // The key joins the type text, the number and, for the two kinds that have one, the index.
        // Names take no part, so the identifiers "Main" with and without a sub-name share
        // "DLOG/-666", and the empty identifier has an empty key.
        EXPECT_EQ(GetResourceKey(c.id), c.key);
    }
    EXPECT_EQ(StringResourceID(129, 4000), TResourceID(GetStringResourceType(), 129, 4000));
    EXPECT_EQ(GetResourceKey(AlertResourceID(129, 2006)), "SALR/129/2006");
    EXPECT_EQ(GetResourceKey(MenuResourceID(128, 10)), "SMNU/128/10");
    // The type is given here as a four-character code, whose bytes 50 4E 47 46 spell PNGF.
    EXPECT_EQ(GetResourceKey(WholeResourceID(0x504E4746, 17)), "PNGF/17");
    // A character outside ASCII appears in the key as a question mark.
    EXPECT_EQ(GetResourceKey(TResourceID(TResourceType(u"PN\u00C9F", 0, u""), 3)), "PN?F/3");
    EXPECT_NE(StringResourceID(129, 1), AlertResourceID(129, 1));
    EXPECT_NE(GetResourceKey(StringResourceID(129, 1)), GetResourceKey(AlertResourceID(129, 1)));

    // Types compare their texts up to the first NUL; the code and extension are not kept.
    EXPECT_EQ(TResourceType(std::u16string(u"DLOG\0x", 6), 1, u".a"), TResourceType(u"DLOG", 2, u".b"));
    EXPECT_NE(TResourceType(u"DLOG", 0, u""), TResourceType(u"dlog", 0, u""));

    // A named identifier and a numeric one are swapped, so both the texts and the numbers have to
    // change places.
    TResourceID a = TResourceID(dlog, u"Main", u"Progress", u"e"), b = StringResourceID(1, 2);
    const TResourceID aCopy = a, bCopy = b;
    a.Swap(b);
    EXPECT_EQ(a, bCopy);
    EXPECT_EQ(b, aCopy);
}

TEST(ResourceIDs, OrderAndEquality)
{
    // The empty identifier sorts first, then the numeric ones, then the named ones. Within a group
    // the type text decides before the number or name, so "DLO" with 7 precedes "DLOG" with -1.
    // Numbers compare as signed: uint16_t(-1) comes before 5.
    const TResourceType dlog(u"DLOG", 0, u""), dlo(u"DLO", 0, u""), high(u"D\u00E9", 0, u"");
    // Strictly ascending.
    const TResourceID ordered[] = {
        TResourceID(),
        TResourceID(dlo, 7),
        TResourceID(dlog, uint16_t(-1)),
        TResourceID(dlog, 5, 1),
        TResourceID(dlog, 5, 2),
        TResourceID(high, 1),
        AlertResourceID(129, 0),
        StringResourceID(129, 4000),
        TResourceID(dlo, u"Z", u""),
        TResourceID(dlog, u"A", u"Sub1", u""),
        TResourceID(dlog, u"A", u"Sub2", u""),
        TResourceID(dlog, u"B", u""),
    };
    for (size_t i = 0; i < std::size(ordered); ++i)
        for (size_t j = 0; j < std::size(ordered); ++j) {
            // Compares each pair in both directions and each element with itself, so the test also
            // catches an order that is not strict.
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
            EXPECT_EQ(ordered[i] == ordered[j], i == j) << i << " " << j;
        }

    // Equivalent in order, yet not equal: the index and extra text of named identifiers, a whole
    // resource beside an entry of it, a sub-name beside none.
    const std::pair<TResourceID, TResourceID> equivalent[] = {
        {TResourceID(dlog, u"A", 1, u""), TResourceID(dlog, u"A", 2, u"")},
        {TResourceID(dlog, u"A", u"x"), TResourceID(dlog, u"A", u"y")},
        {TResourceID(dlog, u"A", u""), TResourceID(dlog, u"A", 0, u"")},
        {TResourceID(dlog, u"A", u"Sub", u""), TResourceID(dlog, u"A", u"")},
        {TResourceID(dlog, 5), TResourceID(dlog, 5, 0)},
    };
    // A std::set or std::map that uses this operator would treat both halves of a pair as the same
    // key, although they are unequal.
    for (const auto& [x, y] : equivalent) {
        EXPECT_FALSE(x < y);
        EXPECT_FALSE(y < x);
        EXPECT_NE(x, y);
    }
    EXPECT_FALSE(TResourceID() < TResourceID());
    EXPECT_EQ(TResourceID(), TResourceID());
}
