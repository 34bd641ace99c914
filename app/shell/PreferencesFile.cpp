/*
 * Writes the preferences record and the current audio driver to one chunked file, and brings both
 * back when reading. Saving goes from the folder lookup through a CSafeFile to the chunk writer,
 * and Commit comes last, so a failure on the way leaves the old file in place. Reading checks the
 * version and the values before it changes the record, then hands the audio part on, which reopens
 * the stored driver or falls back to another. The inner steps throw, and the saving and reading
 * entry points turn the exception into an alert. The global preferences must exist before either
 * direction starts.
 */
#include "app/shell/PreferencesFile.h"

#include <new>

#include "app/shell/CPreferences.h"
#include "app/shell/PreferencesChunks.h"
#include "app/shell/ResourceIDs.h"
#include "base/CShortName.h"
#include "base/CallScopes.h"
#include "base/Exceptions.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/COpenFile.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "bindings/arkel/FileTypes.h"
#include "bindings/ljudra/CDriverSettings.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "engine/CAudioCardManager.h"
#include "framework/CIFFFileReader.h"
#include "framework/IFFChunkIDs.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

namespace {

// The version in front of the driver bytes, separate from the file's own 2.0.0. Reading compares
// only its major number, so a layout that present readers cannot follow needs a new major.
inline constexpr NSTrasko::CVersionNumber kDriverSpecBlobVersion(1, 0, 0);
const char16_t kDriverRestoreFailedMarkup[] = u"[STOP]Your driver settings could not be restored.[OK]";

NSArkelSupport::TDirSpecPtr GetPreferencesFolder()
{
    return NSArkelSupport::GetUserDataDirectory(std::u16string(kMakerName), std::u16string(kApplicationName));
}

void ShowAlert(const TResourceID& id) { NSTrasko::GetProgramServices().ShowAlert(id, false); }

void ShowAlert(const TResourceID& id, const std::vector<std::u16string>& arguments)
{
    NSTrasko::GetProgramServices().ShowAlertWithArguments(id, arguments);
}

// The alert for a failed read, chosen by the exception in flight.
TResourceID ReadFailureAlert()
{
    try {
        // Rethrows the exception being handled so that the handlers below can sort it by type.
        // Called outside a catch block, this line would end the program through std::terminate.
        throw;
    } catch (const NSCorvel::XFormatViolation&) {
        // Values that fail ValidateData arrive here, so they share their alert with a foreign HEAD
        // version, which comes as XUnsupportedFormat.
        return kPreferencesOtherVersionAlert;
    } catch (const NSCorvel::XUnsupportedFormat&) {
        return kPreferencesOtherVersionAlert;
    } catch (const NSCorvel::XCreate&) {
        return kPreferencesNotOpenedAlert;
    } catch (const NSCorvel::XLocked&) {
        return kPreferencesNotOpenedAlert;
    } catch (const NSCorvel::XNotReady&) {
        return kPreferencesNotOpenedAlert;
    } catch (const NSCorvel::XPermission&) {
        // A file the user may not read could not be opened; it is not corrupt.
        return kPreferencesNotOpenedAlert;
    } catch (const NSCorvel::XRead&) {
        return kPreferencesCorruptAlert;
    } catch (const NSCorvel::XNotFound&) {
        return kPreferencesCorruptAlert;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception, so this handler has to stand before the general one,
        // or running out of memory would be reported as a corrupt file.
        return kProgramOutOfMemoryAlert;
    } catch (const std::exception&) {
        return kPreferencesCorruptAlert;
    } catch (...) {
        return kInternalErrorAlert;
    }
}

// The alert for a failed write, chosen by the exception in flight.
TResourceID WriteFailureAlert()
{
    try {
        throw;
    } catch (const NSCorvel::XOutOfSpace& full) {
        // The exception carries the object that ran out of space. Only a disk gets the disk-full
        // alert; another target is reported as a plain failure to save.
        return NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&full), NSCorvel::CShortName("disk"))
                   ? kPreferencesDiskFullAlert
                   : kPreferencesNotSavedAlert;
    } catch (const NSCorvel::XCreate&) {
        return kPreferencesNotCreatedAlert;
    } catch (const NSCorvel::XWrite&) {
        return kPreferencesNotSavedAlert;
    } catch (const std::bad_alloc&) {
        return kProgramOutOfMemoryAlert;
    } catch (const std::exception&) {
        return kPreferencesNotSavedAlert;
    } catch (...) {
        return kInternalErrorAlert;
    }
}

std::u16string DeviceName(const NSLjudra2::IDriverSpec& spec) { return NSLjudraUtils::GetSpecDeviceName(spec); }

