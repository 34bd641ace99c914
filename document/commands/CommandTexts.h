/*
 * Numbers the texts and alerts that document commands show. A command hands an EStepName to
 * LoadText, which fetches the string of that entry, and the text becomes the name of the undo
 * step. Alerts stand here as finished resource IDs, with the codes for the button the user
 * answered with.
 */
#pragma once
// Step names, alerts and progress texts of the document commands (string and alert list 129).
#include <cstdint>
#include <string>

#include "framework/TResourceID.h"

namespace NSTavorin::NSCommandTexts {

// The values are entry numbers in the string list, so renumbering one makes its command show
// another text.
enum EStepName : int32_t {
    kNormalize = 4000,
    kConvertToMono = 4001,
    kConvertSampleFormat = 4002,
    kCropLoop = 4003,
    kRemoveDC = 4004,
    kMoveLeftLocator = 4012,
    kMoveRightLocator = 4013,
    kSetLoop = 4014,
    kToggleExportAsOneSample = 4020,
    kToggleSilenceSelected = 4021,
    kTogglePreviewPlay = 4022,
    kChangeTimeSignature = 4023,
    kChangeLoopLength = 4024,
    kChangePitch = 4026,
    kChangePreviewTempo = 4027,
    kToggleEnvelope = 4028,
    kSelectEnvelopePreset = 4029,
    kChangeEnvelopeAttack = 4030,
    kChangeEnvelopeDecay = 4031,
    kChangeEnvelopeStretch = 4032,
    kChangeProcessingGain = 4033,
    kToggleTransientShaper = 4034,
    kSelectTransientShaperPreset = 4035,
    kChangeTransientShaperThreshold = 4036,
    kChangeTransientShaperRatio = 4037,
    kChangeTransientShaperAttack = 4038,
    kChangeTransientShaperRelease = 4039,
    kToggleEqualizer = 4040,
    kSelectEqualizerPreset = 4041,
    kChangeEqualizerLowCut = 4042,
    kChangeEqualizerLowFreq = 4043,
    kChangeEqualizerLowQ = 4044,
    kChangeEqualizerLowGain = 4045,
    kChangeEqualizerHighFreq = 4046,
    kChangeEqualizerHighQ = 4047,
    kChangeEqualizerHighGain = 4048,
    kChangeEqualizerHighCut = 4049,
    kSelectSlice = 4050,
    kSelectSlices = 4051,
    kSelectAll = 4052,
    kInvertSelection = 4053,
    kMoveSlice = 4054,
    kInsertSlice = 4055,
    kMuteSliceToggle = 4056,
    kLockSliceToggle = 4057,
    kDeleteSlices = 4058,
    kReanalyze = 4059,
    kAddSlicesAtSixteenths = 4060,
    kChangeSensitivity = 4061,
    kChangeGateSensitivity = 4062,
    kDeselectAll = 4063,
    kDeselectSlice = 4064,
    // From kLockSlices on, the names come in pairs, the plural first: 4065 for slices, 4066 for
    // one slice.
    kLockSlices = 4065,
    kLockSlice = 4066,
    kUnlockSlices = 4067,
    kUnlockSlice = 4068,
    kMuteSlices = 4069,
    kMuteSlice = 4070,
    kUnmuteSlices = 4071,
    kUnmuteSlice = 4072,
};

// Progress texts of the whole-sample operations.
enum EProgressText : int32_t {
    kExtractingChannelText = 1000,
    kMixingChannelsText = 1001,
    kSearchingPeakText = 1010,
    kChangingGainText = 1011,
    // Rate conversion runs in two passes, each with a text of its own.
    kConvertingRatePass1Text = 1020,
    kConvertingRatePass2Text = 1021,
    kCroppingText = 1030,
    kRemovingDCText = 1040,
};

// Being inline, these IDs have one definition shared by all the files that include this header.
inline const NSTrasko::TResourceID kNormalizeQuestionAlert = NSTrasko::AlertResourceID(129, 2600);
inline const NSTrasko::TResourceID kAlreadyNormalizedAlert = NSTrasko::AlertResourceID(129, 2610);
inline const NSTrasko::TResourceID kNoNewSlicesAlert = NSTrasko::AlertResourceID(129, 2611);
inline const NSTrasko::TResourceID kNoSlicesAddedAlert = NSTrasko::AlertResourceID(129, 2612);
inline const NSTrasko::TResourceID kManySlicesAlert = NSTrasko::AlertResourceID(129, 2613);
inline const NSTrasko::TResourceID kNothingToExportAlert = NSTrasko::AlertResourceID(129, 2202);

// Alert answers count from the last button: 33 the last, 34 the one before, 35 the one before that.
constexpr uint32_t kLastButton = 33;
// With three buttons, 33 is the last, 34 the middle one and 35 the first.
constexpr uint32_t kSecondLastButton = 34;
constexpr uint32_t kThirdLastButton = 35;

// Takes a plain int32_t, so entries of either enum convert to it without a cast.
std::u16string LoadText(int32_t entry);

} // namespace NSTavorin::NSCommandTexts
