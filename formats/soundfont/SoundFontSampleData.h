#pragma once
// The sample data of a SoundFont file, reached in the file itself: the 'smpl' content as a
// window onto the file's media, its points, and framework wave samples built from sample
// headers. Every header is checked against the data before anything is allocated.
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/soundfont/SoundFontBank.h"
#include "formats/wave/CWaveSample.h"

namespace NSTrasko {

class CMedia;

// A read-only window onto the 'smpl' content (an empty medium when the file has none), valid
// while the file's media lives. Leaves the file's media positioned at the content.
std::unique_ptr<CMedia> OpenSoundFontSampleData(CMedia& media);
// Every point of the file.
std::vector<int16_t> ReadSoundFontSampleData(CMedia& media);
// The points of one header; a header outside the data, or ending before it starts, is refused.
void ReadSoundFontSamplePoints(std::vector<int16_t>& points, CMedia& sampleData, const TSoundFontSampleHeader& header);
std::unique_ptr<CWaveSample> ExtractSoundFontSample(CMedia& media, const TSoundFontSampleHeader& header,
                                                    uint32_t formatCode);
// The two headers must agree in rate, loop, key and length.
std::unique_ptr<CWaveSample> ExtractSoundFontStereoSample(CMedia& media, const TSoundFontSampleHeader& left,
                                                          const TSoundFontSampleHeader& right, uint32_t formatCode);

} // namespace NSTrasko
