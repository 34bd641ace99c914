/*
 * Checks how MIDI note numbers become names, how typed text becomes note numbers, and how keys are
 * laid out and hit on a drawn keyboard. The text tests run tables of cases through stateless
 * functions. The keyboard tests share one model: each note owns a column of equal width, black
 * keys take the upper 60 percent of the height, and below them the white keys spread under their
 * black neighbours.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/wave/NoteNames.h"

using NSTrasko::CPointBase;
using NSTrasko::CRectBase;

namespace {

TEST(NoteNames, NamesWithOctaves)
{
    struct Case
    {
        uint8_t note;
        const char16_t* name;
    };
    // The octave is note / 12 - 2, so 60 is C 3 and 127 (10 x 12 + 7) is G 8. Naturals carry a
    // space where the sharp sign would be, which keeps the names aligned.
    for (const Case& c : std::vector<Case>{
             {60, u"C 3"}, {61, u"C#3"}, {0, u"C -2"}, {127, u"G 8"}, {11, u"B -2"}, {12, u"C -1"}, {70, u"A#3"}})
        EXPECT_EQ(GetNoteNameWithOctave(c.note), c.name) << int(c.note);
    EXPECT_EQ(GetNoteName(61), "C#");
    // This form keeps the padding space of a natural even without an octave.
    EXPECT_EQ(GetNoteNameUnicode(64), u"E ");
}

TEST(NoteNames, Parsing)
{
    struct Case
    {
        const char16_t* text;
        int note; // -1: refused
    };
    // Plain numbers are accepted beside names, and H is read as B. The range is checked after the
    // accidental: e#4 is 76 + 1 = 77, but G#8 would be 128 and Cb-2 would be -1, so both are
    // refused. The 20-digit number exceeds 64 bits and must be refused, not wrapped into range.
    for (const Case& c : std::vector<Case>{
             {u"C3", 60},   {u"c 3", 60}, {u"  C#3", 61}, {u"A-2", 9},   {u"H2", 59},    {u"e#4", 77},
             {u"Bb3", 70},  {u"bb3", 70}, {u"G8", 127},   {u"127", 127}, {u"0127", 127}, {u"0", 0},
             {u"Cb-2", -1}, {u"G#8", -1}, {u"C9", -1},    {u"C-3", -1},  {u"128", -1},   {u"99999999999999999999", -1},
             {u"X3", -1},   {u"C", -1},   {u"C#", -1},    {u"C3x", -1},  {u"", -1}}) {
        uint8_t note = 0;
        const bool parsed = ParseNoteName(c.text, note);
        // The text is narrowed to char only for the failure message; the cases are plain ASCII.
        EXPECT_EQ(parsed, c.note >= 0) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        // The output is compared only after success, so its value after a refusal is left open.
        if (parsed) {
            EXPECT_EQ(note, c.note);
        }
    }
}

TEST(NoteNames, EntryStates)
{
    struct Case
    {
        const char16_t* text;
        ENoteEntryState state;
    };
    // Incomplete means that more typing can still make a note: F#- may become F#-1. F#12 and F#-3
    // are already outside the octaves -2 to 8, so they are invalid. F 3 shows that the padded
    // names can be typed back in.
    for (const Case& c : std::vector<Case>{{u"", kNoteEntry_Empty},
                                           {u"F", kNoteEntry_Incomplete},
                                           {u"F#", kNoteEntry_Incomplete},
                                           {u"F#-", kNoteEntry_Incomplete},
                                           {u"F#-1", kNoteEntry_Valid},
                                           {u"F 3", kNoteEntry_Valid},
                                           {u"F#12", kNoteEntry_Invalid},
                                           {u"F#-3", kNoteEntry_Invalid},
                                           {u"X", kNoteEntry_Invalid},
                                           {u"Fx", kNoteEntry_Invalid}})
        EXPECT_EQ(ValidateNoteNameEntry(c.text), c.state)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(Keyboard, KeyGeometry)
{
    TKeyMetrics metrics;
    EXPECT_EQ(GetKeyMetrics(60, 7, 100, metrics), kKeyKind_WhiteBlackRight);
    EXPECT_EQ(metrics.fBlackKeyLength, 60);
    // C has a black key on its right only, so its lower part extends 4 past its own column of 7.
    EXPECT_EQ(metrics.fLowerWidth, 7 + 4);
    EXPECT_EQ(GetKeyMetrics(62, 7, 100, metrics), kKeyKind_WhiteBetween);
    EXPECT_EQ(metrics.fLeftShift, -4);
    EXPECT_EQ(GetKeyMetrics(64, 7, 100, metrics), kKeyKind_WhiteBlackLeft);
    EXPECT_EQ(metrics.fUpperWidth, 8);
    EXPECT_EQ(GetKeyMetrics(61, 7, 100, metrics), kKeyKind_Black);
    EXPECT_EQ(metrics.fLowerWidth, 7);
    EXPECT_TRUE(IsBlackKey(61));
    EXPECT_FALSE(IsBlackKey(64));

    // The left edge of 10 shows that the rectangles are offset by the area's origin.
    const CRectBase area(10, 0, 10 + 128 * 7, 100);
    CRectBase upper, lower;
    GetKeyRectangles(62, area, 7, 127, upper, lower);
    EXPECT_EQ(upper, CRectBase(10 + 62 * 7, 0, 10 + 63 * 7, 60));
    // D widens on both sides, from 440 to 454, while its upper part keeps the column from 444 to
    // 451. E's lower part below starts at that same 454.
    EXPECT_EQ(lower, CRectBase(10 + 62 * 7 - 4, 60, 10 + 62 * 7 + 10, 100));
    GetKeyRectangles(64, area, 7, 127, upper, lower);
    EXPECT_EQ(upper, CRectBase(10 + 64 * 7, 0, 10 + 65 * 7, 60));
    EXPECT_EQ(lower, CRectBase(10 + 64 * 7 - 4, 60, 10 + 65 * 7, 100));
    GetKeyRectangles(60, area, 7, 60, upper, lower); // the highest key closes the keyboard
    // With no C# drawn beside it, the top C is full width over its whole height: both parts end at
    // 441, where the upper part alone would end at 437.
    EXPECT_EQ(upper.right, lower.right);
    EXPECT_EQ(lower.right, 10 + 60 * 7 + 11);
}

TEST(Keyboard, HitTestAtKeyBorders)
{
    const CRectBase area(0, 0, 128 * 10, 100);
    struct Case
    {
        float x, y;
        uint8_t note;
    };
    // Columns are 10 wide. Above y = 60 the column alone decides, 615 / 10 giving 61; below it the
    // column of a black key is divided between its white neighbours.
    for (const Case& c : std::vector<Case>{{605, 10, 60}, // C, upper part
                                           {615, 10, 61}, // C# (black)
                                           {612, 80, 60}, // under the left of C#: C
                                           {615, 80, 62}, // D's lower part reaches under C#
                                           {624.9f, 80, 62},
                                           {645, 90, 64}, // E lower part
                                           {1, 90, 0},
                                           {-30, 50, 127}, // left of the keyboard: nothing, the highest note
                                           {2000, 50, 127}})
        EXPECT_EQ(FindKeyAtPoint({c.x, c.y}, area, 10, 127), c.note) << c.x << "," << c.y;
    // x = 905 falls in column 90, beyond the limit of 72, so the result is held at the limit.
    EXPECT_EQ(FindKeyAtPoint({905, 10}, area, 10, 72), 72); // above the highest note
}

} // namespace
