#pragma once
// Musical-time calculators: durations split into note values, tempo and microseconds per quarter
// note, and tempo as text.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/midi/CTimeSignature.h"

// Splits a duration into note values of at most 16 sixteenth notes each, longest first, both
// lengths in the same unit. A remainder shorter than a sixteenth note is left out.
std::vector<CTimeSignature> SplitIntoNoteValues(int32_t duration, int32_t quarterLength);

// Microseconds per quarter note of a tempo in thousandths of BPM; 0 for a tempo of 0.
uint32_t TempoToMicroseconds(uint32_t tempo);

// The tempo in BPM with three decimals, in the user's number format.
std::u16string FormatTempoText(uint32_t tempo);
