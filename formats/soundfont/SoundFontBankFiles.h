#pragma once
// SoundFont 2 files: chunk ids, record sizes, and the writer of a description. The two readers
// are the constructors of the bank forms (SoundFontBank.h).
#include <cstdint>
#include <string>
#include <vector>

#include "formats/soundfont/SoundFontBank.h"
#include "framework/CMedia.h"

namespace NSTrasko {

constexpr uint32_t kSoundFontFormType = MakeFourCharCode("sfbk");
constexpr uint32_t kSoundFontInfoListType = MakeFourCharCode("INFO");
constexpr uint32_t kSoundFontSampleDataListType = MakeFourCharCode("sdta");
constexpr uint32_t kSoundFontHydraListType = MakeFourCharCode("pdta");
constexpr uint32_t kSoundFontSampleChunkID = MakeFourCharCode("smpl");

constexpr int64_t kSoundFontPresetHeaderSize = 38;
constexpr int64_t kSoundFontBagSize = 4;
constexpr int64_t kSoundFontModulatorSize = 10;
constexpr int64_t kSoundFontGeneratorSize = 4;
constexpr int64_t kSoundFontInstrumentHeaderSize = 22;
constexpr int64_t kSoundFontSampleHeaderSize = 46;
constexpr size_t kSoundFontNameSize = 20;
constexpr int64_t kSoundFontMaxInfoTextBytes = 256;
constexpr int64_t kSoundFontMaxCommentBytes = 65536;

// A complete 'sfbk' form at the media's position: the description's texts and lists, each list
// closed by its terminal record, and the sample points as they are. Names are written with at
// most their first 20 bytes in the ANSI code page ('?' for what it lacks), without a terminating
// zero when they fill the field.
void WriteSoundFontBank(CMedia& media, const TSoundFontBankDescription& description,
                        const std::vector<int16_t>& points);

// count 16-bit little-endian points.
std::vector<int16_t> DecodeSoundFontPoints(const uint8_t* bytes, size_t count);

// A 20-byte name field: the bytes up to the first zero or all 20, in the ANSI code page.
std::u16string SoundFontNameToUnicode(const uint8_t* field);

} // namespace NSTrasko
