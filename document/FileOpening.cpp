#include "document/FileOpening.h"

#include "base/Exceptions.h"
#include "base/FileURL.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/COpenFile.h"
#include "document/CSoundFileReader.h"
#include "document/CTavorinDocument.h"
#include "document/CTavorinLengthyOperation.h"
#include "engine/CABCWaveSample.h"
#include "engine/WorkStop.h"
#include "framework/CMedia.h"
#include "framework/ProgramServices.h"
#include "framework/services/ProgramLibraries.h"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>

namespace NSTavorin {

namespace {

template <class T>
bool Is(const std::exception* failure)
{
    return dynamic_cast<const T*>(failure) != nullptr;
}

// What the name stands for, where no file was found under it: a folder or a pipe is no file, a
// path too long or a loop of links names none, and each would otherwise read as one that was not
// found.
ENamedObject WhatIsNamed(const NSArkelSupport::CRobustFileSpec& file) noexcept
{
    try {
        std::string path;
        try {
            // The file library's URLs are well formed: one refused at this length is refused for
            // the length of its path.
            const std::string url = file.GetURL();
            if (!NSFileURL::DecodeFileURL(url, path) && url.size() > NSFileURL::kMaxFilePathBytes)
                return ENamedObject::kTooLong;
        } catch (...) {
            path = NSArkelSupport::GetChildDiskPath(file.GetDirectory().get(), file.GetName());
        }
        switch (NSArkelSupport::GetPathLookupError(path)) {
        case ENAMETOOLONG:
            return ENamedObject::kTooLong;
        case ELOOP:
            return ENamedObject::kLinkLoop;
        default:
            break;
        }
    } catch (...) {}
    try {
        const NSArkelSupport::TDirSpecPtr folder = file.GetDirectory();
        if (NSArkelSupport::DoesChildDirectoryExist(folder.get(), file.GetName()))
            return ENamedObject::kFolder;
        if (NSArkelSupport::IsChildSpecialFile(folder.get(), file.GetName()))
            return ENamedObject::kSpecialFile;
    } catch (...) {}
    return ENamedObject::kNothing;
}

// Reads the media into the result; `recognised` is set once its bytes were told to be a file of a
// kind the program knows.
void ReadDocument(TOpenedFile& opened, const std::u16string& name, CTavorinLengthyOperation& operation,
                  bool& recognised)
{
    opened.fReader = std::make_unique<CSoundFileReader>(opened.fMedia.get(), &operation);
    recognised = true;
    // Loop files too: their rate is checked like any sound file's before anything is read.
    NSTrasko::TResourceID refused{};
    if (!opened.fReader->CheckReadable(refused)) {
        opened.fAlert = refused;
        return;
    }
    if (opened.fReader->IsCutShortLoopFile())
        NSTrasko::GetProgramServices().ShowAlertWithArguments(kOpenCutShortLoopFileAlert, {name});
    CTavorinDocument::TSampleHolder sample = opened.fReader->Read(&operation);
    // Every phase takes Stop: the document is made from the sample (analysis, overview, preview)
    // while the operation's window takes events, and a stop there ends the opening too.
    NSEngine::CWorkStop stop([&operation] {
        operation.SetProgress(operation.GetProgressInfo());
        return operation.IsStopped();
    });
    // Loop files bring their slices and settings; sound files are analysed.
    opened.fMedia->SetPosition(0);
    if (opened.fReader->IsLoopFile())
        opened.fDocument = std::make_unique<CTavorinDocument>(sample, name, *opened.fMedia, &stop);
    else
        opened.fDocument = std::make_unique<CTavorinDocument>(sample, name, false, &stop);
    // The last look, with every press given so far (one the window has not taken yet too): a
    // document is opened only for an open nobody stopped.
    if (!operation.BeginCommit())
        NSCorvel::ThrowWithObjectType(NSCorvel::XAbort("user pressed stop"));
}

// No file found under the name: what the name stands for says why.
NSTrasko::TResourceID NotFoundAlert(ENamedObject named)
{
    switch (named) {
    case ENamedObject::kFolder:
        return kOpenFolderAlert;
    case ENamedObject::kSpecialFile:
        return kOpenSpecialFileAlert;
    case ENamedObject::kTooLong:
        return kOpenNameTooLongAlert;
    case ENamedObject::kLinkLoop:
        return kOpenLinkLoopAlert;
    case ENamedObject::kNothing:
        break;
    }
    return kOpenNotFoundAlert;
}

} // namespace

std::optional<NSTrasko::TResourceID> ChooseOpenFailureAlert(const std::exception* failure, bool recognised,
                                                            ENamedObject named)
{
    using namespace NSCorvel;
    if (Is<XAbort>(failure) || Is<XSilentAbort>(failure))
        return std::nullopt;
    if (Is<std::bad_alloc>(failure))
        return kOpenOutOfMemoryAlert;
    if (Is<XNotFound>(failure))
        return NotFoundAlert(named);
    if (Is<XPermission>(failure))
        return kOpenAccessDeniedAlert;
    if (Is<XLocked>(failure))
        return kOpenFileLockedAlert;
    if (Is<XRead>(failure))
        return kOpenReadProblemAlert;
    if (Is<XUnsupportedFormat>(failure))
        return kOpenNotASoundFileAlert;
    if (Is<XFormatViolation>(failure))
        return recognised ? kOpenDamagedFileAlert : kOpenNotASoundFileAlert;
    return kOpenInternalErrorAlert;
}

TOpenedFile OpenDocumentFile(const NSArkelSupport::CRobustFileSpec& file, const std::u16string& name,
                             CTavorinLengthyOperation& operation)
{
    NSArkelSupport::TFileSpecPtr spec;
    std::unique_ptr<NSTrasko::CMedia> media;
    try {
        spec = file.GetFileSpec();
        media = std::make_unique<NSArkelSupport::COpenFile>(spec.get());
    } catch (const std::exception& failure) {
        // Nothing was read yet: a failure here is about the name, never the file's bytes, and a
        // name that cannot be a path names no file there is.
        TOpenedFile refused;
        if (Is<NSCorvel::XFormatViolation>(&failure) || Is<std::invalid_argument>(&failure))
            refused.fAlert = NotFoundAlert(WhatIsNamed(file));
        else
            refused.fAlert = ChooseOpenFailureAlert(
                &failure, false, Is<NSCorvel::XNotFound>(&failure) ? WhatIsNamed(file) : ENamedObject::kNothing);
        return refused;
    } catch (...) {
        TOpenedFile refused;
        refused.fAlert = ChooseOpenFailureAlert(nullptr, false);
        return refused;
    }
    TOpenedFile opened = OpenDocumentMedia(std::move(media), name, operation);
    opened.fFile = std::move(spec);
    return opened;
}

TOpenedFile OpenDocumentMedia(std::unique_ptr<NSTrasko::CMedia> media, const std::u16string& name,
                              CTavorinLengthyOperation& operation)
{
    TOpenedFile opened;
    opened.fMedia = std::move(media);
    bool recognised = false;
    try {
        ReadDocument(opened, name, operation, recognised);
    } catch (const std::exception& failure) {
        if (NSProgramLibraries::FindLibraryFailure(&failure))
            throw;
        opened.fDocument.reset();
        opened.fAlert = ChooseOpenFailureAlert(&failure, recognised);
    } catch (...) {
        opened.fDocument.reset();
        opened.fAlert = ChooseOpenFailureAlert(nullptr, recognised);
    }
    // The reader outlives the operation.
    if (opened.fReader)
        opened.fReader->ReleaseOperation();
    return opened;
}

} // namespace NSTavorin