// The stored driver is gone: open the first of the others and say so, or say that none works.
void ReplaceMissingDriver(const NSLjudra2::IDriverSpec& stored)
{
    // Decides the wording of the alerts below: a stored default device is mentioned without its
    // name, another one with it.
    const bool storedWasDefault = NSLjudraUtils::IsDefaultDriverSpec(&stored);
    const std::u16string storedName = DeviceName(stored);
    NSLjudraUtils::TDriverSpecList drivers = NSLjudraUtils::GetSelectableDriverSpecs();
    NSLjudraUtils::SortDriverSpecsByFamily(drivers);
    if (!drivers.empty()) {
        std::u16string newName;
        bool opened = false;
        // Only the first driver in family order is tried here. The name lookup is inside the try
        // too, so a throw from either call leaves opened false and leads to the alerts for a
        // missing device. The success alert stands outside, so a failure to show it is not
        // mistaken for a failed driver.
        try {
            CAudioCardManager::GetInstance().SelectDriver(*drivers.front());
            newName = DeviceName(*drivers.front());
            opened = true;
        } catch (...) {}
        if (opened) {
            if (storedWasDefault)
                ShowAlert(kLastDeviceReplacedAlert, {newName});
            else
                ShowAlert(kNamedLastDeviceReplacedAlert, {storedName, newName});
            return;
        }
    }
    if (storedWasDefault)
        ShowAlert(kLastDeviceMissingAlert);
    else
        ShowAlert(kNamedLastDeviceMissingAlert, {storedName});
}

// Opens the stored driver, then gives it the stored settings fitted to the rates, buffer sizes
// and clock sources it offers. True when it runs.
bool OpenStoredDriver(const NSLjudra2::IDriverSpec& driver, const NSLjudraUtils::CDriverSettings& settings)
{
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    // The settings need an open driver, so selecting it and asking whether it works come first; a
    // false from either ends here with the settings not applied.
    if (!manager.SelectDriver(driver) || !manager.GetClient().IsDriverWorking())
        return false;
    manager.ApplyDriverSettings(settings);
    // Asked again because new settings can stop a driver that worked a moment ago; the caller then
    // treats it like one that did not open.
    return manager.GetClient().IsDriverWorking();
}

} // namespace

const NSArkel::TFileType& GetPreferencesFileType()
{
    // Built at the first call and kept for the rest of the run, so callers may hold on to the
    // returned reference.
    static const NSArkel::TFileType type =
        NSArkelSupport::MakeFileType(std::u16string(kPreferencesFileExtensions), kPreferencesFileTypeCode);
    return type;
}

void WriteDriverSpecBlob(const std::vector<uint8_t>& blob, NSTrasko::CMedia& media)
{
    kDriverSpecBlobVersion.WriteTo(media);
    // The length tells the reader where the driver bytes end and the settings begin. A blob of 40
    // bytes is stored as the version, the bytes 00 00 00 28 and then the 40 bytes.
    media.WriteUInt32BE(uint32_t(blob.size()));
    media.Write(int64_t(blob.size()), blob.data());
}

// Leaves the media just behind the blob, where RestoreAudioDriver goes on with the settings.
std::vector<uint8_t> ReadDriverSpecBlob(NSTrasko::CMedia& media)
{
    const NSTrasko::CVersionNumber version(media);
    if (version.GetMajor() != kDriverSpecBlobVersion.GetMajor())
        throw NSCorvel::XUnsupportedFormat("incompatible driver spec version");
    const uint32_t length = media.ReadUInt32BE();
    // Checked before the vector is made, so a damaged length cannot ask for up to 4 GB. With 10
    // bytes left, a length of 10 passes and 11 throws.
    if (int64_t(length) > media.GetSize() - media.GetPosition())
        throw NSCorvel::XFormatViolation("driver spec runs past its chunk");
    std::vector<uint8_t> blob(length);
    media.Read(int64_t(length), blob.data());
    return blob;
}

void WritePreferencesChunk(NSTrasko::CIFFFileWriter& writer, const NSTrasko::CABCFormat& chunk)
{
    // The caller must have opened the chunk and closes it afterwards.
    chunk.Write(*writer.GetMedia());
}

void WriteCurrentAudioDriver(NSTrasko::CMedia& media)
{
    NSLjudraUtils::CClient& client = CAudioCardManager::GetInstance().GetClient();
    NSLjudraUtils::TDriverSpecPtr spec = client.GetDriverSpec();
    // With no driver open the default spec takes its place, so the chunk still begins with a
    // driver blob and the settings follow where the reader expects them.
    if (!spec)
        spec = NSLjudraUtils::GetDefaultDriverSpec();
    WriteDriverSpecBlob(NSLjudraUtils::WriteDriverSpec(*spec), media);
    NSLjudraUtils::CDriverSettings settings;
    client.GetSettings(settings);
    settings.Write(media);
}

