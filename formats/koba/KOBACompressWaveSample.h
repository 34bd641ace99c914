#pragma once
// Compresses a whole wave sample into a KOBA stream, in blocks of 0x100000 frames.
class CABCWaveSample;

namespace NSTrasko {
class CMedia;
class IProgressReporter;
} // namespace NSTrasko

// Writes the stream at the media's position, ending with one extra zero word. With an
// operation, progress runs from 0 to 1000 and a stop between blocks throws XAbort
// "stopped by lop" (the media then holds a partial stream).
void KOBACompressWaveSample(const CABCWaveSample& sample, NSTrasko::CMedia& media,
                            NSTrasko::IProgressReporter* operation = nullptr);
