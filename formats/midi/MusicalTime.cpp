#include "formats/midi/MusicalTime.h"

#include <algorithm>

#include "base/TextFormatting.h"

std::vector<CTimeSignature> SplitIntoNoteValues(int32_t duration, int32_t quarterLength)
{
    std::vector<CTimeSignature> values;
    CTimeSignature value(1, 16);
    int32_t remaining = duration;
    while (remaining >= 1) {
        const int32_t unit = value.GetBeatLength(quarterLength);
        // Sixteenths are the shortest value: a shorter remainder (or a quarter too short to
        // hold four sixteenths) ends the split instead of looping for ever.
        if (unit < 1 || unit > remaining)
            break;
        const int32_t count = std::min(remaining / unit, 16);
        value.SetNumerator(static_cast<uint8_t>(count));
        values.push_back(CTimeSignature::Reduce(value));
        remaining -= value.GetBarLength(quarterLength);
    }
    return values;
}

uint32_t TempoToMicroseconds(uint32_t tempo)
{
    if (tempo == 0)
        return 0;
    const double beatsPerSecond = double(float(tempo)) / 60000.0;
    const double microseconds = 1000000.0 / beatsPerSecond;
    return microseconds >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(microseconds);
}

std::u16string FormatTempoText(uint32_t tempo)
{
    return NSTextPackage::FormatFloat(tempo / 1000.0, 3, NSTextPackage::kNumberPunctuation_Locale);
}