// A failure while reading or choosing the driver ends in the handler at the bottom instead of
// reaching ReadPreferences, so a bad audio part does not undo the general settings already
// applied.
void RestoreAudioDriver(NSTrasko::CMedia& media)
{
    try {
        // Blob and settings are read in the order WriteCurrentAudioDriver wrote them, and both
        // before a driver is selected, so a chunk that is cut short is noticed before the audio
        // setup changes.
        const std::vector<uint8_t> blob = ReadDriverSpecBlob(media);
        NSLjudraUtils::CDriverSettings settings;
        settings.Read(media);
        const NSLjudraUtils::TDriverSpecPtr stored = NSLjudraUtils::ReadDriverSpec(blob);
        if (!stored)
            throw NSCorvel::XNotFound("couldn't recreate driver from blob");
        // A stored spec selects a driver only by matching one the library lists now.
        const NSLjudraUtils::TDriverSpecList drivers = NSLjudraUtils::GetSelectableDriverSpecs();
        // A negative result means no match. On a match the driver is taken from the list, so what
        // gets opened is the library's present spec and not the stored copy.
        const int32_t found = NSLjudraUtils::FindDriverSpec(*stored, drivers);
        if (found >= 0) {
            const NSLjudra2::IDriverSpec& driver = *drivers[size_t(found)];
            bool running = false;
            // A throw while opening counts the same as a driver that does not run. Catching it
            // here keeps it from the outer handler, which would show a different alert and not
            // name the device.
            try {
                running = OpenStoredDriver(driver, settings);
            } catch (...) {}
            // A driver that does not run leaves the program silent: say so and take the first
            // that works.
            if (!running) {
                ShowAlert(kAudioDeviceNotOpenedAlert, {DeviceName(driver)});
                OpenFirstWorkingDriver();
            }
        } else {
            ReplaceMissingDriver(*stored);
        }
    } catch (...) {
        NSTrasko::GetProgramServices().ShowMarkupAlert(kDriverRestoreFailedMarkup);
        OpenFirstWorkingDriver();
    }
}

bool OpenFirstWorkingDriver()
{
    NSLjudraUtils::TDriverSpecList drivers = NSLjudraUtils::GetSelectableDriverSpecs();
    NSLjudraUtils::SortDriverSpecsByFamily(drivers);
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    for (const NSLjudraUtils::TDriverSpecPtr& spec : drivers) {
        // A driver that throws is passed over like one that opens but does not work. If the first
        // of three throws and the second stays silent, the third is still tried.
        try {
            manager.SelectDriver(*spec);
            if (manager.GetClient().IsDriverWorking())
                return true;
        } catch (...) {}
    }
    // An empty list comes straight here.
    return false;
}

void WritePreferences(NSTrasko::CMedia& media, const CPreferences& preferences, const TAudioChunkWriter& audio)
{
    // Each OpenChunk is matched by a CloseLevel, and the last CloseLevel ends the CAT. The order
    // matters, because ReadPreferences asks for HEAD, then GNRL, then AUDI.
    NSTrasko::CIFFFileWriter writer(media, NSTrasko::kIFFByteOrder_BigEndian);
    writer.OpenCat(kPreferencesCatType);
    writer.OpenChunk(kPreferencesHeadChunkID);
    WritePreferencesChunk(writer, CPreferencesHeadChunk());
    writer.CloseLevel();
    writer.OpenChunk(kPreferencesGeneralChunkID);
    WritePreferencesChunk(writer, CPreferencesGeneralChunk(preferences));
    writer.CloseLevel();
    // An empty function leaves AUDI out altogether, and the reader accepts a file without it.
    if (audio) {
        writer.OpenChunk(kPreferencesAudioChunkID);
        audio(*writer.GetMedia());
        writer.CloseLevel();
    }
    writer.CloseLevel();
}

