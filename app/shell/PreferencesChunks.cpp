/*
 * Converts the preferences to and from the chunks of their file. For saving, a general chunk is
 * filled from CPreferences and written; for loading, it is built from the media, checked with
 * ValidateData and copied back with ApplyTo. Its fields carry no tags, so reader and writer must
 * name them in the same order and widths, or everything after the first difference is misread. Bad
 * codes and lengths that run past the chunk throw while reading; ranges are left to ValidateData.
 */
#include "app/shell/PreferencesChunks.h"

#include "app/shell/CPreferences.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "framework/CRawByteReader.h"

namespace NSTavorin {

namespace {

// Counted in UTF-16 units of the decoded text, not in the bytes of the file.
constexpr size_t kMaxExtensionLength = 10;
constexpr uint32_t kMinSampleRate = 11025;
constexpr uint32_t kMaxSampleRate = 96000;

// Bytes written where the reader skips: the values the format has always carried there.
constexpr uint8_t kFillerBeforeRuler = 31;
constexpr uint8_t kFillerAfterRuler[3] = {0, 0, 0};
constexpr uint8_t kFillerBeforeOptions = 100;
constexpr uint8_t kFillerBeforeLocator = 1;
constexpr uint8_t kFillerAfterCrop = 0;
constexpr uint8_t kFillerBeforeCountdowns[3] = {1, 1, 1};

const uint8_t kUTF8Mark[3] = {0xEF, 0xBB, 0xBF};

// Being noreturn, it can end a switch's default case without a break or a value.
[[noreturn]] void ThrowFormatViolation(const char* message) { throw NSCorvel::XFormatViolation(message); }

// Any byte other than 0 counts as true; the writer puts out 0 or 1.
bool ReadBool(NSTrasko::CMedia& media) { return media.ReadUInt8() != 0; }

// Both limits are allowed, and so is any rate between them, not just the usual ones.
bool IsSampleRateInRange(uint32_t rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }
bool IsBitDepthKnown(uint32_t depth) { return depth == 16 || depth == 24; }

} // namespace

CPreferencesHeadChunk::CPreferencesHeadChunk(NSTrasko::CMedia& media)
{
    const uint32_t magic = media.ReadUInt32BE();
    // Read before the magic is judged, and kept without being checked here.
    fVersion = NSTrasko::CVersionNumber(media);
    if (magic != kPreferencesMagic)
        ThrowFormatViolation("bad prefs file magic");
}

void CPreferencesHeadChunk::Write(NSTrasko::CMedia& media) const
{
    media.WriteUInt32BE(kPreferencesMagic);
    // Writes the current format's version, not fVersion, so a head that was read from an older
    // file is not written back with its old number.
    kPreferencesFormatVersion.WriteTo(media);
}

// Takes a snapshot; later changes to the preferences do not reach the chunk. Countdowns are signed
// there and unsigned here, and ApplyTo casts them back.
CPreferencesGeneralChunk::CPreferencesGeneralChunk(const CPreferences& p)
    : fRulerUnits(p.GetRulerUnits()), fViewStereoAsSum(p.GetViewStereoAsSum()),
      fScrollDuringPlayback(p.GetScrollDuringPlayback()), fStoredFlag(p.GetStoredFlag()),
      fDefaultBarsToOne(p.GetDefaultBarsToOne()), fMoveLeftLocatorToFirstSlice(p.GetMoveLeftLocatorToFirstSlice()),
      fCropToLoopOnTransmit(p.GetCropToLoopOnTransmit()), fHintCountdowns{uint32_t(p.GetHintCountdown1()),
                                                                          uint32_t(p.GetHintCountdown2()),
                                                                          uint32_t(p.GetHintCountdown3()),
                                                                          uint32_t(p.GetHintCountdown4())},
      fLastExportExtension(p.GetLastExportExtension()), fExportSampleRate(p.GetExportSampleRate()),
      fExportBitDepth(p.GetExportBitDepth()), fExportMIDIFileWithSameName(p.GetExportMIDIFileWithSameName()),
      fMonoMixType(p.GetMonoMixType()), fConvertSampleRate(p.GetConvertSampleRate()),
      fConvertBitDepth(p.GetConvertBitDepth())
{}

CPreferencesGeneralChunk::CPreferencesGeneralChunk(NSTrasko::CMedia& media)
{
    // Each Skip passes over filler bytes of Write: this one kFillerBeforeRuler.
    media.Skip(1);
    switch (media.ReadUInt8()) {
    case kSavedRulerUnits1:
        fRulerUnits = 1;
        break;
    case kSavedRulerUnits0:
        fRulerUnits = 0;
        break;
    default:
        ThrowFormatViolation("bad prefs file ESavedUnitsOnHorizontalRuler");
    }
    // Three bytes of kFillerAfterRuler and one of kFillerBeforeOptions.
    media.Skip(3 + 1);
    fViewStereoAsSum = ReadBool(media);
    fScrollDuringPlayback = ReadBool(media);
    fStoredFlag = ReadBool(media);
    fDefaultBarsToOne = ReadBool(media);
    media.Skip(1);
    fMoveLeftLocatorToFirstSlice = ReadBool(media);
    fCropToLoopOnTransmit = ReadBool(media);
    // One byte of kFillerAfterCrop and three of kFillerBeforeCountdowns.
    media.Skip(1 + 3);
    for (uint32_t& countdown : fHintCountdowns)
        countdown = media.ReadUInt32BE();
    // The length comes from the file: it must fit in what is left of the chunk.
    const uint32_t length = media.ReadUInt32BE();
    // Compared in 64 bits, so even the largest 32-bit length stays positive. With 7 bytes left, a
    // length of 7 passes and 8 throws.
    if (int64_t(length) > media.GetSize() - media.GetPosition())
        ThrowFormatViolation("prefs file extension runs past its chunk");
    NSTrasko::CRawByteReader reader(media);
    int64_t position = media.GetPosition();
    fLastExportExtension = NSTextPackage::ReadUTF8Text(reader, &position, length, u'_');
    // The text was read through a position of its own, so the media has to be moved to its end
    // before the next field.
    media.SetPosition(position);
    fExportSampleRate = media.ReadUInt32BE();
    fExportBitDepth = media.ReadUInt32BE();
    fExportMIDIFileWithSameName = ReadBool(media);
    // The saved codes differ from the values in memory, so an unknown one has no value to pass on
    // to ValidateData and throws at once.
    switch (media.ReadUInt8()) {
    case kSavedMonoMix0:
        fMonoMixType = 0;
        break;
    case kSavedMonoMix1:
        fMonoMixType = 1;
        break;
    case kSavedMonoMix2:
        fMonoMixType = 2;
        break;
    default:
        ThrowFormatViolation("bad prefs file ESavedConvertToMonoSelection");
    }
    fConvertSampleRate = media.ReadUInt32BE();
    fConvertBitDepth = media.ReadUInt32BE();
}

// With a four-letter ASCII extension the chunk takes 62 bytes: 17 of flags and filler, 16 of
// countdowns, 4 of length, 7 of text and 18 for the rest.
void CPreferencesGeneralChunk::Write(NSTrasko::CMedia& media) const
{
    media.WriteUInt8(kFillerBeforeRuler);
    // Any value but 1 is saved as units 0.
    media.WriteUInt8(fRulerUnits == 1 ? kSavedRulerUnits1 : kSavedRulerUnits0);
    media.Write(3, kFillerAfterRuler);
    media.WriteUInt8(kFillerBeforeOptions);
    media.WriteUInt8(fViewStereoAsSum);
    media.WriteUInt8(fScrollDuringPlayback);
    media.WriteUInt8(fStoredFlag);
    media.WriteUInt8(fDefaultBarsToOne);
    media.WriteUInt8(kFillerBeforeLocator);
    media.WriteUInt8(fMoveLeftLocatorToFirstSlice);
    media.WriteUInt8(fCropToLoopOnTransmit);
    media.WriteUInt8(kFillerAfterCrop);
    media.Write(3, kFillerBeforeCountdowns);
    for (uint32_t countdown : fHintCountdowns)
        media.WriteUInt32BE(countdown);
    const std::string extension = NSTextPackage::UnicodeToUTF8(fLastExportExtension, false);
    // The length covers the mark as well as the text, so four ASCII characters give 3 + 4 = 7.
    media.WriteUInt32BE(uint32_t(sizeof kUTF8Mark + extension.size()));
    media.Write(sizeof kUTF8Mark, kUTF8Mark);
    media.Write(int64_t(extension.size()), extension.data());
    media.WriteUInt32BE(fExportSampleRate);
    media.WriteUInt32BE(fExportBitDepth);
    media.WriteUInt8(fExportMIDIFileWithSameName);
    // Works only while the three saved codes follow one another in order. A type above 2 is saved
    // as 2, which keeps the byte readable.
    media.WriteUInt8(uint8_t(kSavedMonoMix0 + std::min<uint32_t>(fMonoMixType, 2)));
    media.WriteUInt32BE(fConvertSampleRate);
    media.WriteUInt32BE(fConvertBitDepth);
}

// An empty extension passes. The countdowns are not looked at, as every 32-bit value is accepted
// for them.
bool CPreferencesGeneralChunk::ValidateData() const
{
    return fRulerUnits <= 1 && fLastExportExtension.size() <= kMaxExtensionLength &&
           IsSampleRateInRange(fExportSampleRate) && IsBitDepthKnown(fExportBitDepth) && fMonoMixType <= 2 &&
           IsSampleRateInRange(fConvertSampleRate) && IsBitDepthKnown(fConvertBitDepth);
}

// Checks nothing, so ValidateData has to come first. The setters of the ruler, the stereo view and
// the editing options notify at once when a value differs, so a listener told early still reads
// old values for the settings further down.
void CPreferencesGeneralChunk::ApplyTo(CPreferences& p) const
{
    p.SetRulerUnits(fRulerUnits);
    p.SetViewStereoAsSum(fViewStereoAsSum);
    p.SetScrollDuringPlayback(fScrollDuringPlayback);
    p.SetStoredFlag(fStoredFlag);
    p.SetDefaultBarsToOne(fDefaultBarsToOne);
    p.SetMoveLeftLocatorToFirstSlice(fMoveLeftLocatorToFirstSlice);
    p.SetCropToLoopOnTransmit(fCropToLoopOnTransmit);
    p.SetLastExportExtension(fLastExportExtension);
    p.SetExportSampleRate(fExportSampleRate);
    p.SetExportBitDepth(fExportBitDepth);
    p.SetExportMIDIFileWithSameName(fExportMIDIFileWithSameName);
    // A saved 0xFFFFFFFF becomes -1, which the preferences treat as a countdown that has run out.
    p.SetHintCountdown1(int32_t(fHintCountdowns[0]));
    p.SetHintCountdown2(int32_t(fHintCountdowns[1]));
    p.SetHintCountdown3(int32_t(fHintCountdowns[2]));
    p.SetHintCountdown4(int32_t(fHintCountdowns[3]));
    p.SetMonoMixType(fMonoMixType);
    p.SetConvertSampleRate(fConvertSampleRate);
    p.SetConvertBitDepth(fConvertBitDepth);
}

CPreferencesColorTableChunk::CPreferencesColorTableChunk(NSTrasko::CMedia& media)
{
    const uint16_t count = media.ReadUInt16BE();
    // Three bytes a colour, checked before the vector grows: a count of 2 needs 6 bytes after it.
    // Surplus bytes are let through.
    if (int64_t(count) * 3 > media.GetSize() - media.GetPosition())
        ThrowFormatViolation("prefs file colour table runs past its chunk");
    fColors.resize(count);
    for (TColor& color : fColors) {
        color.red = media.ReadUInt8();
        color.green = media.ReadUInt8();
        color.blue = media.ReadUInt8();
        // The file holds no alpha, so each colour is read as opaque, and Write drops whatever
        // alpha it has.
        color.alpha = 255;
    }
}

void CPreferencesColorTableChunk::Write(NSTrasko::CMedia& media) const
{
    // The count must equal the number of colours written below, since the reader finds the table's
    // end from it alone.
    media.WriteUInt16BE(GetCount());
    for (const TColor& color : fColors) {
        media.WriteUInt8(color.red);
        media.WriteUInt8(color.green);
        media.WriteUInt8(color.blue);
    }
}

} // namespace NSTavorin
