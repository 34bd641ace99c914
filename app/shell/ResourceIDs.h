#pragma once
// The program's resource identifiers and file constants, defined once: entries of string list
// 129, alert list 129 and menu list 128, the application name, the preferences file's name and
// type, and the version of the recent-documents list.
#include <cstdint>
#include <string_view>

#include "framework/CMedia.h"
#include "framework/CVersionNumber.h"
#include "framework/TResourceID.h"

namespace NSTavorin {

using NSTrasko::TResourceID;

constexpr int32_t kApplicationStringList = 129;
constexpr int32_t kApplicationAlertList = 129;
constexpr int32_t kMenuBarList = 128;
constexpr uint32_t kMenuListKind = 0x534D4E55; // 'SMNU'

constexpr TResourceID AppString(int32_t entry) { return NSTrasko::StringResourceID(kApplicationStringList, entry); }
constexpr TResourceID AppAlert(int32_t entry) { return NSTrasko::AlertResourceID(kApplicationAlertList, entry); }
constexpr TResourceID MenuBarEntry(int32_t entry) { return {kMenuListKind, kMenuBarList, entry}; }

// ---- String list 129 ----
inline constexpr TResourceID kNotAvailableText = AppString(2); // "n/a"
inline constexpr TResourceID kOffText = AppString(9);          // "Off"
inline constexpr TResourceID kUndoMenuText = AppString(960);   // "Undo ^0"
inline constexpr TResourceID kRedoMenuText = AppString(962);   // "Redo ^0"
inline constexpr TResourceID kUntitledText = AppString(10100); // "Untitled"
inline constexpr TResourceID kCopyLoopText = AppString(20204); // "_Copy Loop"
inline constexpr TResourceID kDecibelText = AppString(952);    // "^0 dB"
inline constexpr TResourceID kMinusInfinityDecibelText = AppString(953);
inline constexpr TResourceID kHertzText = AppString(954);     // "^0 Hz"
inline constexpr TResourceID kKilohertzText = AppString(955); // "^0 kHz"
inline constexpr TResourceID kTimeSignaturesText = AppString(5009);
inline constexpr TResourceID kAboutTitleText = AppString(500);
inline constexpr TResourceID kMakerHomePageAddress = AppString(600);
inline constexpr TResourceID kDocumentationPageAddress = AppString(601);
inline constexpr TResourceID kLoopsPageAddress = AppString(602);
inline constexpr TResourceID kSupportPageAddress = AppString(603);

// File-type names.
inline constexpr TResourceID kWaveFileName = AppString(22000);
inline constexpr TResourceID kAudioIFFName = AppString(22001);
inline constexpr TResourceID kStandardMIDIFileName = AppString(22003);
inline constexpr TResourceID kUndefinedBinaryName = AppString(22004);
inline constexpr TResourceID kOldTavorinFileName = AppString(22005);
inline constexpr TResourceID kVEK1FileName = AppString(22006);
inline constexpr TResourceID kVEK2FileName = AppString(22007);
inline constexpr TResourceID kAkaiProgramFileName = AppString(22009);
inline constexpr TResourceID kSoundFontFileName = AppString(22010);

// ---- Alert list 129 ----
// Failures reaching the application object.
inline constexpr TResourceID kOutOfMemoryAlert = AppAlert(0);
inline constexpr TResourceID kDiskFullAlert = AppAlert(3);
inline constexpr TResourceID kBadFormatAlert = AppAlert(6);
inline constexpr TResourceID kUnsupportedFormatAlert = AppAlert(7);
inline constexpr TResourceID kReadProblemAlert = AppAlert(8);
inline constexpr TResourceID kWriteProblemAlert = AppAlert(9);
inline constexpr TResourceID kMediaProblemAlert = AppAlert(10);
inline constexpr TResourceID kFileLockedAlert = AppAlert(13);
inline constexpr TResourceID kAliasNotResolvedAlert = AppAlert(14);
inline constexpr TResourceID kNotFoundAlert = AppAlert(20);
inline constexpr TResourceID kHelpErrorAlert = AppAlert(22);
inline constexpr TResourceID kNoSoundAlert = AppAlert(1000);
inline constexpr TResourceID kWebPageAlert = AppAlert(1953);
inline constexpr TResourceID kInternalErrorAlert = AppAlert(2300);
inline constexpr TResourceID kProgramOutOfMemoryAlert = AppAlert(2302);
inline constexpr TResourceID kUndoFailedAlert = AppAlert(2306);
// The preferences file.
inline constexpr TResourceID kPreferencesCorruptAlert = AppAlert(1101);
inline constexpr TResourceID kPreferencesOtherVersionAlert = AppAlert(1102);
inline constexpr TResourceID kPreferencesNotOpenedAlert = AppAlert(1103);
inline constexpr TResourceID kPreferencesNotSavedAlert = AppAlert(1106);
inline constexpr TResourceID kPreferencesDiskFullAlert = AppAlert(1107);
inline constexpr TResourceID kPreferencesNotCreatedAlert = AppAlert(1108);
inline constexpr TResourceID kAudioDeviceNotOpenedAlert = AppAlert(1110);
inline constexpr TResourceID kLastDeviceMissingAlert = AppAlert(1111);
inline constexpr TResourceID kNamedLastDeviceMissingAlert = AppAlert(1112);
inline constexpr TResourceID kLastDeviceReplacedAlert = AppAlert(1113);
inline constexpr TResourceID kNamedLastDeviceReplacedAlert = AppAlert(1114);
// Document windows and export.
inline constexpr TResourceID kLeftLocatorQuestionAlert = AppAlert(2011);
inline constexpr TResourceID kEffectsInactiveAlert = AppAlert(2017);
inline constexpr TResourceID kTooManySlicesAlert = AppAlert(2204);

// ---- Menu list 128 ----
inline constexpr TResourceID kFileMenu = MenuBarEntry(10);
inline constexpr TResourceID kEditMenu = MenuBarEntry(11);
inline constexpr TResourceID kViewMenu = MenuBarEntry(12);
inline constexpr TResourceID kProcessMenu = MenuBarEntry(13);
inline constexpr TResourceID kHelpMenu = MenuBarEntry(20);

// ---- Names, files and versions ----
inline constexpr std::u16string_view kApplicationName = u"Tavorin";
inline constexpr std::u16string_view kMakerName = u"Brannvik Software";
inline constexpr std::u16string_view kPreferencesFileName = u"Tavorin Preferences File.prf";
inline constexpr std::u16string_view kPreferencesFileExtensions = u".prf";
constexpr uint32_t kPreferencesFileTypeCode = NSTrasko::MakeFourCharCode("TVRP");
constexpr uint32_t kApplicationCreatorCode = NSTrasko::MakeFourCharCode("Tavo");
inline constexpr NSTrasko::CVersionNumber kRecentDocumentsVersion(2, 0, 0);

// PNG resource of the knob film strip.
constexpr int32_t kKnobSkinBitmapResource = 13400;

} // namespace NSTavorin
