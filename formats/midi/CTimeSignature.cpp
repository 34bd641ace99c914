/*
 * Works out note and bar lengths from a signature, reduces signatures and maps the denominators 2
 * to 16 to their powers of two.
 */
#include "formats/midi/CTimeSignature.h"

// A quarter of 15360 with denominator 8 gives 15360 * 4 / 8 = 7680. The product is formed in 64
// bits so that it cannot overflow, and a fraction is dropped.
int32_t CTimeSignature::GetBeatLength(int32_t quarterLength) const
{
    const uint32_t denominator = GetDenominator();
    return static_cast<int32_t>(int64_t(quarterLength) * 4 / int64_t(denominator));
}

CTimeSignature CTimeSignature::Reduce(const CTimeSignature& other)
{
    CTimeSignature reduced = other;
    while (reduced.fNumerator % 2 == 0 && reduced.GetDenominator() >= 3) {
        reduced.fNumerator /= 2;
        --reduced.fDenominatorPower;
    }
    return reduced;
}

bool CTimeSignature::IsValidDenominator(uint32_t denominator)
{
    return denominator == 2 || denominator == 4 || denominator == 8 || denominator == 16;
}

uint8_t CTimeSignature::DenominatorToPower(uint32_t denominator)
{
    switch (denominator) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 16:
        return 4;
    default:
        return 0;
    }
}
