// The effect presets as the program's resources hold them: every built-in preset's name and
// values, the reader's rules for odd texts, and the millisecond texts of the effects' times.
#include "app/toolbars/EffectPresets.h"

#include "gui/glue/GlueProgramServices.h"
#include "gui/glue/ResourceText.h"
#include "gui/tests/GlueTestKit.h"

#include "base/TextConversion.h"
#include "base/TextFormatting.h"

#include <gtest/gtest.h>

#include <limits>

using namespace NSTavorin;

namespace {

// Makes preset names and texts printable in the messages of failed checks.
std::string Narrow(const std::u16string& text) { return NSTextPackage::UnicodeToUTF8(text, false); }

// The program services the fixture installs. The one override hands out no progress reporter.
class CTextServices final : public NSSkarvGlue::CGlueProgramServices
{
public:
    std::unique_ptr<NSTrasko::IProgressReporter> BeginLengthyOperation(const std::u16string&, bool) override
    {
        return nullptr;
    }
};

class Presets : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        // Fixes the number format to the classic locale, so that "9.5 ms" has a point whatever the
        // machine is set to.
        NSTextPackage::InitNumberFormatting(std::locale::classic());
        // The previous services are kept and put back in TearDown, because fServices dies with the
        // fixture.
        fPrevious = NSTrasko::InstallProgramServices(&fServices);
    }
    void TearDown() override
    {
        NSTrasko::InstallProgramServices(fPrevious);
        CGlueTest::TearDown();
    }
    CTextServices fServices;
    NSTrasko::IProgramServices* fPrevious{nullptr};
};

// One expected preset: effect and slot choose the resource text, and name and values are what must
// be read from it.
struct TBuiltIn
{
    EEffectPresets effect;
    uint32_t slot;
    std::u16string name;
    std::vector<int32_t> values; // in key order
};

// The shipped presets, written out from the preset table rather than from the resource.
const std::vector<TBuiltIn> kBuiltIns = {
    {kEnvelopePresets, 0, u"Reset", {21, 1023, 40}},
    {kEnvelopePresets, 1, u"No Stretch", {21, 1023, 0}},
    {kEnvelopePresets, 2, u"Fake Backwards", {243, 445, 0}},
    {kEnvelopePresets, 3, u"Tighten Up", {21, 478, 0}},
    {kEnvelopePresets, 4, u"Even Tighter", {21, 406, 0}},
    {kEnvelopePresets, 5, u"Synth Chopper", {50, 220, 20}},
    {kEnvelopePresets, 6, u"Silly Stomper", {273, 190, 40}},
    {kEqualizerPresets, 0, u"Reset", {15, 100, 0, 1000, 2500, 0, 1000, 20000}},
    {kEqualizerPresets, 1, u"Drum Clean-Up", {15, 281, -5400, 2450, 3251, -2400, 650, 20000}},
    {kEqualizerPresets, 2, u"Ultra-Low Boost", {15, 40, 5800, 1000, 6086, 0, 950, 20000}},
    {kEqualizerPresets, 3, u"Bass Remove", {340, 380, -4000, 500, 5204, -3600, 1000, 7233}},
    {kEqualizerPresets, 4, u"Serious LoFi", {1624, 108, -18000, 7000, 10129, 12600, 4900, 2493}},
    {kEqualizerPresets, 5, u"Bandpass Percussion", {94, 173, -16600, 900, 1638, 10400, 6250, 8576}},
    {kEqualizerPresets, 6, u"My Mad Neighbour", {15, 3000, -17000, 5850, 3657, -4000, 500, 255}},
    {kTransientShaperPresets, 0, u"Reset", {77, 39, 193, 350}},
    {kTransientShaperPresets, 1, u"Hard Attack", {17, 69, 288, 518}},
    {kTransientShaperPresets, 2, u"Chop the Peaks", {127, 127, 340, 632}},
    {kTransientShaperPresets, 3, u"Gate to Eden", {0, 39, 357, 281}},
    {kTransientShaperPresets, 4, u"Pressurize", {0, 45, 18, 156}},
    {kTransientShaperPresets, 5, u"Oomph-Oomph Machine", {58, 102, 141, 197}},
    {kTransientShaperPresets, 6, u"I-Will-Distort-You", {0, 100, 0, 134}},
};

// The order of the keys decides the order of the values read, so it has to match the order in
// kBuiltIns. The default branch serves the transient shaper; a further effect would need its own
// case or it would be read with these keys.
std::span<const TPresetKey> KeysOf(EEffectPresets effect)
{
    switch (effect) {
    case kEnvelopePresets:
        return kEnvelopePresetKeys;
    case kEqualizerPresets:
        return kEqualizerPresetKeys;
    default:
        return kTransientShaperPresetKeys;
    }
}

TEST_F(Presets, EveryBuiltInPresetReadsItsNameAndValues)
{
    for (const TBuiltIn& preset : kBuiltIns) {
        const auto& ids = GetPresetSlotIDs(preset.effect);
        // The value of the effect's enumerator is the index of its first text, and the slots
        // follow one by one: slot 3 is found at that index plus 3.
        EXPECT_EQ(ids[preset.slot].GetIndex(), int32_t(preset.effect) + int32_t(preset.slot));
        const std::u16string text = NSSkarvUtils::LoadResourceText(ids[preset.slot]);
        EXPECT_EQ(GetPresetName(text), preset.name);
        // Comparing whole vectors also checks the number of values, so a key added or left out
        // shows up here.
        EXPECT_EQ(ReadPresetValues(text, KeysOf(preset.effect)), preset.values) << Narrow(preset.name);
    }
}

