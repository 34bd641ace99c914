/*
 * Moves the remembered state of the file dialogs to and from stored records. The base class
 * supplies the pieces (key, marker, folder, frame) and the derived classes put them in order, so
 * each reading constructor has to take its fields in the order its Write puts them. A wrong key or
 * a malformed folder reference throws out of the constructor, while a foreign marker ends reading
 * early and leaves the remaining fields at their defaults.
 */
#include "framework/services/FileDialogStates.h"

#include "framework/CMedia.h"
#include "framework/FileKinds.h"
#include "framework/StoredText.h"
#include "framework/services/ServicesSupport.h"

#include "base/TextConversion.h"

#include <cmath>

namespace NSTrasko {

namespace {

constexpr uint32_t kDirReferenceTag = 0xF11E54ED;
// The longest path the file library takes, every unit in three UTF-8 bytes.
constexpr uint32_t kMaxDirReferenceBytes = 3 * NSArkel::kPathBufferUnits;
const char16_t kMarker[] = u"Win";

int16_t StoredEdge(float value)
{
    const double truncated = std::trunc(double(value));
    // NaN fails this comparison and so gives 0, as do values too large for int64_t, whose
    // conversion would be undefined. 70000.9 becomes 70000 and is stored as 4464 (70000 - 65536);
    // -1.5 becomes -1.
    if (!(std::fabs(truncated) < 9.2e18))
        return 0;
    return int16_t(uint16_t(uint64_t(int64_t(truncated)) & 0xFFFF)); // the low 16 bits
}

// The cast to int16_t restores the sign: 0xFFFF reads as -1, not 65535.
float ReadEdge(CMedia& media) { return float(int16_t(media.ReadUInt16BE())); }

bool HasFileType(const NSArkel::TFileType& type) { return type.fTypeCode != 0 || type.fExtensions[0] != 0; }

} // namespace

void WriteDirReference(CMedia& media, const NSArkel::IDirSpec& dir)
{
    const std::string path = NSTextPackage::UnicodeToPath(PathOfDir(dir));
    media.WriteUInt32BE(kDirReferenceTag);
    media.WriteUInt32BE(uint32_t(path.size()));
    media.Write(int64_t(path.size()), path.data());
}

std::shared_ptr<NSArkel::IDirSpec> ReadDirReference(CMedia& media, bool allowMissing)
{
    if (media.ReadUInt32BE() != kDirReferenceTag)
        ThrowEmpty<NSCorvel::XFormatViolation>();
    const uint32_t length = media.ReadUInt32BE();
    // Checked before the buffer is made, so a damaged count can neither allocate gigabytes nor
    // read past the end of the media.
    if (length == 0 || length > kMaxDirReferenceBytes || int64_t(length) > media.GetSize() - media.GetPosition())
        ThrowEmpty<NSCorvel::XFormatViolation>();
    std::string bytes(length, '\0');
    media.Read(length, bytes.data());
    // The folder's bytes as they are on disk, UTF-8 or not.
    const std::u16string path = NSTextPackage::PathToUnicode(bytes);
    if (path.empty() || path.front() != u'/' || path.find(u'\0') != std::u16string::npos)
        ThrowEmpty<NSCorvel::XFormatViolation>();
    // A folder that is not found is the only failure that allowMissing turns into null; the format
    // violations above are thrown either way.
    try {
        return DirSpecOfPath(path);
    } catch (const NSCorvel::XNotFound&) {
        if (allowMissing)
            return nullptr;
        throw;
    }
}

void CFileDialogState::SetFolder(const std::shared_ptr<NSArkel::IDirSpec>& folder)
{
    // The old folder goes first, so if cloning throws, the state is left with no folder.
    fFolder.reset();
    if (folder)
        fFolder = CloneDirSpec(*folder);
}

void CFileDialogState::ReadCode(CMedia& media) const
{
    if (media.ReadUInt32BE() != fCode)
        ThrowEmpty<NSCorvel::XFormatViolation>();
}

bool CFileDialogState::ReadMarker(CMedia& media) { return ReadText(media) == kMarker; }

void CFileDialogState::WriteMarker(CMedia& media) { WriteText(media, kMarker); }

void CFileDialogState::ReadFolder(CMedia& media)
{
    // allowMissing is false, so a record whose folder has since vanished raises XNotFound out of
    // the reading constructor and no state is built.
    if (media.ReadUInt8() != 0)
        fFolder = ReadDirReference(media, false);
}

void CFileDialogState::WriteFolder(CMedia& media) const
{
    media.WriteUInt8(fFolder ? 1 : 0);
    if (fFolder)
        WriteDirReference(media, *fFolder);
}

void CFileDialogState::ReadFrame(CMedia& media)
{
    fRect.top = ReadEdge(media);
    fRect.left = ReadEdge(media);
    fRect.bottom = ReadEdge(media);
    fRect.right = ReadEdge(media);
}

void CFileDialogState::WriteFrame(CMedia& media) const
{
    for (float edge : {fRect.top, fRect.left, fRect.bottom, fRect.right})
        media.WriteUInt16BE(uint16_t(StoredEdge(edge)));
}

CFolderDialogState::CFolderDialogState(uint32_t code, CMedia& media) : CFileDialogState(code)
{
    ReadCode(media);
    if (!ReadMarker(media))
        return;
    ReadFolder(media);
    ReadFrame(media);
}

void CFolderDialogState::Write(CMedia& media) const
{
    media.WriteUInt32BE(GetKey());
    WriteMarker(media);
    WriteFolder(media);
    WriteFrame(media);
}

CFileTypeDialogState::CFileTypeDialogState(uint32_t code) : CFileDialogState(code), fFileType(MakeFileType(u"", 0)) {}

void CFileTypeDialogState::ReadFileTypeField(CMedia& media, bool presentWhenNotZero)
{
    const uint8_t present = media.ReadUInt8();
    // With a presence byte of 2, the open dialog reads a type, while the save dialog reads none
    // and goes straight on to the next field.
    if (presentWhenNotZero ? present != 0 : present == 1)
        fFileType = ReadFileType(media);
}

void CFileTypeDialogState::WriteFileTypeField(CMedia& media) const
{
    media.WriteUInt8(HasFileType(fFileType) ? 1 : 0);
    if (HasFileType(fFileType))
        WriteFileType(fFileType, media);
}

COpenFileDialogState::COpenFileDialogState(uint32_t code, CMedia& media) : CFileTypeDialogState(code)
{
    ReadCode(media);
    if (!ReadMarker(media))
        return;
    ReadFolder(media);
    ReadFileTypeField(media, true);
    fAllTypes = media.ReadUInt8() != 0;
    ReadFrame(media);
}

void COpenFileDialogState::SetFileType(const NSArkel::TFileType& type)
{
    // A type with only extensions and code 0 leaves the flag as it was.
    if (type.fTypeCode != 0)
        fAllTypes = false;
    fFileType = type;
}

void COpenFileDialogState::SetAllTypes(bool allTypes)
{
    fAllTypes = allTypes;
    if (allTypes && fFileType.fTypeCode != 0) {
        // Both are cleared because HasFileType accepts either one; a leftover extension would
        // still be written as a type.
        fFileType.fExtensions[0] = 0;
        fFileType.fTypeCode = 0;
    }
}

void COpenFileDialogState::Write(CMedia& media) const
{
    media.WriteUInt32BE(GetKey());
    WriteMarker(media);
    WriteFolder(media);
    WriteFileTypeField(media);
    media.WriteUInt8(fAllTypes ? 1 : 0);
    WriteFrame(media);
}

CSaveFileDialogState::CSaveFileDialogState(uint32_t code, CMedia& media) : CFileTypeDialogState(code)
{
    ReadCode(media);
    // The type comes before the marker here, unlike in the open dialog's record, so it is kept
    // even when the marker is foreign.
    ReadFileTypeField(media, false);
    if (!ReadMarker(media))
        return;
    ReadFolder(media);
    ReadFrame(media);
}

void CSaveFileDialogState::Write(CMedia& media) const
{
    media.WriteUInt32BE(GetKey());
    WriteFileTypeField(media);
    WriteMarker(media);
    WriteFolder(media);
    WriteFrame(media);
}

} // namespace NSTrasko
