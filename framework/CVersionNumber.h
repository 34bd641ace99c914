#pragma once

#include <cstdint>
#include <string>

namespace NSTrasko {

class CMedia;

enum EVersionStage : uint32_t {
    kVersionStage_Development = 1,
    kVersionStage_Alpha = 2,
    kVersionStage_Beta = 3,
    kVersionStage_Release = 4,
};

constexpr uint8_t kCompactVersionMarker = 188;

// Six-field version number with a 5- or 29-byte compact stored form. The
// build never takes part in comparison.
class CVersionNumber
{
public:
    enum ECompare : int { kCompare_Newer = 0, kCompare_Same = 1, kCompare_Older = 2 };
    static constexpr int kMaxCompactSize = 29;

    constexpr CVersionNumber() : CVersionNumber(0, 0) {}
    constexpr CVersionNumber(uint32_t major, uint32_t minor, uint32_t revision = 0,
                             uint32_t stage = kVersionStage_Release, uint32_t stageNumber = 0, uint32_t build = 0)
        : fMajor(major), fMinor(minor), fRevision(revision), fStage(stage), fStageNumber(stageNumber), fBuild(build)
    {}
    // Reads the compact form at the media's position.
    explicit CVersionNumber(CMedia& media);

    uint32_t GetMajor() const { return fMajor; }
    uint32_t GetMinor() const { return fMinor; }
    uint32_t GetRevision() const { return fRevision; }
    uint32_t GetStage() const { return fStage; }
    uint32_t GetStageNumber() const { return fStageNumber; }
    uint32_t GetBuild() const { return fBuild; }

    int Compare(const CVersionNumber& other) const;
    bool IsAtLeast(const CVersionNumber& other) const { return Compare(other) != kCompare_Older; }
    bool operator==(const CVersionNumber& other) const { return Compare(other) == kCompare_Same; }
    bool IsWithin(const CVersionNumber& minimum, const CVersionNumber& maximum) const;
    bool HasSameMajor(const CVersionNumber& other) const { return fMajor == other.fMajor; }
    bool IsNull() const;
    bool NeedsLongForm() const;

    // Writes 5 or 29 bytes; returns the count.
    int Encode(uint8_t* destination) const;
    // False when the first byte is not the marker; throws XFormatViolation
    // for a long form whose stage is not 1 to 4.
    bool Decode(const uint8_t* source);
    void WriteTo(CMedia& media) const;
    void ToMajorMinorBytes(uint8_t* destination) const;
    static CVersionNumber FromMajorMinorBytes(const uint8_t* source);

    // "1.5.2b3 (build 77)"; "n/a" for the null version.
    std::string ToText() const;
    static CVersionNumber FromText(const std::string& text);

private:
    uint32_t fMajor;
    uint32_t fMinor;
    uint32_t fRevision;
    uint32_t fStage;
    uint32_t fStageNumber;
    uint32_t fBuild;
};

// Written in front of every UTF-8 text on media.
inline constexpr CVersionNumber kTextEncodingVersion(1, 0);
// Versions the stored formats compare with.
inline constexpr CVersionNumber kVersionNumber1_0(1, 0);
inline constexpr CVersionNumber kVersionNumber2_0(2, 0);
inline constexpr CVersionNumber kVersionNumber3_0(3, 0);

} // namespace NSTrasko
