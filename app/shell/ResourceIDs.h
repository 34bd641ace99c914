/*
 * Binds entry numbers to their lists, so that other code passes around one typed resource ID
 * instead of a kind, a list and an entry. The helper used decides the kind: AppString, AppAlert
 * and MenuBarEntry each put in their own list number. The IDs are inline objects, one of each for
 * the whole program, and cannot be used in constant expressions, while the list numbers, names,
 * codes and version can. An entry number is the only link to the stored resource, so the two have
 * to change together.
 */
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
// The same number as the string list, yet a separate list: entry 20 is one thing through AppAlert
// and another, a progress text, through AppString.
constexpr int32_t kApplicationAlertList = 129;
constexpr int32_t kMenuBarList = 128;

inline TResourceID AppString(int32_t entry) { return NSTrasko::StringResourceID(kApplicationStringList, entry); }
inline TResourceID AppAlert(int32_t entry) { return NSTrasko::AlertResourceID(kApplicationAlertList, entry); }
inline TResourceID MenuBarEntry(int32_t entry) { return NSTrasko::MenuResourceID(kMenuBarList, entry); }

// ---- String list 129 ----
inline const TResourceID kNotAvailableText = AppString(2); // "n/a"
inline const TResourceID kOffText = AppString(9);          // "Off"
// Loading leaves the ^0 in place, so the text arrives as "Undo ^0" and the code that shows it has
// to fill it in.
inline const TResourceID kUndoMenuText = AppString(960);   // "Undo ^0"
inline const TResourceID kRedoMenuText = AppString(962);   // "Redo ^0"
inline const TResourceID kUntitledText = AppString(10100); // "Untitled"
inline const TResourceID kCopyLoopText = AppString(20204); // "_Copy Loop"
inline const TResourceID kDecibelText = AppString(952);    // "^0 dB"
// A complete text, "-∞ dB", with no ^0: the level of silence is the logarithm of zero, which gives
// no number to put in.
inline const TResourceID kMinusInfinityDecibelText = AppString(953);
inline const TResourceID kHertzText = AppString(954);     // "^0 Hz"
// The unit is part of the text, so the number put in must already be in kilohertz: 44100 Hz goes
// in as 44.1.
inline const TResourceID kKilohertzText = AppString(955); // "^0 kHz"
// One string holds all the choices, separated by semicolons: "2/4;3/4;4/4;5/4;6/8;7/8". Code that
// offers them has to split it.
inline const TResourceID kTimeSignaturesText = AppString(5009);
inline const TResourceID kAboutTitleText = AppString(500);
inline const TResourceID kMakerHomePageAddress = AppString(600);
// This page and the two after it must be on the host of entry 600; the resource tests build the
// expected addresses from that entry.
inline const TResourceID kDocumentationPageAddress = AppString(601);
inline const TResourceID kLoopsPageAddress = AppString(602);
inline const TResourceID kSupportPageAddress = AppString(603);

// File-type names.
inline const TResourceID kWaveFileName = AppString(22000);
inline const TResourceID kAudioIFFName = AppString(22001);
// The numbers have gaps, 22002 here and 22008 below, so a name cannot be found by adding an index
// to 22000.
inline const TResourceID kStandardMIDIFileName = AppString(22003);
inline const TResourceID kUndefinedBinaryName = AppString(22004);
inline const TResourceID kOldTavorinFileName = AppString(22005);
inline const TResourceID kVEK1FileName = AppString(22006);
inline const TResourceID kVEK2FileName = AppString(22007);
inline const TResourceID kAkaiProgramFileName = AppString(22009);
inline const TResourceID kSoundFontFileName = AppString(22010);

// ---- Alert list 129 ----
// Failures reaching the application object.
inline const TResourceID kOutOfMemoryAlert = AppAlert(0);
inline const TResourceID kDiskFullAlert = AppAlert(3);
inline const TResourceID kBadFormatAlert = AppAlert(6);
inline const TResourceID kUnsupportedFormatAlert = AppAlert(7);
inline const TResourceID kReadProblemAlert = AppAlert(8);
inline const TResourceID kWriteProblemAlert = AppAlert(9);
inline const TResourceID kMediaProblemAlert = AppAlert(10);
inline const TResourceID kFileLockedAlert = AppAlert(13);
inline const TResourceID kAliasNotResolvedAlert = AppAlert(14);
inline const TResourceID kNotFoundAlert = AppAlert(20);
inline const TResourceID kHelpErrorAlert = AppAlert(22);
inline const TResourceID kNoSoundAlert = AppAlert(1000);
inline const TResourceID kWebPageAlert = AppAlert(1953);
inline const TResourceID kInternalErrorAlert = AppAlert(2300);
inline const TResourceID kProgramOutOfMemoryAlert = AppAlert(2302);
inline const TResourceID kUndoFailedAlert = AppAlert(2306);
// The preferences file.
inline const TResourceID kPreferencesCorruptAlert = AppAlert(1101);
inline const TResourceID kPreferencesOtherVersionAlert = AppAlert(1102);
inline const TResourceID kPreferencesNotOpenedAlert = AppAlert(1103);
inline const TResourceID kPreferencesNotSavedAlert = AppAlert(1106);
inline const TResourceID kPreferencesDiskFullAlert = AppAlert(1107);
inline const TResourceID kPreferencesNotCreatedAlert = AppAlert(1108);
inline const TResourceID kAudioDeviceNotOpenedAlert = AppAlert(1110);
inline const TResourceID kLastDeviceMissingAlert = AppAlert(1111);
inline const TResourceID kNamedLastDeviceMissingAlert = AppAlert(1112);
inline const TResourceID kLastDeviceReplacedAlert = AppAlert(1113);
inline const TResourceID kNamedLastDeviceReplacedAlert = AppAlert(1114);
// Document windows and export.
inline const TResourceID kLeftLocatorQuestionAlert = AppAlert(2011);
inline const TResourceID kEffectsInactiveAlert = AppAlert(2017);
inline const TResourceID kTooManySlicesAlert = AppAlert(2204);

// ---- Menu list 128 ----
inline const TResourceID kFileMenu = MenuBarEntry(10);
inline const TResourceID kEditMenu = MenuBarEntry(11);
inline const TResourceID kViewMenu = MenuBarEntry(12);
inline const TResourceID kProcessMenu = MenuBarEntry(13);
// Entry numbers are not positions in the menu bar: Help is 20, though 13 comes before it.
inline const TResourceID kHelpMenu = MenuBarEntry(20);

// ---- Names, files and versions ----
inline constexpr std::u16string_view kApplicationName = u"Tavorin";
inline constexpr std::u16string_view kMakerName = u"Brannvik Software";
// Ends in the extension that the next constant holds; change both together.
inline constexpr std::u16string_view kPreferencesFileName = u"Tavorin Preferences File.prf";
inline constexpr std::u16string_view kPreferencesFileExtensions = u".prf";
constexpr uint32_t kPreferencesFileTypeCode = NSTrasko::MakeFourCharCode("TVRP");
constexpr uint32_t kApplicationCreatorCode = NSTrasko::MakeFourCharCode("Tavo");
// The reader of the list is declared to refuse another major version, so raising the first number
// gives up the lists users have already stored.
inline constexpr NSTrasko::CVersionNumber kRecentDocumentsVersion(2, 0, 0);

// PNG resource of the knob film strip.
constexpr int32_t kKnobSkinBitmapResource = 13400;

} // namespace NSTavorin
