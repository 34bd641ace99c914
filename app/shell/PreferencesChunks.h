#pragma once
// The chunks of the preferences file: a CAT 'PREF' of big-endian chunks HEAD, GNRL and AUDI.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/CABCFormat.h"
#include "framework/CMedia.h"
#include "framework/CVersionNumber.h"

namespace NSTavorin {

class CPreferences;

constexpr uint32_t kPreferencesCatType = NSTrasko::MakeFourCharCode("PREF");
constexpr uint32_t kPreferencesHeadChunkID = NSTrasko::MakeFourCharCode("HEAD");
constexpr uint32_t kPreferencesGeneralChunkID = NSTrasko::MakeFourCharCode("GNRL");
constexpr uint32_t kPreferencesAudioChunkID = NSTrasko::MakeFourCharCode("AUDI");
constexpr uint32_t kPreferencesColorTableChunkID = NSTrasko::MakeFourCharCode("PCOL");
constexpr uint32_t kPreferencesRecentDocumentsChunkID = NSTrasko::MakeFourCharCode("RECD");
constexpr uint32_t kPreferencesMagic = 0x760B1EED;
inline constexpr NSTrasko::CVersionNumber kPreferencesFormatVersion(2, 0, 0);

// Stored codes of the ruler units and of the Convert to Mono selection.
enum ESavedRulerUnitsCode : uint8_t { kSavedRulerUnits1 = 23, kSavedRulerUnits0 = 24 };
enum ESavedConvertToMonoSelection : uint8_t { kSavedMonoMix0 = 12, kSavedMonoMix1 = 13, kSavedMonoMix2 = 14 };

// HEAD: the magic and the format version.
class CPreferencesHeadChunk : public NSTrasko::CABCFormat
{
public:
    CPreferencesHeadChunk() = default;
    // Reads the magic, then the version, and only then checks the magic.
    explicit CPreferencesHeadChunk(NSTrasko::CMedia& media);
    // Always the magic and the version 2.0.0.
    void Write(NSTrasko::CMedia& media) const override;
    const NSTrasko::CVersionNumber& GetVersion() const { return fVersion; }

private:
    NSTrasko::CVersionNumber fVersion;
};

// GNRL: the settings of the preferences record.
class CPreferencesGeneralChunk : public NSTrasko::CABCFormat
{
public:
    explicit CPreferencesGeneralChunk(const CPreferences& preferences);
    // Reads the chunk's bytes; a bad stored code or extension is a format violation.
    explicit CPreferencesGeneralChunk(NSTrasko::CMedia& media);
    void Write(NSTrasko::CMedia& media) const override;
    // Ruler units, extension length, sample rates, bit depths and mix type in range.
    bool ValidateData() const;
    // Through the setters, in the file's order of application.
    void ApplyTo(CPreferences& preferences) const;

private:
    uint32_t fRulerUnits{0};
    bool fViewStereoAsSum{false};
    bool fScrollDuringPlayback{false};
    bool fStoredFlag{false};
    bool fDefaultBarsToOne{false};
    bool fMoveLeftLocatorToFirstSlice{false};
    bool fCropToLoopOnTransmit{false};
    uint32_t fHintCountdowns[4]{};
    std::u16string fLastExportExtension;
    uint32_t fExportSampleRate{0};
    uint32_t fExportBitDepth{0};
    bool fExportMIDIFileWithSameName{false};
    uint32_t fMonoMixType{0};
    uint32_t fConvertSampleRate{0};
    uint32_t fConvertBitDepth{0};
};

// PCOL: a colour table (a u16 count, then red, green and blue bytes per colour). The program
// neither writes nor reads the chunk; the class keeps its form.
class CPreferencesColorTableChunk : public NSTrasko::CABCFormat
{
public:
    struct TColor
    {
        uint8_t red{0}, green{0}, blue{0}, alpha{0};
        bool operator==(const TColor&) const = default;
    };

    // Every colour zero.
    explicit CPreferencesColorTableChunk(uint16_t count) : fColors(count) {}
    // Each colour read gets alpha 255; a count beyond the chunk's bytes is a format violation.
    explicit CPreferencesColorTableChunk(NSTrasko::CMedia& media);
    void Write(NSTrasko::CMedia& media) const override;

    uint16_t GetCount() const { return uint16_t(fColors.size()); }
    const TColor& GetColor(uint16_t index) const { return fColors.at(index); }
    void SetColor(uint16_t index, const TColor& color) { fColors.at(index) = color; }

private:
    std::vector<TColor> fColors;
};

} // namespace NSTavorin
