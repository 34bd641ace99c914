/*
 * Converts MIDI note numbers to names and back, and lays out and hit-tests a piano keyboard. Names
 * and key shapes come from tables indexed by note % 12, with octaves counted from -2, so note 60
 * is "C 3". On the drawing side, GetKeyMetrics sets the proportions, GetKeyRectangles places them,
 * and FindKeyAtPoint tests points against those same rectangles, so drawing and hit-testing agree.
 */
#include "formats/wave/NoteNames.h"

#include <algorithm>
#include <cmath>

#include "base/TextConversion.h"

namespace {

// Natural notes are padded with a space so that every name is two characters wide; the third byte
// is the terminator.
constexpr char kNoteNames[12][3] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};

constexpr EKeyKind kKeyKinds[12] = {
    kKeyKind_WhiteBlackRight, kKeyKind_Black,           kKeyKind_WhiteBetween, kKeyKind_Black,
    kKeyKind_WhiteBlackLeft,  kKeyKind_WhiteBlackRight, kKeyKind_Black,        kKeyKind_WhiteBetween,
    kKeyKind_Black,           kKeyKind_WhiteBetween,    kKeyKind_Black,        kKeyKind_WhiteBlackLeft,
};

constexpr uint8_t kHighestMIDINote = 127;
// Octaves -2 to 8 cover the MIDI range: note 0 is C in octave -2 and note 127 is G in octave 8.
constexpr int kLowestOctave = -2;
constexpr int kHighestOctave = 8;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The rest of the text as an optional '-' and decimal digits; large values stick at 100000.
bool ParseSmallInteger(const std::u16string& text, size_t from, int& value)
{
    bool negative = false;
    if (from < text.size() && text[from] == u'-') {
        negative = true;
        ++from;
    }
    if (from >= text.size())
        return false;
    int result = 0;
    for (size_t i = from; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return false;
        // Capping at each digit keeps the next multiplication far from integer overflow, yet
        // leaves the value too large for any caller's range.
        result = std::min(result * 10 + (text[i] - u'0'), 100000);
    }
    value = negative ? -result : result;
    return true;
}

int PitchClassOfLetter(char16_t letter)
{
    switch (letter) {
    case u'A':
    case u'a':
        return 9;
    case u'B':
    case u'b':
    // H is the German name for B natural, so both letters give 11.
    case u'H':
    case u'h':
        return 11;
    case u'C':
    case u'c':
        return 0;
    case u'D':
    case u'd':
        return 2;
    case u'E':
    case u'e':
        return 4;
    case u'F':
    case u'f':
        return 5;
    case u'G':
    case u'g':
        return 7;
    default:
        return -1;
    }
}

} // namespace

std::string GetNoteName(uint8_t note) { return kNoteNames[note % 12]; }

std::u16string GetNoteNameUnicode(uint8_t note) { return NSTextPackage::ASCIIToUnicode(GetNoteName(note), u'?'); }

std::u16string GetNoteNameWithOctave(uint8_t note)
{
    const std::string text = GetNoteName(note) + std::to_string(note / 12 + kLowestOctave);
    return NSTextPackage::ASCIIToUnicode(text, u'?');
}

bool ParseNoteName(const std::u16string& text, uint8_t& note)
{
    // Text made only of digits is taken as the note number itself, so "60" gives 60. Empty text
    // also gets in here and is then refused by ParseSmallInteger.
    if (std::all_of(text.begin(), text.end(), IsDigit)) {
        int value = 0;
        if (!ParseSmallInteger(text, 0, value) || value > kHighestMIDINote)
            return false;
        note = static_cast<uint8_t>(value);
        return true;
    }
    size_t at = text.find_first_not_of(u' ');
    // Needing two characters guarantees that text[at] can be read after the letter is consumed.
    if (at == std::u16string::npos || text.size() - at < 2)
        return false;
    int pitch = PitchClassOfLetter(text[at++]);
    if (pitch < 0)
        return false;
    if (text[at] == u'#') {
        ++pitch;
        ++at;
    } else if (text[at] == u'b') {
        --pitch;
        ++at;
    }
    while (at < text.size() && text[at] == u' ')
        ++at;
    int octave = 0;
    if (!ParseSmallInteger(text, at, octave) || octave < kLowestOctave || octave > kHighestOctave)
        return false;
    // "C#3" gives 5 * 12 + 1 = 61. "Cb-2" gives -1, which the mask turns into 255 so that the
    // range check below refuses it; "B#8" gives 132 and fails there too.
    const int value = ((octave - kLowestOctave) * 12 + pitch) & 0xFF;
    if (value > kHighestMIDINote)
        return false;
    note = static_cast<uint8_t>(value);
    return true;
}

