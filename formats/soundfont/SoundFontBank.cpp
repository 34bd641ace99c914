/*
 * Checks a SoundFont bank's structure and holds small rules that reading and conversion share.
 * IsValid works on lists that still carry their terminal records: texts first, then headers
 * against bags and bags against generators and modulators at preset and instrument level, and last
 * the sample headers against the sample data. Its helpers return false at the first mismatch and
 * leave the bank unchanged. The other functions stand alone: they classify generator and sample
 * type numbers, turn a sample header into loop and key blocks, and raise or name the format error.
 */
#include "formats/soundfont/SoundFontBank.h"

#include "base/CShortName.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

namespace NSTrasko {

namespace {

// Equals 0x8000 | 1, the lowest ROM sample type. From here up IsValid skips the range test,
// because those samples do not lie in the bank's own data.
constexpr int32_t kFirstROMSampleType = 32769;

bool TextsFit(const TSoundFontBankContent& c)
{
    for (const std::u16string* text : {&c.fSoundEngine, &c.fBankName, &c.fROMName, &c.fCreationDate, &c.fEngineers,
                                       &c.fProduct, &c.fLegalNotice, &c.fSoftware})
        if (text->size() > kSoundFontMaxTextLength)
            return false;
    return c.fComments.size() <= kSoundFontMaxCommentLength;
}

// Each header's first bag follows the previous one's (strictly when every header needs a
// zone); the last one lies inside a non-empty bag list.
template <typename Header>
bool HeadersFit(const std::vector<Header>& headers, size_t bagCount, bool strictlyIncreasing)
{
    // Two headers are the least: a real one and the terminal. With four bags, starts 0, 2, 3 pass;
    // 0, 2, 2 pass only when a header may have no zone.
    if (headers.size() < 2 || headers.front().fBagIndex != 0 || bagCount == 0)
        return false;
    for (size_t i = 1; i < headers.size(); ++i) {
        const uint16_t previous = headers[i - 1].fBagIndex;
        if (strictlyIncreasing ? headers[i].fBagIndex <= previous : headers[i].fBagIndex < previous)
            return false;
    }
    return headers.back().fBagIndex <= bagCount;
}

bool BagsFit(const std::vector<TSoundFontBag>& bags, size_t generatorCount, size_t modulatorCount)
{
    for (size_t i = 1; i < bags.size(); ++i)
        if (bags[i].fGeneratorIndex < bags[i - 1].fGeneratorIndex ||
            bags[i].fModulatorIndex < bags[i - 1].fModulatorIndex)
            return false;
    // The indices never fall, so testing the last bag covers all of them.
    return bags.empty() ||
           (bags.back().fGeneratorIndex <= generatorCount && bags.back().fModulatorIndex <= modulatorCount);
}

} // namespace

TSoundFontBankDescription::TSoundFontBankDescription()
{
    fSoundEngine = u"EMU8000";
    fBankName = u"Empty bank";
    // One header per list, since the readers want one besides the terminal that the writer adds.
    fPresetHeaders.push_back({u"Empty preset", 0, 0, 0});
    fInstrumentHeaders.push_back({u"Empty instrument", 0});
}

bool CSoundFontBank::IsValid() const
{
    const TSoundFontBankContent& c = fContent;
    if (!TextsFit(c))
        return false;
    if (!HeadersFit(c.fPresetHeaders, c.fPresetBags.size(), true) ||
        !BagsFit(c.fPresetBags, c.fPresetGenerators.size(), c.fPresetModulators.size()))
        return false;
    if (!HeadersFit(c.fInstrumentHeaders, c.fInstrumentBags.size(), false) ||
        !BagsFit(c.fInstrumentBags, c.fInstrumentGenerators.size(), c.fInstrumentModulators.size()))
        return false;
    const uint32_t points = static_cast<uint32_t>(fSampleData.size());
    for (const TSoundFontSampleHeader& header : c.fSampleHeaders)
        if (static_cast<int32_t>(header.fSampleType) < kFirstROMSampleType &&
            (header.fStart > points || header.fEnd > points))
            return false;
    return true;
}

bool IsValidSoundFontGenerator(int32_t op)
{
    // The gaps are 14, 18 to 20, 42, 49, 55 and 59; negative numbers fail too.
    return (op >= 0 && op <= 13) || (op >= 15 && op <= 17) || (op >= 21 && op <= 41) || (op >= 43 && op <= 48) ||
           (op >= 50 && op <= 54) || (op >= 56 && op <= 58) || op == 60;
}

bool IsValidSoundFontSampleType(int32_t type)
{
    switch (type) {
    case kSoundFontSample_Mono:
    case kSoundFontSample_Right:
    case kSoundFontSample_Left:
    case kSoundFontSample_Linked:
    case kSoundFontSample_ROM | kSoundFontSample_Mono:
    case kSoundFontSample_ROM | kSoundFontSample_Right:
    case kSoundFontSample_ROM | kSoundFontSample_Left:
    case kSoundFontSample_ROM | kSoundFontSample_Linked:
        return true;
    default:
        return false;
    }
}

void GetSampleLoopAndKey(const TSoundFontSampleHeader& header, TWaveLoopBlock& loop, TWaveKeyBlock& key)
{
    // The loop end is exclusive, so it may equal the sample end. These tests also keep the
    // subtractions below from wrapping: start 1000 with a loop from 2000 to 4000 gives 1000 to
    // 3000.
    const bool inside = header.fStart <= header.fLoopStart && header.fLoopStart <= header.fEnd &&
                        header.fStart <= header.fLoopEnd && header.fLoopEnd <= header.fEnd &&
                        header.fLoopStart != header.fLoopEnd;
    if (inside) {
        loop.fLoopKind = TWaveLoopBlock::kLoopKind_Points;
        loop.fLoopMode = TWaveLoopBlock::kLoopMode_Forward;
        loop.fLoopStart = static_cast<int32_t>(header.fLoopStart - header.fStart);
        loop.fLoopEnd = static_cast<int32_t>(header.fLoopEnd - header.fStart);
    } else {
        loop.fLoopKind = TWaveLoopBlock::kLoopKind_None;
        loop.fLoopMode = TWaveLoopBlock::kLoopMode_Forward;
        loop.fLoopStart = 0;
        loop.fLoopEnd = 0;
    }
    key.fHasRootKey = 1;
    key.fRootKey = header.fOriginalPitch;
    key.fDetune = header.fPitchCorrection;
    key.fHasKeyRange = 0;
    key.fLowKey = 0;
    key.fHighKey = 127;
}

void ThrowSoundFontFormatViolation()
{
    NSCorvel::ThrowWithObjectType(NSCorvel::XFormatViolation(""), "sound_font_file_format");
}

NSCorvel::CShortName ObjectTypeSoundFontFileFormat() { return NSCorvel::CShortName("sound_font_file_format"); }

} // namespace NSTrasko