TEST_F(Presets, SlotsSevenToNineteenAreEmptyAndReadNothing)
{
    for (EEffectPresets effect : {kEnvelopePresets, kEqualizerPresets, kTransientShaperPresets}) {
        const auto& ids = GetPresetSlotIDs(effect);
        // The built-in presets fill slots 0 to 6 of each effect. The slots after them exist as
        // resources but hold an empty text.
        for (uint32_t slot = 7; slot < kPresetSlotCount; ++slot) {
            const std::u16string text = NSSkarvUtils::LoadResourceText(ids[slot]);
            EXPECT_TRUE(text.empty()) << effect << " " << slot;
            EXPECT_EQ(GetPresetName(text), u"");
            // No key can be found in an empty text, so reading throws instead of giving a set of
            // minimum values.
            EXPECT_THROW(ReadPresetValues(text, KeysOf(effect)), std::out_of_range);
        }
        // The entry after the last slot exists too.
        EXPECT_NO_THROW(NSSkarvUtils::LoadResourceText(NSTrasko::StringResourceID(129, effect + 20)));
    }
}

TEST(PresetValues, OddTextsReadAsTheReaderRules)
{
    struct Case
    {
        std::u16string text;
        std::u16string key;
        // The number read is brought into the range from minimum to maximum: -5 becomes 0 with a
        // minimum of 0, and 2000 becomes 1023.
        int32_t minimum, maximum, expected;
    };
    // The value is an optional sign and digits after optional blanks, and it ends at the first
    // other character, so "12-3" gives 12. Without digits it is 0: "--5" gives 0 though the range
    // starts at -10, and an empty value gives 0 and is then raised to the minimum 5. The number
    // 4294967301 is 2^32 + 5, so a 32-bit wrap would give 5 where 520 is expected.
    const Case cases[] = {
        {u"X[Attack:-5][Decay:2000][Stretch:abc]", u"Attack:", 0, 520, 0},
        {u"X[Attack:-5][Decay:2000][Stretch:abc]", u"Decay:", 0, 1023, 1023},
        {u"X[Attack:-5][Decay:2000][Stretch:abc]", u"Stretch:", 0, 100, 0},
        {u"X[Stretch: +40]", u"Stretch:", 0, 100, 40},
        {u"Attack:9 fast[Attack:21]", u"Attack:", 0, 520, 9}, // the first occurrence counts
        {u"X[LowGain:-5400]", u"LowGain:", -18000, 18000, -5400},
        {u"X[Low:100][LowGain:7]", u"Low:", 20, 3000, 100},
        {u"X[Attack:12-3]", u"Attack:", 0, 520, 12},
        {u"X[Attack:--5]", u"Attack:", -10, 520, 0},
        {u"X[Attack:]", u"Attack:", 5, 520, 5},                          // empty value reads 0
        {u"X[Attack:99999999999999999999999]", u"Attack:", 0, 520, 520}, // saturates, no wrap
        {u"X[Attack:-4294967296]", u"Attack:", 0, 520, 0},
        {u"X[Attack:4294967301]", u"Attack:", 0, 520, 520},
        {u"Attack:7", u"Attack:", 0, 520, 7}, // a name only, no brackets
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePresetValue(c.text, c.key, c.minimum, c.maximum), c.expected) << Narrow(c.text);
    // A key that is not there is an error, unlike a value that cannot be read, which counts as 0.
    // The caller can thus tell a text without the key from a text with an odd value.
    EXPECT_THROW(ParsePresetValue(u"", u"Attack:", 0, 520), std::out_of_range);
    EXPECT_THROW(ParsePresetValue(u"Reset[Attack:21]", u"Decay:", 0, 1023), std::out_of_range);
    EXPECT_THROW(ParsePresetValue(u"Reset[attack:21]", u"Attack:", 0, 520), std::out_of_range); // case counts
}

TEST(PresetValues, NamesEndAtTheFirstBracketAndAreCut)
{
    EXPECT_EQ(GetPresetName(u"Reset[Attack:21]"), u"Reset");
    EXPECT_EQ(GetPresetName(u"No groups"), u"No groups");
    // A text that begins with a bracket has an empty name, just as an empty text has.
    EXPECT_EQ(GetPresetName(u"[Attack:21]"), u"");
    // The name has 300 characters before the bracket and is cut to 255.
    EXPECT_EQ(GetPresetName(std::u16string(300, u'n') + u"[Attack:1]"), std::u16string(255, u'n'));
}

// Uses the fixture because the texts depend on the number format set up there.
TEST_F(Presets, MillisecondTexts)
{
    // Larger times lose detail: 123.7 and 1234.5 are given in tens, as 120 and 1230, while 99.4
    // and 37.2 become whole numbers and 9.5 and 4.5 keep one decimal. Negative times and NaN give
    // "0 ms", so no odd value reaches the display.
    const std::pair<float, std::u16string> cases[] = {
        {123.7f, u"120 ms"},   {100.0f, u"100 ms"},
        {99.4f, u"99 ms"},     {37.2f, u"37 ms"},
        {9.5f, u"9.5 ms"},     {4.5f, u"4.5 ms"},
        {0.0f, u"0 ms"},       {-3.0f, u"0 ms"},
        {1234.5f, u"1230 ms"}, {std::numeric_limits<float>::quiet_NaN(), u"0 ms"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(FormatMillisecondsText(ms), text) << ms;
}

} // namespace
