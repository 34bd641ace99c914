/*
 * Runs the library's file, directory and save-changes dialogs as blocking calls. Each function
 * places a listener on its own stack, and the library reports the user's choice to it while the
 * dialog call is running. The listeners only record the answer; file and directory objects are
 * built from it after the dialog call has returned, where an exception can reach the caller
 * directly. The listener ends with the function, so it must not be called later.
 */
#include "gui/glue/FileDialogs.h"

#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/codes/ArkelFailureCodes.h"
#include "bindings/codes/SkarvFailureCodes.h"

#include <algorithm>
#include <cstring>

namespace NSSkarvUtils {

using namespace NSSkarv;

namespace {

// Copies up to the terminator, maxUnits or the room in the field, whichever comes first, and
// always terminates. With a field of 4 units and maxUnits 255, "abcd" is cut to "abc". Units after
// the terminator keep their old content.
template <size_t N>
void CopyBounded(char16_t (&field)[N], const char16_t* text, size_t maxUnits)
{
    size_t n = 0;
    // Both limits are tested before text[n], so a source without a terminator is not read beyond
    // them.
    while (n < maxUnits && n + 1 < N && text[n])
        ++n;
    std::copy_n(text, n, field);
    field[n] = 0;
}

// For listener methods that allocate: the exception becomes a result code instead of travelling
// through the library. The conversion works on the exception being handled, so it has to stay
// inside the catch block.
template <class TCall>
uint32_t Guarded(TCall&& call)
{
    try {
        call();
        return kSkarvSuccess;
    } catch (...) {
        return NSSkarvGlue::SkarvResultFromCurrentException();
    }
}

// An empty vector's data() need not be null, so the empty case is spelled out; the callers pass a
// count of 0 with it.
const TFileTypeDescription* FirstType(const std::vector<TFileTypeDescription>& types)
{
    return types.empty() ? nullptr : types.data();
}

} // namespace

TFileTypeDescription MakeFileTypeDescription(const std::u16string& description, const NSArkel::TFileType& type)
{
    TFileTypeDescription record;
    // CopyBounded leaves the units after each terminator alone, so they are cleared here first.
    std::memset(&record, 0, sizeof record);
    CopyBounded(record.fDescription, description.c_str(), 255);
    CopyBounded(record.fExtensions, type.fExtensions, 1024);
    record.fTypeCode = type.fTypeCode;
    return record;
}

std::vector<TRobustFileSpecPtr> DoBlockingAppModalOpenDialog(const std::u16string& title,
                                                             const std::vector<TFileTypeDescription>& types, bool flag,
                                                             uint32_t dialogKey)
{
    struct CListener final : IOpenDialogListener
    {
        uint32_t FilesChosen(const char* const* urls, uint32_t count) override
        {
            return Guarded([&] {
                // Filled aside and moved in only when complete, so running out of memory halfway
                // leaves the listener unaccepted. The strings are copied because they are used
                // after this call has ended.
                std::vector<std::string> copies;
                for (uint32_t i = 0; i < count; ++i)
                    copies.emplace_back(urls[i] ? urls[i] : "");
                fURLs = std::move(copies);
                fAccepted = true;
            });
        }
        uint32_t Cancelled() override
        {
            fAccepted = false;
            return kSkarvSuccess;
        }
        bool fAccepted{false};
        std::vector<std::string> fURLs;
    } listener;
    // Declared before the dialog call so that it covers the whole time the dialog is up; its
    // destructor also runs when the result check throws.
    CModalDialogCounter counter;
    CheckSkarvResult(GetSkarv()->ShowOpenDialog(&listener, dialogKey, 0, kModalApplication, flag ? 1 : 0,
                                                FirstType(types), uint32_t(types.size()), title.c_str(), 0));
    std::vector<TRobustFileSpecPtr> chosen;
    // Cancelling gives an empty vector, not an error.
    if (listener.fAccepted)
        for (const std::string& url : listener.fURLs)
            chosen.push_back(std::make_shared<NSArkelSupport::CRobustFileSpec>(url));
    return chosen;
}

TRobustFileSpecPtr DoBlockingAppModalSaveAsDialog(const std::u16string& title,
                                                  const std::vector<TFileTypeDescription>& types,
                                                  const std::u16string& defaultName, uint32_t dialogKey,
                                                  NSArkel::TFileType& chosenType)
{
    struct CListener final : ISaveAsDialogListener
    {
        // The library may name no type, and the record then has to read as empty rather than hold
        // stray bytes.
        CListener() { std::memset(&fChosenType, 0, sizeof fChosenType); }
        uint32_t FileChosen(const char* url, const TFileTypeDescription* type) override
        {
            return Guarded([&] {
                fURL = url ? url : "";
                if (type)
                    fChosenType = *type;
                fAccepted = true;
            });
        }
        uint32_t Cancelled() override
        {
            fAccepted = false;
            return kSkarvSuccess;
        }
        bool fAccepted{false};
        std::string fURL;
        TFileTypeDescription fChosenType;
    } listener;
    CModalDialogCounter counter;
    CheckSkarvResult(GetSkarv()->ShowSaveAsDialog(&listener, dialogKey, 0, kModalApplication, defaultName.c_str(),
                                                  FirstType(types), uint32_t(types.size()), title.c_str()));
    // A cancel also clears the caller's type, so no earlier choice survives in it.
    if (!listener.fAccepted) {
        std::memset(&chosenType, 0, sizeof chosenType);
        return nullptr;
    }
    // Built before chosenType is touched: if the constructor throws, the caller's type is
    // unchanged.
    auto spec = std::make_shared<NSArkelSupport::CRobustFileSpec>(listener.fURL);
    // Only the extensions and the type code go back; the description has no use in the caller's
    // type.
    CopyBounded(chosenType.fExtensions, listener.fChosenType.fExtensions, 1024);
    chosenType.fTypeCode = listener.fChosenType.fTypeCode;
    return spec;
}

NSArkelSupport::TDirSpecPtr DoBlockingAppModalDirectoryChooserDialog(const std::u16string& title, uint32_t dialogKey)
{
    struct CListener final : IDirectoryChooserDialogListener
    {
        uint32_t DirectoryChosen(const char* url) override
        {
            return Guarded([&] {
                fAccepted = true;
                fURL = url ? url : "";
            });
        }
        uint32_t Cancelled() override
        {
            fAccepted = false;
            return kSkarvSuccess;
        }
        bool fAccepted{false};
        std::string fURL;
    } listener;
    CModalDialogCounter counter;
    CheckSkarvResult(GetSkarv()->ShowDirectoryChooser(&listener, dialogKey, 0, kModalApplication, title.c_str()));
    if (!listener.fAccepted)
        return nullptr;
    // InterpretURL wants a buffer for the name, but its content is not used here.
    char16_t leaf[NSArkel::kNameBufferUnits] = {};
    int result = 5005;
    // The object is put in its owner before the result is checked, so a throw from the check still
    // releases it.
    NSArkelSupport::TDirSpecPtr directory(
        NSArkelSupport::GetArkel()->InterpretURL(listener.fURL.c_str(), leaf, &result));
    NSArkelSupport::ThrowIfArkelFailure(result);
    return directory;
}

ESaveChangesDialogResult DoBlockingAppModalSaveChangesDialog(const std::u16string& documentName, uint32_t flags)
{
    struct CListener final : ISaveChangesDialogListener
    {
        // These three methods only store an enum value, which cannot throw, so they need no
        // Guarded.
        uint32_t SaveChosen() override
        {
            fResult = kSaveChangesSave;
            return kSkarvSuccess;
        }
        uint32_t DontSaveChosen() override
        {
            fResult = kSaveChangesDontSave;
            return kSkarvSuccess;
        }
        uint32_t CancelChosen() override
        {
            fResult = kSaveChangesCancel;
            return kSkarvSuccess;
        }
        // Starting at cancel means that a dialog ending without any call-back counts as cancelled,
        // not as permission to drop the changes.
        ESaveChangesDialogResult fResult{kSaveChangesCancel};
    } listener;
    CModalDialogCounter counter;
    CheckSkarvResult(GetSkarv()->ShowSaveChangesDialog(&listener, 0, kModalApplication, documentName.c_str(), flags));
    return listener.fResult;
}

bool IsInModalDialog() { return IsModalDialogOpen(); }

} // namespace NSSkarvUtils
