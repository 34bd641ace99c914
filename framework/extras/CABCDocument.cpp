/*
 * Holds a document's file, type and title, and maintains the process-wide list of recent files. A
 * document adds its file to that list in its destructor, not when it is opened. Names are read
 * from the file spec through a fixed buffer, and a failed read is thrown with its result code
 * attached.
 */
#include "framework/extras/CABCDocument.h"

#include "framework/extras/CommandTarget.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/CSourceLocation.h"
#include "base/FailureCodes.h"

#include <stdexcept>
#include <vector>

namespace NSTrasko {

namespace {

// At most seven older files stay behind the newest.
constexpr size_t kMaxOlderRecentFiles = 7;

[[noreturn]] void ThrowFileFailure(int code)
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    builder.AttachException(std::runtime_error(""));
    builder.SetTargetObjectType(NSCorvel::CShortName("file"));
    builder.SetField(NSCorvel::ErrorCodeField(code));
    NSCorvel::ThrowException(builder);
}

// A failed comparison counts as different, so an entry that cannot be compared stays in the list.
bool IsSameFile(const NSArkel::IFileSpec& a, const NSArkel::IFileSpec& b)
{
    int equal = 0;
    return a.IsEqual(&b, &equal) == NSArkel::kArkelSuccess && equal != 0;
}

} // namespace

std::u16string GetSpecName(const NSArkel::IFileSpec& file)
{
    std::vector<char16_t> buffer(NSArkel::kNameBufferUnits, 0);
    const int result = file.GetName(buffer.data());
    if (result != NSArkel::kArkelSuccess)
        ThrowFileFailure(result);
    // Ends the text inside the buffer even if the call filled it to the last unit.
    buffer.back() = 0;
    return std::u16string(buffer.data());
}

std::u16string GetSpecBaseName(const NSArkel::IFileSpec& file)
{
    const std::u16string name = GetSpecName(file);
    // The file library's split: the extension runs from the last dot.
    const size_t dot = name.rfind(u'.');
    // The limit counts the dot itself. A name such as report.final.txt passes and gives
    // report.final.
    if (dot == std::u16string::npos || name.size() - dot > 256)
        return name;
    return name.substr(0, dot);
}

TRecentDocumentFiles& GetRecentDocumentFiles()
{
    static TRecentDocumentFiles files;
    return files;
}

void AddRecentDocumentFile(TRecentDocumentFiles& list, const std::shared_ptr<NSArkel::IFileSpec>& file)
{
    std::erase_if(list, [&](const auto& entry) { return IsSameFile(*entry, *file); });
    // Cutting before the insert makes eight the largest result: a list of eight other files loses
    // its oldest, then takes the new one.
    if (list.size() > kMaxOlderRecentFiles)
        list.resize(kMaxOlderRecentFiles);
    list.insert(list.begin(), file);
}

CABCDocument::CABCDocument(const std::shared_ptr<NSArkel::IFileSpec>& file, const NSArkel::TFileType& fileType,
                           bool rememberInRecentFiles)
    : fFile(file), fFileType(fileType), fTitle(GetSpecBaseName(*file)), fRememberInRecentFiles(rememberInRecentFiles)
{}

CABCDocument::CABCDocument(const std::u16string& title, const NSArkel::TFileType& fileType, bool rememberInRecentFiles)
    : fFileType(fileType), fTitle(title), fRememberInRecentFiles(rememberInRecentFiles)
{}

CABCDocument::~CABCDocument()
{
    if (!fRememberInRecentFiles || !fFile)
        return;
    try {
        AddRecentDocumentFile(GetRecentDocumentFiles(), fFile);
    } catch (...) {
        // A destructor lets nothing out; the list merely misses this file.
    }
}

// An untitled document needs saving even when its target is clean.
bool CABCDocument::NeedsSaving() const { return GetCommandTarget().IsDirty() || IsUntitled(); }

void CABCDocument::SetFile(const std::shared_ptr<NSArkel::IFileSpec>& file)
{
    // The name is read first: if that throws, the old title and file both stay.
    fTitle = GetSpecName(*file);
    fFile = file;
}

} // namespace NSTrasko
