#pragma once
// A time signature, which doubles as a note value: n/d is n notes of 1/d of a whole note. The
// denominator is kept as its power of two.
#include <cstdint>

class CTimeSignature
{
public:
    CTimeSignature() = default;
    CTimeSignature(uint8_t numerator, uint32_t denominator)
        : fNumerator(numerator), fDenominatorPower(DenominatorToPower(denominator))
    {}

    uint8_t GetNumerator() const { return fNumerator; }
    void SetNumerator(uint8_t numerator) { fNumerator = numerator; }
    uint8_t GetDenominatorPower() const { return fDenominatorPower; }
    void SetDenominatorPower(uint8_t power) { fDenominatorPower = power; }
    uint32_t GetDenominator() const { return PowerToDenominator(fDenominatorPower); }
    void SetDenominator(uint32_t denominator) { fDenominatorPower = DenominatorToPower(denominator); }

    // The length of one 1/d note and of a whole bar, given the length of a quarter note.
    int32_t GetBeatLength(int32_t quarterLength) const;
    int32_t GetBarLength(int32_t quarterLength) const { return GetBeatLength(quarterLength) * fNumerator; }

    // Halves both parts while the numerator is even and the denominator at least 3: 6/8 -> 3/4.
    static CTimeSignature Reduce(const CTimeSignature& other);

    static bool IsValidNumerator(uint32_t numerator) { return numerator >= 1 && numerator <= 16; }
    static bool IsValidDenominator(uint32_t denominator);
    static bool IsValidDenominatorPower(uint32_t power) { return power >= 1 && power <= 4; }
    // 2, 4, 8 and 16 give 1..4; anything else 0.
    static uint8_t DenominatorToPower(uint32_t denominator);
    static uint32_t PowerToDenominator(uint32_t power) { return 1u << (power % 32); }

    bool operator==(const CTimeSignature&) const = default;

private:
    uint8_t fNumerator{4};
    uint8_t fDenominatorPower{2};
};

static_assert(sizeof(CTimeSignature) == 2);
