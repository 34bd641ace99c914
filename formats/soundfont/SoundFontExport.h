#pragma once
// The sliced loop as a SoundFont 2 bank: each export item becomes a sample (a left and a right
// one for stereo material), one instrument holds a zone per sample on key 36 + n, and one
// preset plays it. Samples are always 16-bit.
#include <cstdint>
#include <string>

#include "formats/soundfont/CSoundFontFileWriter.h"

class CABCWaveSample;
class CExporter;

namespace NSTrasko {
class CMedia;
class IProgressReporter;
} // namespace NSTrasko

namespace NSTavorin {

// Throws XExportFileRefused (kTooLargeForBank) when the items' points would take the bank past its
// 32-bit sizes; nothing is rendered.
void CheckSoundFontSize(CExporter& exporter);

// The whole bank at the media's position, checked first (CheckSoundFontSize). The bank name is
// 8-bit text in the ANSI code page.
void WriteLoopAsSoundFont(CExporter& exporter, NSTrasko::CMedia& media, std::string bankName,
                          NSTrasko::IProgressReporter& operation);

// One channel (1 or 2) of a rendered item as 16-bit points and 46 zero points after them, and
// its parameters appended to the list.
void WriteSoundFontSample(const CABCWaveSample& item, NSTrasko::CMedia& sampleData, const std::string& bankName,
                          NSTrasko::CSoundFontSampleParamList& samples, uint32_t index,
                          NSTrasko::IProgressReporter& operation, int32_t channel);

} // namespace NSTavorin
