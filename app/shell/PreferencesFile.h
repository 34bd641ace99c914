#pragma once
// The preferences file, "Tavorin Preferences File.prf" in the user's data folder of the maker
// and the application: the preferences record and the chosen audio driver with its settings,
// written whole through a safe replacement and read back with every check and alert.
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/CIFFFileWriter.h"
#include "framework/CMedia.h"
#include "libs/arkel/Arkel.h"

namespace NSTrasko {
class CABCFormat;
}

namespace NSTavorin {

class CPreferences;

// ".prf" with the type code 'TVRP'.
const NSArkel::TFileType& GetPreferencesFileType();

// Writes the file; an alert of list 129 reports a failure. Never throws.
void SavePreferencesFile();
// Writes the file; throws on failure, leaving the previous file as it was.
void WritePreferencesFile();
// True when the file exists and is not empty; false when it is not there. The file is not opened.
bool PreferencesFileExists();
// Reads the file into the global preferences and restores the audio driver; false after a
// failure it has reported with one alert. Never throws.
bool ReadPreferencesFile();
// Opens the selectable drivers in family order until one works.
bool OpenFirstWorkingDriver();

// Part 1 of AUDI: the version 1.0.0, a length and the audio library's bytes for the driver.
void WriteDriverSpecBlob(const std::vector<uint8_t>& blob, NSTrasko::CMedia& media);
// Refuses another major version and a length past the end of the media.
std::vector<uint8_t> ReadDriverSpecBlob(NSTrasko::CMedia& media);
// Hands the chunk the media of the writer's open level.
void WritePreferencesChunk(NSTrasko::CIFFFileWriter& writer, const NSTrasko::CABCFormat& chunk);

// ---- The steps above with their outside parts given (the program passes the real ones) ----

// Writes and restores the AUDI chunk's body.
using TAudioChunkWriter = std::function<void(NSTrasko::CMedia&)>;
using TAudioChunkReader = std::function<void(NSTrasko::CMedia&)>;
// The current driver and settings of the audio card manager.
void WriteCurrentAudioDriver(NSTrasko::CMedia& media);
// The stored driver reopened with its settings fitted to it, or another chosen, with the alerts
// that tell the user; a stored driver that does not run is followed by the first that works.
void RestoreAudioDriver(NSTrasko::CMedia& media);

// The whole file to a media: CAT 'PREF' with HEAD, GNRL and AUDI.
void WritePreferences(NSTrasko::CMedia& media, const CPreferences& preferences, const TAudioChunkWriter& audio);
// Reads HEAD and GNRL (applied only when whole and valid) and hands AUDI, when there is one, to
// the audio reader; every failure of the file throws.
void ReadPreferences(NSTrasko::CMedia& media, CPreferences& preferences, const TAudioChunkReader& audio);
void WritePreferencesFileIn(const NSArkel::IDirSpec* folder, const TAudioChunkWriter& audio);
bool ReadPreferencesFileIn(const NSArkel::IDirSpec* folder, const TAudioChunkReader& audio);
bool PreferencesFileExistsIn(const NSArkel::IDirSpec* folder);
void SavePreferencesFileIn(const NSArkel::IDirSpec* folder, const TAudioChunkWriter& audio);

} // namespace NSTavorin
