#pragma once
// What a file dialog remembers between sessions: the folder last shown, the file type last
// chosen and the dialog's frame, for the three kinds of file dialog, with their stored records.
// All integers big-endian; a record starts with the key of the dialog it belongs to.
#include "framework/CRect.h"

#include "libs/arkel/Arkel.h"

#include <cstdint>
#include <memory>

namespace NSTrasko {

class CMedia;

// The stored folder reference: 0xF11E54ED, a byte count and the folder's UTF-8 path. Reading a
// folder that no longer exists raises XNotFound, or gives null when allowMissing is set.
void WriteDirReference(CMedia& media, const NSArkel::IDirSpec& dir);
std::shared_ptr<NSArkel::IDirSpec> ReadDirReference(CMedia& media, bool allowMissing);

// The dialog's frame (a rectangle) is stored as four 16-bit values (top, left, bottom, right),
// each truncated toward zero; an edge outside the 16-bit range keeps only its low 16 bits.
// Copies and assignments take every field, the key too, and share the folder object.
class CFileDialogState
{
public:
    virtual ~CFileDialogState() = default;

    uint32_t GetKey() const { return fCode; }
    std::shared_ptr<NSArkel::IDirSpec> GetFolder() const { return fFolder; }
    // Keeps a copy of the folder; null clears it.
    void SetFolder(const std::shared_ptr<NSArkel::IDirSpec>& folder);
    const CRect& GetRect() const { return fRect; }
    void SetRect(const CRect& rect) { fRect = rect; }

protected:
    explicit CFileDialogState(uint32_t code) : fCode(code) {}
    CFileDialogState(const CFileDialogState&) = default;
    CFileDialogState& operator=(const CFileDialogState&) = default;

    // The record's first field; XFormatViolation when it names another dialog.
    void ReadCode(CMedia& media) const;
    // Marker "Win": false when the record was written elsewhere and the rest is not read.
    static bool ReadMarker(CMedia& media);
    static void WriteMarker(CMedia& media);
    void ReadFolder(CMedia& media);
    void WriteFolder(CMedia& media) const;
    void ReadFrame(CMedia& media);
    void WriteFrame(CMedia& media) const;

private:
    uint32_t fCode;
    std::shared_ptr<NSArkel::IDirSpec> fFolder;
    CRect fRect;
};

class CFolderDialogState final : public CFileDialogState
{
public:
    explicit CFolderDialogState(uint32_t code) : CFileDialogState(code) {}
    CFolderDialogState(uint32_t code, CMedia& media);
    CFolderDialogState(const CFolderDialogState&) = default;
    CFolderDialogState& operator=(const CFolderDialogState&) = default;
    void Write(CMedia& media) const;
};

// Both file kinds remember a file type and whether all types were shown; they store the type
// after a presence byte that is 1 when a type is set (a type code or an extension list), so that
// each reads back what it wrote. The open state's reader takes a type behind any byte but 0, the
// save state's only behind a 1.
class CFileTypeDialogState : public CFileDialogState
{
public:
    // A copy of the whole record.
    NSArkel::TFileType GetFileType() const { return fFileType; }
    bool GetAllTypes() const { return fAllTypes; }

protected:
    explicit CFileTypeDialogState(uint32_t code);
    CFileTypeDialogState(const CFileTypeDialogState&) = default;
    CFileTypeDialogState& operator=(const CFileTypeDialogState&) = default;
    // Reads a type when the presence byte says so.
    void ReadFileTypeField(CMedia& media, bool presentWhenNotZero);
    void WriteFileTypeField(CMedia& media) const;

    NSArkel::TFileType fFileType;
    bool fAllTypes{false};
};

// All types and a chosen type exclude each other; the flag is stored as one byte.
class COpenFileDialogState final : public CFileTypeDialogState
{
public:
    explicit COpenFileDialogState(uint32_t code) : CFileTypeDialogState(code) {}
    COpenFileDialogState(uint32_t code, CMedia& media);
    COpenFileDialogState(const COpenFileDialogState&) = default;
    COpenFileDialogState& operator=(const COpenFileDialogState&) = default;
    // A type with a type code clears the all-types flag.
    void SetFileType(const NSArkel::TFileType& type);
    // Setting the flag empties the extension list and the type code of a type with a type code.
    void SetAllTypes(bool allTypes);
    void Write(CMedia& media) const;
};

// The file type and the flag are independent; the flag is not stored.
class CSaveFileDialogState final : public CFileTypeDialogState
{
public:
    explicit CSaveFileDialogState(uint32_t code) : CFileTypeDialogState(code) {}
    CSaveFileDialogState(uint32_t code, CMedia& media);
    CSaveFileDialogState(const CSaveFileDialogState&) = default;
    CSaveFileDialogState& operator=(const CSaveFileDialogState&) = default;
    void SetFileType(const NSArkel::TFileType& type) { fFileType = type; }
    void SetAllTypes(bool allTypes) { fAllTypes = allTypes; }
    void Write(CMedia& media) const;
};

} // namespace NSTrasko