// Judges text while it is being typed: a prefix that could still become a name is incomplete
// rather than invalid. It is stricter than ParseNoteName, refusing plain numbers and leading
// spaces.
ENoteEntryState ValidateNoteNameEntry(const std::u16string& text)
{
    if (text.empty())
        return kNoteEntry_Empty;
    static const std::u16string kLetters = u"CcDdEeFfGgAaBbHh";
    size_t at = 0;
    if (kLetters.find(text[at++]) == std::u16string::npos)
        return kNoteEntry_Invalid;
    if (at == text.size())
        return kNoteEntry_Incomplete;
    if (text[at] == u'#' || text[at] == u'b' || text[at] == u' ')
        ++at;
    if (at == text.size())
        return kNoteEntry_Incomplete;
    if (text[at] == u'-')
        ++at;
    if (at == text.size())
        return kNoteEntry_Incomplete;
    // One digit must end the text. Octave limits are left to ParseNoteName, so "C 9" has the right
    // form but is still invalid.
    if (!IsDigit(text[at]) || at + 1 != text.size())
        return kNoteEntry_Invalid;
    uint8_t note = 0;
    return ParseNoteName(text, note) ? kNoteEntry_Valid : kNoteEntry_Invalid;
}

EKeyKind GetKeyKind(uint8_t note) { return kKeyKinds[note % 12]; }

bool IsBlackKey(uint8_t note) { return GetKeyKind(note) == kKeyKind_Black; }

// Every semitone has a column of equal width, and white keys widen below the black ones. With
// width 12 and height 100, half is 6, black keys are 60 long, and a key between two black ones has
// left shift -7 and lower width 18, measured from the unshifted column.
EKeyKind GetKeyMetrics(uint8_t note, float keyWidth, float keyHeight, TKeyMetrics& metrics)
{
    const EKeyKind kind = GetKeyKind(note);
    const float half = std::floor(keyWidth / 2);
    metrics.fBlackKeyLength = std::floor(keyHeight * 6 / 10);
    metrics.fLeftShift = 0;
    metrics.fUpperWidth = keyWidth;
    metrics.fLowerWidth = keyWidth;
    switch (kind) {
    case kKeyKind_WhiteBlackRight:
        metrics.fLowerWidth += keyWidth - half;
        break;
    case kKeyKind_WhiteBetween:
        metrics.fLeftShift = -(half + 1);
        metrics.fLowerWidth += keyWidth - half;
        break;
    case kKeyKind_WhiteBlackLeft:
        metrics.fLeftShift = -(half + 1);
        metrics.fUpperWidth += 1;
        break;
    case kKeyKind_Black:
        break;
    }
    return kind;
}

EKeyKind GetKeyRectangles(uint8_t note, const NSTrasko::CRectBase& area, float keyWidth, uint8_t highestNote,
                          NSTrasko::CRectBase& upper, NSTrasko::CRectBase& lower)
{
    TKeyMetrics metrics;
    const EKeyKind kind = GetKeyMetrics(note, keyWidth, area.GetHeight(), metrics);
    const float x = area.left + note * keyWidth;
    const float split = area.top + metrics.fBlackKeyLength;
    const bool leftOnly = kind == kKeyKind_WhiteBlackLeft;
    upper = {x, area.top, x + metrics.fUpperWidth - (leftOnly ? 1 : 0), split};
    // At width 12 with area.left 0, the lower part of note 60 ends at 737, exactly where that of
    // note 62 begins.
    lower = {x + metrics.fLeftShift, split, x + metrics.fLowerWidth - 1 + (leftOnly ? 1 : 0), area.bottom};
    // The top key has no black neighbour on its right, so its upper and lower parts are brought to
    // the same right edge.
    if (note == highestNote) {
        if (kind == kKeyKind_WhiteBlackRight)
            upper.right = lower.right;
        else if (kind == kKeyKind_WhiteBetween)
            lower.right = upper.right;
        upper.right += 1;
        lower.right += 1;
    }
    return kind;
}

uint8_t FindKeyAtPoint(const NSTrasko::CPointBase& point, const NSTrasko::CRectBase& area, float keyWidth,
                       uint8_t highestNote)
{
    // Notes count modulo 256, so a point left of the keyboard finds nothing.
    const float offset = keyWidth > 0 ? (point.x - area.left) / keyWidth : 0.0f;
    // Converting NaN or a float outside the integer's range is undefined, so both are dealt with
    // before the cast.
    const float column = std::isnan(offset) ? 0.0f : std::clamp(offset, -1.0e6f, 1.0e6f);
    const uint8_t estimate = static_cast<uint8_t>(static_cast<int32_t>(column) & 0xFF);
    // Lower parts reach into neighbouring columns, so the search starts one key to the left. At
    // width 12, x = 738 falls in column 61, but low down it belongs to note 62.
    const uint8_t first = estimate == 0 ? 0 : static_cast<uint8_t>(estimate - 1);
    for (uint8_t candidate = first; candidate != static_cast<uint8_t>(first + 3); ++candidate) {
        if (candidate > kHighestMIDINote || candidate > highestNote)
            break;
        NSTrasko::CRectBase upper;
        NSTrasko::CRectBase lower;
        GetKeyRectangles(candidate, area, keyWidth, highestNote, upper, lower);
        // GetKeyRectangles fills lower for black keys too, so it must be ignored for them.
        if (upper.Contains(point) || (!IsBlackKey(candidate) && lower.Contains(point)))
            return candidate;
    }
    // A point that meets no candidate also yields highestNote.
    return highestNote;
}
