#pragma once
// What a file dialog remembers between sessions: the folder last shown, the file type last
// chosen and the dialog's frame, for the three kinds of file dialog, with their stored records.
// All integers big-endian; a record starts with the dialog code it belongs to.
#include "libs/arkel/Arkel.h"

#include <cstdint>
#include <memory>

namespace NSTrasko {

class CMedia;

// A dialog's frame on the screen; stored as four 16-bit values (top, left, bottom, right),
// each truncated toward zero.
struct TDialogFrame
{
    float fLeft{0};
    float fTop{0};
    float fRight{0};
    float fBottom{0};
    bool operator==(const TDialogFrame&) const = default;
};

// The stored folder reference: 0xF11E54ED, a byte count and the folder's UTF-8 path. Reading a
// folder that no longer exists raises XNotFound, or gives null when allowMissing is set.
void WriteDirReference(CMedia& media, const NSArkel::IDirSpec& dir);
std::shared_ptr<NSArkel::IDirSpec> ReadDirReference(CMedia& media, bool allowMissing);

// The stored file type: an empty text, the extension list as text, the type code.
void WriteFileType(CMedia& media, const NSArkel::TFileType& type);
NSArkel::TFileType ReadFileType(CMedia& media);

class CFileDialogState
{
public:
    virtual ~CFileDialogState() = default;

    uint32_t GetDialogCode() const { return fCode; }
    std::shared_ptr<NSArkel::IDirSpec> GetFolder() const { return fFolder; }
    // Keeps a copy of the folder; null clears it.
    void SetFolder(const std::shared_ptr<NSArkel::IDirSpec>& folder);
    const TDialogFrame& GetFrame() const { return fFrame; }
    void SetFrame(const TDialogFrame& frame) { fFrame = frame; }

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
    TDialogFrame fFrame;
};

class CFolderDialogState final : public CFileDialogState
{
public:
    explicit CFolderDialogState(uint32_t code) : CFileDialogState(code) {}
    CFolderDialogState(uint32_t code, CMedia& media);
    void Write(CMedia& media) const;
};

// Both file kinds remember a file type and an option; they store the type after a presence
// byte that is 1 when a type is set (a type code or an extension list), so that each reads
// back what it wrote.
class CFileTypeDialogState : public CFileDialogState
{
public:
    const NSArkel::TFileType& GetFileType() const { return fFileType; }
    void SetFileType(const NSArkel::TFileType& type) { fFileType = type; }
    uint32_t GetOption() const { return fOption; }
    void SetOption(uint32_t option) { fOption = option; }

protected:
    explicit CFileTypeDialogState(uint32_t code);
    void ReadFileTypeField(CMedia& media);
    void WriteFileTypeField(CMedia& media) const;

    NSArkel::TFileType fFileType;
    uint32_t fOption{0};
};

// The option is stored as one byte: set or not.
class COpenFileDialogState final : public CFileTypeDialogState
{
public:
    explicit COpenFileDialogState(uint32_t code) : CFileTypeDialogState(code) {}
    COpenFileDialogState(uint32_t code, CMedia& media);
    void Write(CMedia& media) const;
};

// The option is not stored.
class CSaveFileDialogState final : public CFileTypeDialogState
{
public:
    explicit CSaveFileDialogState(uint32_t code) : CFileTypeDialogState(code) {}
    CSaveFileDialogState(uint32_t code, CMedia& media);
    void Write(CMedia& media) const;
};

} // namespace NSTrasko