void ReadPreferences(NSTrasko::CMedia& media, CPreferences& preferences, const TAudioChunkReader& audio)
{
    NSTrasko::CIFFFileReader reader(media, NSTrasko::kIFFByteOrder_BigEndian);
    reader.RequireCat(kPreferencesCatType);
    reader.RequireChunk(kPreferencesHeadChunkID);
    const CPreferencesHeadChunk head(*reader.GetChunkMedia());
    // The build number is compared separately from ==, and both must match. There is no compatible
    // range here, unlike the driver blob, where an equal major is enough.
    if (!(head.GetVersion() == kPreferencesFormatVersion &&
          head.GetVersion().GetBuild() == kPreferencesFormatVersion.GetBuild()))
        throw NSCorvel::XUnsupportedFormat("unsupported prefs file head chunk version");
    reader.LeaveChunk();
    reader.RequireChunk(kPreferencesGeneralChunkID);
    const CPreferencesGeneralChunk general(*reader.GetChunkMedia());
    // The chunk is read into an object of its own and checked before ApplyTo, so a bad GNRL leaves
    // the preferences as they were. A throw from the audio reader further down finds them already
    // changed.
    if (!general.ValidateData())
        throw NSCorvel::XFormatViolation("ValidateData returned false for prefs file");
    general.ApplyTo(preferences);
    reader.LeaveChunk();
    // An AUDI chunk is entered and left even when no reader was given, so the levels stay balanced
    // for the last LeaveChunk, which leaves the CAT.
    if (reader.EnterChunk(kPreferencesAudioChunkID)) {
        if (audio)
            audio(*reader.GetChunkMedia());
        reader.LeaveChunk();
    }
    reader.LeaveChunk();
}

void WritePreferencesFileIn(const NSArkel::IDirSpec* folder, const TAudioChunkWriter& audio)
{
    const CPreferences* preferences = GetPreferences();
    // Checked before the file object is made, so a call without a record does not touch the stored
    // file.
    if (!preferences)
        throw NSCorvel::XIllegalCallSequence("no preferences to write");
    NSArkelSupport::CSafeFile file(NSArkelSupport::CRobustFileSpec(folder, std::u16string(kPreferencesFileName)),
                                   kApplicationCreatorCode, GetPreferencesFileType().fTypeCode);
    WritePreferences(file.GetMedia(), *preferences, audio);
    // Reached only after the whole content was written; an exception earlier skips it, and the
    // previous file stays.
    file.Commit();
}

bool ReadPreferencesFileIn(const NSArkel::IDirSpec* folder, const TAudioChunkReader& audio)
{
    try {
        CPreferences* preferences = GetPreferences();
        // Thrown inside the try, so a missing record ends in an alert and false, just as an
        // unreadable file does.
        if (!preferences)
            throw NSCorvel::XIllegalCallSequence("no preferences to read into");
        const auto file = NSArkelSupport::GetChildFile(folder, std::u16string(kPreferencesFileName));
        NSArkelSupport::COpenFile media(file.get());
        ReadPreferences(media, *preferences, audio);
        return true;
    } catch (...) {
        ShowAlert(ReadFailureAlert());
        return false;
    }
}

void SavePreferencesFileIn(const NSArkel::IDirSpec* folder, const TAudioChunkWriter& audio)
{
    NSCorvel::CCallScope scope("SavePreferencesFile");
    try {
        WritePreferencesFileIn(folder, audio);
    } catch (...) {
        ShowAlert(WriteFailureAlert());
    }
}

void WritePreferencesFile() { WritePreferencesFileIn(GetPreferencesFolder().get(), WriteCurrentAudioDriver); }

void SavePreferencesFile()
{
    // SavePreferencesFileIn reports its own write failures. This try is needed for the folder
    // lookup, which runs before that function is entered.
    try {
        SavePreferencesFileIn(GetPreferencesFolder().get(), WriteCurrentAudioDriver);
    } catch (...) {
        ShowAlert(WriteFailureAlert());
    }
}

bool PreferencesFileExistsIn(const NSArkel::IDirSpec* folder)
{
    if (!NSArkelSupport::DoesChildFileExist(folder, std::u16string(kPreferencesFileName)))
        return false;
    // Only the read opens the file: a file that cannot be opened is reported there.
    const auto file = NSArkelSupport::GetChildFile(folder, std::u16string(kPreferencesFileName));
    // A file of zero bytes counts as absent: it has no CAT to require, so reading it could only
    // end in an alert.
    return NSArkelSupport::GetFileSize(file.get()) > 0;
}

bool PreferencesFileExists() { return PreferencesFileExistsIn(GetPreferencesFolder().get()); }

bool ReadPreferencesFile()
{
    try {
        // The folder is looked up before the inner function's try begins, so a failure there is
        // caught and reported here.
        return ReadPreferencesFileIn(GetPreferencesFolder().get(), RestoreAudioDriver);
    } catch (...) {
        ShowAlert(ReadFailureAlert());
        return false;
    }
}

} // namespace NSTavorin
