/*
 * Keeps what a save dialog reports through its callbacks in plain fields, which the caller reads
 * when the dialog is over, and turns a chosen path into a file specification. The callbacks answer
 * the window library with result codes, and FileChosen converts its exceptions to such a code.
 */
#include "app/shell/SaveDialogResults.h"

#include <cstring>
#include <vector>

#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/arkel/FileTypes.h"
#include "bindings/codes/ArkelFailureCodes.h"
#include "bindings/codes/SkarvFailureCodes.h"

namespace NSTavorin {

// TFileType has no initialiser of its own here, so it is zeroed for a caller that reads it when no
// type was chosen.
CSaveAsDialogResult::CSaveAsDialogResult() { std::memset(&fFileType, 0, sizeof fFileType); }

uint32_t CSaveAsDialogResult::FileChosen(const char* path, const NSSkarv::TFileTypeDescription* chosenType)
{
    try {
        fPath = path ? path : "";
        // Clears the type of an earlier choice, which would otherwise stay when this one comes
        // without a type.
        std::memset(&fFileType, 0, sizeof fFileType);
        if (chosenType) {
            // The description's list is terminated within its array; the record holds 1,024 units.
            const char16_t* list = chosenType->fExtensions;
            const size_t length =
                std::min(std::char_traits<char16_t>::length(list), NSArkelSupport::kMaxExtensionListLength);
            fFileType = NSArkelSupport::MakeFileType(std::u16string(list, length), chosenType->fTypeCode);
        }
        // Set last: when a step above throws, fChosen keeps its former value, although fPath may
        // already be the new one.
        fChosen = true;
        return NSSkarv::kSkarvSuccess;
    } catch (...) {
        return NSSkarvGlue::SkarvResultFromCurrentException();
    }
}

uint32_t CSaveAsDialogResult::Cancelled()
{
    fChosen = false;
    return NSSkarv::kSkarvSuccess;
}

uint32_t CSaveChangesResult::SaveChosen()
{
    fAnswer = kSave;
    return NSSkarv::kSkarvSuccess;
}

uint32_t CSaveChangesResult::DontSaveChosen()
{
    fAnswer = kDontSave;
    return NSSkarv::kSkarvSuccess;
}

uint32_t CSaveChangesResult::CancelChosen()
{
    fAnswer = kCancel;
    return NSSkarv::kSkarvSuccess;
}

std::shared_ptr<NSArkelSupport::CRobustFileSpec> MakeFileSpecFromChosenPath(const std::string& path)
{
    std::vector<char16_t> name(NSArkel::kNameBufferUnits, 0);
    int result = NSArkel::kArkelSuccess;
    const auto directory =
        NSArkelSupport::HoldArkelObject(NSArkelSupport::GetArkel()->InterpretURL(path.c_str(), name.data(), &result));
    NSArkelSupport::ThrowIfArkelFailure(result);
    // The string below is built up to the first zero, so a name that fills the whole buffer still
    // ends inside it.
    name.back() = 0;
    return std::make_shared<NSArkelSupport::CRobustFileSpec>(directory.get(), std::u16string(name.data()));
}

} // namespace NSTavorin
