#pragma once

// The library's file chooser: one folder's entries (every one but the hidden ones, folders
// first, sorted), a name field, a drop-down list of file types when saving, OK and Cancel. Open
// offers files with any of the types' extensions; Save offers those of the chosen type and gives
// the name its extension, or takes the type whose extension the typed name ends with. A typed
// path goes to its folder (and opens or names its file), or is refused with a word in the
// window; opening, "/", "~" and Ctrl+L put the keyboard in the field. Names are the bytes on
// disk, shown with each byte that is no text as U+FFFD and control characters escaped.

#include <string>
#include <vector>

#include "platform/skarv/SkarvSmallWindow.h"

namespace NSSkarvImpl {

class CFileChooserWindow final : public CSmallWindow
{
public:
    enum EMode { kOpen, kSave, kFolder };
    // Answers besides 0 (cancelled): a chosen file or folder; or, saving, a chosen file that
    // exists already, which the caller asks about before taking it (Resume when the user declines).
    static constexpr int32_t kChosen = 1;
    static constexpr int32_t kAskReplace = 2;

    CFileChooserWindow(EMode mode, std::string folder, std::u16string name,
                       const std::vector<NSSkarv::TFileTypeDescription>& types);

    static constexpr int32_t kWidth = 560;
    static constexpr int32_t kHeight = 400;
    static constexpr int32_t kRowHeight = 18;
    static constexpr int32_t kListTop = 30;

    // The chosen path once answered.
    const std::string& Result() const { return fResult; }
    // The chosen file type (saving).
    int32_t TypeIndex() const { return fType; }
    // The folder shown.
    const std::string& Folder() const { return fFolder; }
    // The folder's entries as listed, ".." first; true for a folder.
    struct CEntry
    {
        std::string fName;
        bool fIsFolder;
    };
    const std::vector<CEntry>& Entries() const { return fEntries; }
    // Why the folder's entries are missing; empty when it was read.
    const std::u16string& ListProblem() const { return fListProblem; }
    // What was refused (a typed path, a name); empty when nothing was.
    const std::u16string& Message() const { return fMessage; }
    const std::u16string& Name() const { return fName; }
    // Opening: whether the keys go to the name field rather than the list.
    bool NameFocused() const { return fNameFocus; }
    bool TypeListOpen() const { return fTypeListOpen; }
    // Back to the user after a declined replace question.
    void Resume();

    void Paint(const PixelSurface& surface) override;
    void Mouse(const CInputEvent& event) override;
    void Key(const CInputEvent& event) override;

    NSSkarv::TIntRect ListRect() const;
    NSSkarv::TIntRect NameRect() const;
    NSSkarv::TIntRect TypeRect() const;
    // The drop-down list of types while it is open.
    NSSkarv::TIntRect TypeListRect() const;
    NSSkarv::TIntRect OkRect() const;
    NSSkarv::TIntRect CancelRect() const;

    // The extensions of a ";"-separated list ("wav;aif", "*.wav"), lower case.
    static std::vector<std::string> Extensions(const NSSkarv::TFileTypeDescription& type);
    // Where a chooser starts: the folder a proposed name carries (a document's, when saving),
    // else the folder last used with this dialog, else the home folder; each only when it is
    // a folder now.
    static std::string StartFolder(const std::u16string& proposedName, const std::string& lastUsed);
    // The proposed name without its folder.
    static std::u16string LeafName(const std::u16string& proposedName);
    static std::string HomeFolder();
    // A name or path as the chooser shows it.
    static std::u16string Shown(const std::string& bytes);
    // A sentence that quotes a name: before “name” after, the name shortened in its middle (an
    // ellipsis between characters, never inside one) as little as lets the sentence wrap to at most
    // `lines` lines of `width` pixels with none of its words cut across lines, so that the words
    // round the name always show.
    static std::u16string Quoting(const std::u16string& before, const std::u16string& name, const std::u16string& after,
                                  int32_t width, size_t lines);
    // The question asked before a save replaces the file at path, as the alert's text column shows
    // it: the title names the file, the message its folder.
    static void ReplaceQuestion(const std::string& path, std::u16string& title, std::u16string& message);

    // The refusal's lines under the types, left of the buttons (OK's left is 16 further).
    static constexpr int32_t kMessageLeft = 8;
    static constexpr int32_t kMessageTop = kHeight - 38;
    static constexpr int32_t kMessageWidth = kWidth - 192 - 16;
    static constexpr size_t kMessageLines = 2;
    static constexpr int32_t kMessageLineHeight = 16;

private:
    struct CType
    {
        std::u16string fDescription;
        std::vector<std::string> fExtensions;
        bool fProgramAsks; // before replacing the chosen file (numbered files, or its own question)
    };

    bool Offered(const std::string& name) const;
    int32_t VisibleRows() const;
    void ChooseType(int32_t index);
    // The name with the chosen type's extension (unless it has one of the type's already).
    std::string NameWithExtension(const std::string& name) const;
    // Saving: the type whose extension a typed name ends with, when it is not the chosen one's.
    void ChooseTypeOfName(const std::string& name);
    void FocusName(bool selectAll);
    void Load();
    void Accept();
    void AcceptName();
    void Open(const std::string& name);
    void GoTo(const std::string& folder);
    void Select(int32_t index);
    void ScrollToSelection();
    void TypeKey(const CInputEvent& event);
    void NameKey(const CInputEvent& event);
    void PaintTypeList(const PixelSurface& s) const;
    // A refusal that quotes a name, fitted to the message's lines.
    std::u16string Refusal(const std::u16string& before, const std::u16string& name, const std::u16string& after) const;
    std::u16string Unreachable(int error, const std::u16string& thing, const std::u16string& name) const;

    EMode fMode;
    std::string fFolder;
    std::u16string fName;
    std::string fEntryName; // saving: the listed name copied into the field, as its bytes
    bool fNameFocus{false}; // opening: the field has the keyboard
    size_t fCaret{0};
    bool fNameAllSelected{false};
    std::vector<CType> fTypes;
    int32_t fType{0};
    bool fTypeListOpen{false};
    int32_t fTypeHot{0};
    std::vector<CEntry> fEntries;
    int32_t fSelected{-1};
    bool fListActive{false}; // the last thing the user did was in the list, not the name
    int32_t fScroll{0};
    std::u16string fListProblem;
    std::u16string fMessage;
    std::string fResult;
};

} // namespace NSSkarvImpl
