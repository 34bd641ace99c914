#pragma once
// The Process menu's edits of the loop's audio. Each builds a complete new wave sample (and, where
// frames move, a new slice sequence) in blocks of 1048576 frames inside a lengthy operation the
// user can stop, then commits it as one undo step. A stop until the document takes the new sample,
// in the commit too, leaves the document as it was; from there on the stop is disabled.
#include <cstdint>

class CABCWaveSample;

namespace NSTrasko {
class IProgressReporter;
}

namespace NSTavorin {

class CTavorinDocument;

namespace NSDocumentUndoableAK {

// The three buttons of the convert-to-mono dialog.
enum EMonoChoice : uint32_t { kMonoLeft = 754, kMonoRight = 755, kMonoMix = 756 };

// Asks whole file or each slice (suspending audio throughout); says so when nothing needs it.
void Normalize(CTavorinDocument& document);
// The sample must be stereo and the choice one of the three.
void ConvertToMono(CTavorinDocument& document, uint32_t choice);
// Depth 24 gives a 24-bit sample, anything else 16 bits. The rate must be one a loop may have
// (1000 Hz to 1 MHz). A new rate is scaled to full scale (at most x10 gain).
void ConvertSampleFormat(CTavorinDocument& document, uint32_t sampleRate, uint32_t bitDepth);
// Keeps the frames between the locators; nothing happens unless left < right <= frame count.
void CropLoop(CTavorinDocument& document);
void RemoveDC(CTavorinDocument& document);

// ---- Workers. The stop of the operation raises XAbort "user pressed stop" at a block boundary.
// Normalizes the frames of the source into the destination, reporting progress from .. to;
// true when the range was below full scale (and so changed).
bool NormalizeRange(const CABCWaveSample& source, CABCWaveSample& destination, int32_t start, int32_t count,
                    NSTrasko::IProgressReporter& operation, uint32_t from, uint32_t to);
void RemoveDCRange(const CABCWaveSample& source, CABCWaveSample& destination, int32_t start, int32_t count,
                   NSTrasko::IProgressReporter& operation);
// Both passes of a rate conversion of the source into the result, which has the new rate and
// length: the peak of the converted audio, then the audio scaled by 1/peak (at most x10).
void ConvertSampleRate(const CABCWaveSample& source, CABCWaveSample& result, NSTrasko::IProgressReporter& operation);
// The largest absolute value; 0 for an empty run.
float FindPeak(const float* run, int32_t count);
// Scales a run whose peak is below 16383/16384 to just under full scale; others stay.
void ApplyNormalizeGain(float* run, int32_t count, float peak);
// The frame at the new rate: the ceiling of frame x new / old.
int64_t ScaleFrame(int64_t frame, uint32_t oldRate, uint32_t newRate);

} // namespace NSDocumentUndoableAK
} // namespace NSTavorin
