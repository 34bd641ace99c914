#pragma once
// MIDI notes for people: names with octaves (60 is "C 3"), typed note names and the state of one
// being typed, and the geometry of a piano keyboard with one key width per note.
#include <cstdint>
#include <string>

#include "framework/CPointBase.h"
#include "framework/CRectBase.h"

enum EKeyKind : uint32_t {
    kKeyKind_WhiteBlackRight = 19, // C, F: a black key to the right only
    kKeyKind_Black = 20,
    kKeyKind_WhiteBetween = 21,   // D, G, A: between two black keys
    kKeyKind_WhiteBlackLeft = 22, // E, B: a black key to the left only
};

enum ENoteEntryState : uint32_t {
    kNoteEntry_Valid = 4531,
    kNoteEntry_Empty = 4532,
    kNoteEntry_Incomplete = 4533,
    kNoteEntry_Invalid = 4534,
};

// Two characters: "C ", "C#", ..., "B ".
std::string GetNoteName(uint8_t note);
std::u16string GetNoteNameUnicode(uint8_t note);
// The name followed by the octave, note / 12 - 2: 60 gives "C 3", 0 gives "C -2".
std::u16string GetNoteNameWithOctave(uint8_t note);

// A number up to 127, or a letter (A..G, H for B), an optional '#' or 'b', and an octave in
// -2..8, blanks allowed before the letter and the octave.
bool ParseNoteName(const std::u16string& text, uint8_t& note);
ENoteEntryState ValidateNoteNameEntry(const std::u16string& text);

EKeyKind GetKeyKind(uint8_t note);
bool IsBlackKey(uint8_t note);

struct TKeyMetrics
{
    float fBlackKeyLength{0.0f};
    float fLeftShift{0.0f}; // of the lower part, which reaches under the black neighbours
    float fUpperWidth{0.0f};
    float fLowerWidth{0.0f};
};

EKeyKind GetKeyMetrics(uint8_t note, float keyWidth, float keyHeight, TKeyMetrics& metrics);
EKeyKind GetKeyRectangles(uint8_t note, const NSTrasko::CRectBase& area, float keyWidth, uint8_t highestNote,
                          NSTrasko::CRectBase& upper, NSTrasko::CRectBase& lower);
// The highest note when no key lies under the point.
uint8_t FindKeyAtPoint(const NSTrasko::CPointBase& point, const NSTrasko::CRectBase& area, float keyWidth,
                       uint8_t highestNote);
