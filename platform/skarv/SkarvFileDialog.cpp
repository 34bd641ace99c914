#include "platform/skarv/SkarvFileDialog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unicode/ubrk.h>

#include "base/UTF8.h"
#include "platform/skarv/SkarvAlert.h"
#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvText.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

namespace {

constexpr uint32_t kColorRefusal = 0xFFB00000;
constexpr size_t kMaxTypedUnits = 1024; // a typed path, never more

// A name as a folder's listing gives it, used only as a path component: any bytes but '/', not
// "." or "..", bounded. Control characters are a name's own: such a file is listed and opens.
bool IsEntryName(const std::string& name)
{
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A name for a new file: no control characters either, which nobody can type again.
bool IsNewName(const std::string& name)
{
    if (!IsEntryName(name))
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The path's bytes as the caller's text carries them (a byte that is no text as a lone
// surrogate), else as UTF-8.
std::string PathOfText(const std::u16string& text)
{
    std::string bytes;
    return NSTextPackage::TryUTF16ToPathBytes(text, bytes) ? bytes : ToUtf8(text);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower((unsigned char)c));
    return text;
}

// The extension of a name, lower case; empty without one.
std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : Lower(name.substr(dot + 1));
}

bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool IsFolder(const std::string& path)
{
    struct stat st
    {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error of looking the path up, 0 when it is there.
int LookUpError(const std::string& path)
{
    struct stat st
    {};
    return stat(path.c_str(), &st) == 0 ? 0 : errno;
}

// Only a name that leads nowhere is missing: one that cannot be reached (a folder on the way that
// may not be searched, a loop of links, a failing disk) is there.
bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

std::string Join(const std::string& folder, const std::string& name)
{
    return folder + (folder == "/" ? "" : "/") + name;
}

// An absolute path with "//", "." and ".." taken out, as the user reads it.
std::string Normalised(const std::string& path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Names as a reader orders them: case folded, a run of digits by its value ("take 2" before
// "take 10"); answers <0, 0 or >0.
int CompareNames(const std::string& a, const std::string& b)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t endA = i, endB = j;
            while (endA < a.size() && digit(a[endA]))
                ++endA;
            while (endB < b.size() && digit(b[endB]))
                ++endB;
            while (i + 1 < endA && a[i] == '0')
                ++i;
            while (j + 1 < endB && b[j] == '0')
                ++j;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            if (const int c = a.compare(i, endA - i, b, j, endB - j))
                return c;
            i = endA;
            j = endB;
            continue;
        }
        const char ca = char(std::tolower((unsigned char)a[i])), cb = char(std::tolower((unsigned char)b[j]));
        if (ca != cb)
            return (unsigned char)ca < (unsigned char)cb ? -1 : 1;
        ++i;
        ++j;
    }
    return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}

// Folders first, then by name as a reader orders them, bytes breaking ties.
bool ListedBefore(const CFileChooserWindow::CEntry& a, const CFileChooserWindow::CEntry& b)
{
    if (a.fIsFolder != b.fIsFolder)
        return a.fIsFolder;
    const int c = CompareNames(a.fName, b.fName);
    return c != 0 ? c < 0 : a.fName < b.fName;
}

// Where a text may be cut: between the characters a reader sees (a letter with its combining marks,
// a surrogate pair, an emoji sequence), never inside one. 0 and the end included.
std::vector<size_t> CharacterEdges(const std::u16string& text)
{
    std::vector<size_t> edges;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* characters = ubrk_open(UBRK_CHARACTER, "", text.data(), int32_t(text.size()), &status);
    if (U_SUCCESS(status))
        for (int32_t at = ubrk_first(characters); at != UBRK_DONE; at = ubrk_next(characters))
            edges.push_back(size_t(at));
    ubrk_close(characters);
    if (edges.empty() || edges.back() != text.size()) {
        // Without the character rules, at least never inside a surrogate pair.
        edges.assign(1, 0);
        for (size_t at = 0; at < text.size(); edges.push_back(at))
            at += (text[at] & 0xFC00) == 0xD800 && at + 1 < text.size() && (text[at + 1] & 0xFC00) == 0xDC00 ? 2 : 1;
    }
    return edges;
}

// The end of a long path, which says where one is: "…/music/loops".
std::u16string TailThatFits(const std::u16string& text, int32_t width)
{
    if (TextWidth(text) <= width)
        return text;
    for (size_t cut = 1; cut < text.size(); ++cut) {
        std::u16string tail = u"\u2026";
        tail.append(text, cut);
        if (TextWidth(tail) <= width)
            return tail;
    }
    return u"\u2026";
}

// The text whole when it is at most width pixels wide; else its start and its end round an
// ellipsis, as many characters as fit (one more at the start when they are odd): a name keeps its
// extension in sight, a path its top and its last folder.
std::u16string MiddleThatFits(const std::u16string& text, int32_t width)
{
    if (TextWidth(text) <= width)
        return text;
    const std::vector<size_t> edges = CharacterEdges(text);
    const size_t characters = edges.size() - 1;
    const auto keeping = [&](size_t kept) {
        std::u16string shown = text.substr(0, edges[(kept + 1) / 2]);
        shown += u"\u2026";
        shown.append(text, edges[characters - kept / 2]);
        return shown;
    };
    size_t low = 0, high = characters - 1;
    while (low < high) {
        const size_t kept = (low + high + 1) / 2;
        if (TextWidth(keeping(kept)) <= width)
            low = kept;
        else
            high = kept - 1;
    }
    return keeping(low);
}

// The words of a text: runs between spaces, tabs and line breaks.
size_t WordCount(const std::u16string& text)
{
    size_t words = 0;
    bool inWord = false;
    for (const char16_t c : text) {
        const bool gap = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029';
        words += !gap && !inWord ? 1 : 0;
        inWord = !gap;
    }
    return words;
}

// A small arrow pointing down, its tip at (x, y).
void DrawDownArrow(const PixelSurface& s, int32_t x, int32_t y)
{
    for (int32_t i = 0; i < 4; ++i)
        FillRect(s, {x - i, y - i, x + i + 1, y - i + 1}, kColorText);
}

} // namespace

CFileChooserWindow::CFileChooserWindow(EMode mode, std::string folder, std::u16string name,
                                       const std::vector<TFileTypeDescription>& types)
    : fMode(mode), fFolder(std::move(folder)), fName(NSTextPackage::PathDisplayText(name))
{
    if (fName.size() > kMaxTypedUnits)
        fName.resize(kMaxTypedUnits);
    fCaret = fName.size();
    for (const TFileTypeDescription& type : types)
        fTypes.push_back({FromBuffer(type.fDescription, 256), Extensions(type),
                          (type.fFlags & (kFileTypeNamesNumberedFiles | kFileTypeProgramAsksToReplace)) != 0});
    // Saving, the type starts as the one the proposed name already has.
    const std::string ext = ExtensionOf(ToUtf8(fName));
    for (size_t i = 0; i < fTypes.size() && fMode == kSave && !ext.empty(); ++i)
        if (Has(fTypes[i].fExtensions, ext)) {
            fType = int32_t(i);
            break;
        }
    Load();
}

std::vector<std::string> CFileChooserWindow::Extensions(const TFileTypeDescription& type)
{
    std::vector<std::string> out;
    const std::string list = ToUtf8(FromBuffer(type.fExtensions, 1025));
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string ext = list.substr(start, end - start);
        if (ext.rfind("*.", 0) == 0)
            ext = ext.substr(2);
        else if (!ext.empty() && ext[0] == '.')
            ext = ext.substr(1);
        if (!ext.empty())
            out.push_back(Lower(ext));
        start = end + 1;
    }
    return out;
}

std::string CFileChooserWindow::HomeFolder()
{
    const char* home = getenv("HOME");
    std::string folder = home && home[0] == '/' ? Normalised(home) : "/";
    return IsFolder(folder) ? folder : "/";
}

std::u16string CFileChooserWindow::Shown(const std::string& bytes)
{
    return NSTextPackage::PathBytesDisplayText(bytes);
}

std::u16string CFileChooserWindow::Quoting(const std::u16string& before, const std::u16string& name,
                                           const std::u16string& after, int32_t width, size_t lines)
{
    const auto sentence = [&](const std::u16string& shown) {
        std::u16string text = before;
        text += u"\u201C";
        text += shown;
        text += u"\u201D";
        text += after;
        return text;
    };
    // No more lines than there are, and every word whole on its line: a name wider than a line
    // would be cut where the line ends.
    const auto fits = [&](const std::u16string& text) {
        const std::vector<std::u16string> wrapped = WrapText(text, width);
        size_t words = 0;
        for (const std::u16string& line : wrapped)
            words += WordCount(line);
        return wrapped.size() <= lines && words == WordCount(text);
    };
    if (fits(sentence(name)))
        return sentence(name);
    // The widest the name may stay.
    int32_t low = 0, high = width;
    while (low < high) {
        const int32_t nameWidth = (low + high + 1) / 2;
        if (fits(sentence(MiddleThatFits(name, nameWidth))))
            low = nameWidth;
        else
            high = nameWidth - 1;
    }
    return sentence(MiddleThatFits(name, low));
}

void CFileChooserWindow::ReplaceQuestion(const std::string& path, std::u16string& title, std::u16string& message)
{
    const size_t slash = path.find_last_of('/');
    const std::u16string name = Shown(path.substr(slash + 1));
    const std::u16string folder = Shown(slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash));
    const size_t anyLines = SIZE_MAX; // the alert grows to hold them
    title = Quoting(u"", name, u" already exists.", CAlertWindow::kTextWidth, anyLines);
    message = Quoting(u"A file of this name is already in ", folder,
                      u". Replacing it overwrites what it holds. Do you want to replace it?", CAlertWindow::kTextWidth,
                      anyLines);
}

std::u16string CFileChooserWindow::Refusal(const std::u16string& before, const std::u16string& name,
                                           const std::u16string& after) const
{
    return Quoting(before, name, after, kMessageWidth, kMessageLines);
}

// What keeps the thing ("file", "folder") of that name from being reached.
std::u16string CFileChooserWindow::Unreachable(int error, const std::u16string& thing, const std::u16string& name) const
{
    if (error == EACCES || error == EPERM)
        return Refusal(u"Access Denied: the " + thing + u" ", name, u" cannot be reached.");
    std::u16string why = u" cannot be opened: "; // in steps: GCC 12 warns falsely on a literal + a temporary
    why += ToU16(strerror(error));
    return Refusal(u"The " + thing + u" ", name, why);
}

std::string CFileChooserWindow::StartFolder(const std::u16string& proposedName, const std::string& lastUsed)
{
    const std::string proposed = PathOfText(proposedName);
    const size_t slash = proposed.find_last_of('/');
    if (slash != std::string::npos && proposed[0] == '/') {
        const std::string folder = Normalised(slash == 0 ? "/" : proposed.substr(0, slash));
        if (IsFolder(folder))
            return folder;
    }
    if (!lastUsed.empty() && lastUsed[0] == '/' && IsFolder(lastUsed))
        return Normalised(lastUsed);
    return HomeFolder();
}

std::u16string CFileChooserWindow::LeafName(const std::u16string& proposedName)
{
    const size_t slash = proposedName.find_last_of(u'/');
    return slash == std::u16string::npos ? proposedName : proposedName.substr(slash + 1);
}

// Files offered: opening, those with an extension of any type; saving, those
// of the chosen type; all when there are no types (or a type takes "*").
bool CFileChooserWindow::Offered(const std::string& name) const
{
    if (fMode == kFolder || fTypes.empty())
        return true;
    const std::string ext = ExtensionOf(name);
    for (size_t i = 0; i < fTypes.size(); ++i) {
        if (fMode == kSave && int32_t(i) != fType)
            continue;
        if (Has(fTypes[i].fExtensions, "*") || (!ext.empty() && Has(fTypes[i].fExtensions, ext)))
            return true;
    }
    return false;
}

TIntRect CFileChooserWindow::ListRect() const
{
    return {8, kListTop, kWidth - 8, fMode == kSave ? kHeight - 104 : fMode == kOpen ? kHeight - 76 : kHeight - 48};
}
// Opening, the field stands where saving has the types.
TIntRect CFileChooserWindow::NameRect() const
{
    return fMode == kSave ? TIntRect{8, kHeight - 96, kWidth - 8, kHeight - 74}
                          : TIntRect{8, kHeight - 68, kWidth - 8, kHeight - 46};
}
TIntRect CFileChooserWindow::TypeRect() const { return {8, kHeight - 68, kWidth - 8, kHeight - 46}; }
TIntRect CFileChooserWindow::OkRect() const { return {kWidth - 192, kHeight - 32, kWidth - 104, kHeight - 8}; }
TIntRect CFileChooserWindow::CancelRect() const { return {kWidth - 96, kHeight - 32, kWidth - 8, kHeight - 8}; }

// The types' list opens upwards from the type field, over the file list.
TIntRect CFileChooserWindow::TypeListRect() const
{
    const TIntRect type = TypeRect();
    const int32_t rows = std::min<int32_t>(int32_t(fTypes.size()), (type.top - kListTop) / kRowHeight);
    return {type.left, type.top - rows * kRowHeight - 4, type.right, type.top};
}

int32_t CFileChooserWindow::VisibleRows() const
{
    const TIntRect list = ListRect();
    return std::max(1, (list.bottom - list.top - 4) / kRowHeight);
}

void CFileChooserWindow::ChooseType(int32_t index)
{
    if (fTypes.empty() || index < 0 || size_t(index) >= fTypes.size())
        return;
    // A name that carries the old type's extension takes the new one's.
    const std::string name = ToUtf8(fName);
    const std::string ext = ExtensionOf(name);
    const std::vector<std::string>& next = fTypes[size_t(index)].fExtensions;
    if (!ext.empty() && Has(fTypes[size_t(fType)].fExtensions, ext) && !next.empty() && next.front() != "*") {
        fName = ToU16(name.substr(0, name.size() - ext.size()) + next.front());
        fCaret = fName.size();
    }
    fType = index;
    Load();
}

std::string CFileChooserWindow::NameWithExtension(const std::string& name) const
{
    if (fTypes.empty())
        return name;
    const std::vector<std::string>& extensions = fTypes[size_t(fType)].fExtensions;
    if (extensions.empty() || Has(extensions, "*") || Has(extensions, ExtensionOf(name)))
        return name;
    return name + "." + extensions.front();
}

// As desktop save dialogs do: "waltz.mid" typed with the list at Wave writes a MIDI file. An
// extension of none of the types keeps the list's.
void CFileChooserWindow::ChooseTypeOfName(const std::string& name)
{
    const std::string ext = ExtensionOf(name);
    if (fTypes.empty() || ext.empty() || Has(fTypes[size_t(fType)].fExtensions, ext))
        return;
    for (size_t i = 0; i < fTypes.size(); ++i)
        if (Has(fTypes[i].fExtensions, ext)) {
            fType = int32_t(i);
            Load(); // the list offers the type's files, should the user come back
            return;
        }
}

void CFileChooserWindow::FocusName(bool selectAll)
{
    fNameFocus = true;
    fListActive = false;
    fCaret = fName.size();
    fNameAllSelected = selectAll && !fName.empty();
    fMessage.clear();
}

void CFileChooserWindow::Load()
{
    fEntries.clear();
    fListProblem.clear();
    fEntries.push_back({"..", true});
    DIR* dir = opendir(fFolder.c_str());
    if (!dir) {
        fListProblem = u"This folder cannot be read: " + ToU16(strerror(errno));
    } else {
        for (;;) {
            errno = 0;
            const dirent* e = readdir(dir);
            if (!e) {
                if (errno != 0)
                    fListProblem = u"Not every entry of this folder could be read: " + ToU16(strerror(errno));
                break;
            }
            const std::string name = e->d_name;
            if (!IsEntryName(name) || name[0] == '.')
                continue;
            bool isFolder = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
                isFolder = IsFolder(Join(fFolder, name)); // where a link leads decides
            if ((fMode == kFolder && !isFolder) || (!isFolder && !Offered(name)))
                continue;
            fEntries.push_back({name, isFolder});
        }
        closedir(dir);
    }
    std::sort(fEntries.begin() + 1, fEntries.end(), ListedBefore);
    fSelected = -1;
    fListActive = false;
    fScroll = 0;
}

void CFileChooserWindow::GoTo(const std::string& folder)
{
    fFolder = folder;
    Load();
}

void CFileChooserWindow::Open(const std::string& name)
{
    if (name == "..") {
        const size_t slash = fFolder.find_last_of('/');
        GoTo(slash == 0 || slash == std::string::npos ? "/" : fFolder.substr(0, slash));
    } else if (IsEntryName(name)) {
        GoTo(Join(fFolder, name));
    }
}

void CFileChooserWindow::Resume()
{
    fResult.clear();
    Reopen();
}

void CFileChooserWindow::ScrollToSelection()
{
    const int32_t rows = VisibleRows();
    fScroll = std::clamp(fScroll, std::max(0, fSelected - rows + 1), std::max(0, fSelected));
}

void CFileChooserWindow::Select(int32_t index)
{
    if (fEntries.empty())
        return;
    fSelected = std::clamp(index, 0, int32_t(fEntries.size()) - 1);
    fListActive = true;
    fNameFocus = false;
    fMessage.clear();
    ScrollToSelection();
    const CEntry& entry = fEntries[size_t(fSelected)];
    if (fMode == kSave && !entry.fIsFolder) {
        // Shown in the field, kept as its bytes: saved unchanged, it replaces that very file.
        fName = Shown(entry.fName);
        fEntryName = entry.fName;
        fCaret = fName.size();
        fNameAllSelected = false;
    }
}

// Return or OK: the chosen folder opens, the chosen file is taken; else the name field's text
// is; the folder chooser takes the folder shown (its OK takes a chosen folder).
void CFileChooserWindow::Accept()
{
    fMessage.clear();
    const bool listChoice = fListActive && fSelected >= 0 && size_t(fSelected) < fEntries.size();
    const CEntry* chosen = listChoice ? &fEntries[size_t(fSelected)] : nullptr;
    if (chosen && chosen->fIsFolder) {
        Open(chosen->fName);
        return;
    }
    if (fMode == kSave) {
        AcceptName();
    } else if (fMode == kFolder) {
        fResult = fFolder;
        Finish(kChosen);
    } else if (chosen) {
        fResult = Join(fFolder, chosen->fName);
        Finish(kChosen);
    } else {
        AcceptName();
    }
}

// The name field's text: a name in the folder shown, or a path ("/…", "~", "~/…" or relative to
// the folder) whose folder must exist; a folder's name or path opens that folder. Opening, a
// file's name or path opens that file; saving, the name gets its type.
void CFileChooserWindow::AcceptName()
{
    std::string typed = !fEntryName.empty() && fName == Shown(fEntryName) ? fEntryName : ToUtf8(fName);
    if (typed.empty())
        return;
    if (typed.find('/') != std::string::npos || typed == "~") {
        std::string path = typed;
        if (path == "~" || path.rfind("~/", 0) == 0)
            path = HomeFolder() + "/" + path.substr(std::min<size_t>(path.size(), 2));
        else if (path[0] != '/')
            path = Join(fFolder, path);
        const size_t slash = path.find_last_of('/');
        const std::string folder = Normalised(slash == 0 ? "/" : path.substr(0, slash));
        std::string leaf = path.substr(slash + 1);
        if (!IsFolder(folder)) {
            const int error = LookUpError(folder); // 0: something else than a folder
            fMessage = error == 0 || IsMissing(error) ? Refusal(u"There is no folder ", Shown(folder), u".")
                                                      : Unreachable(error, u"folder", Shown(folder));
            return;
        }
        GoTo(folder);
        if (leaf == "..")
            Open(leaf);
        if (leaf.empty() || leaf == "." || leaf == "..")
            leaf.clear();
        fName = Shown(leaf);
        fCaret = fName.size();
        fNameAllSelected = false;
        typed = leaf;
        if (typed.empty())
            return;
    }
    if (IsEntryName(typed) && IsFolder(Join(fFolder, typed))) {
        Open(typed);
        fName.clear();
        fCaret = 0;
        return;
    }
    struct stat st
    {};
    if (fMode == kOpen) {
        const std::string path = Join(fFolder, typed);
        const int error = IsEntryName(typed) ? LookUpError(path) : ENOENT;
        if (error != 0) {
            fMessage = IsMissing(error) ? Refusal(u"There is no file ", Shown(typed), u" in this folder.")
                                        : Unreachable(error, u"file", Shown(typed));
            return;
        }
        fResult = path;
        Finish(kChosen);
        return;
    }
    ChooseTypeOfName(typed);
    const std::string name = NameWithExtension(typed);
    const std::string path = Join(fFolder, name);
    // A name the user could not type is still one to replace when the folder holds it.
    if (!IsNewName(name) && !(IsEntryName(name) && lstat(path.c_str(), &st) == 0)) {
        fMessage = Refusal(u"", Shown(name), u" cannot be the name of a file.");
        return;
    }
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        GoTo(path);
        fName.clear();
        fCaret = 0;
        return;
    }
    fResult = path;
    const bool programAsks = !fTypes.empty() && fTypes[size_t(fType)].fProgramAsks;
    // A save goes through a link to where it leads: a link to no file yet replaces nothing.
    Finish(stat(path.c_str(), &st) == 0 && !programAsks ? kAskReplace : kChosen);
}

void CFileChooserWindow::PaintTypeList(const PixelSurface& s) const
{
    const TIntRect r = TypeListRect();
    FillRect(s, r, kColorWhite);
    FrameRect(s, r, kColorText);
    const int32_t rows = (r.bottom - r.top - 4) / kRowHeight;
    const int32_t first = std::clamp(fTypeHot - rows + 1, 0, std::max(0, int32_t(fTypes.size()) - rows));
    for (int32_t i = 0; i < rows && size_t(first + i) < fTypes.size(); ++i) {
        const int32_t top = r.top + 2 + i * kRowHeight;
        const bool hot = first + i == fTypeHot;
        if (hot)
            FillRect(s, {r.left + 2, top, r.right - 2, top + kRowHeight}, kColorHighlight);
        const CType& type = fTypes[size_t(first + i)];
        std::u16string text = type.fDescription;
        if (!type.fExtensions.empty())
            text += u" (*." + ToU16(type.fExtensions.front()) + u")";
        DrawText(s, r.left + 6, top + 3, text, hot ? kColorHighlightText : kColorText, r.right - r.left - 12);
    }
}

void CFileChooserWindow::Paint(const PixelSurface& s)
{
    FillRect(s, {0, 0, s.width, s.height}, kColorFace);
    DrawText(s, 8, 8, TailThatFits(Shown(fFolder), kWidth - 16), kColorText, kWidth - 16);
    const TIntRect list = ListRect();
    FillRect(s, list, kColorWhite);
    DrawBevel(s, list, true);
    const int32_t rows = VisibleRows();
    const bool scrolls = int32_t(fEntries.size()) > rows;
    const int32_t textRight = list.right - (scrolls ? 16 : 4);
    for (int32_t i = 0; i < rows && size_t(fScroll + i) < fEntries.size(); ++i) {
        const CEntry& entry = fEntries[size_t(fScroll + i)];
        const int32_t top = list.top + 2 + i * kRowHeight;
        const bool selected = fScroll + i == fSelected;
        if (selected)
            FillRect(s, {list.left + 2, top, textRight, top + kRowHeight}, kColorHighlight);
        DrawText(s, list.left + 6, top + 3, Shown(entry.fIsFolder ? entry.fName + "/" : entry.fName),
                 selected ? kColorHighlightText : kColorText, textRight - list.left - 10);
    }
    if (!fListProblem.empty()) {
        // Said where the entries would be, so an empty list never looks like an empty folder.
        const int32_t top = list.top + 2 + int32_t(fEntries.size() - size_t(fScroll)) * kRowHeight + 4;
        const std::vector<std::u16string> lines = WrapText(fListProblem, textRight - list.left - 12);
        for (size_t i = 0; i < lines.size() && top + int32_t(i + 1) * 16 < list.bottom; ++i)
            DrawText(s, list.left + 6, top + int32_t(i) * 16, lines[i], kColorRefusal, textRight - list.left - 12);
    }
    if (scrolls) {
        // The thumb shows how much of the folder is in view, and where.
        const TIntRect track{list.right - 14, list.top + 2, list.right - 2, list.bottom - 2};
        FillRect(s, track, kColorFace);
        const int32_t height = track.bottom - track.top;
        const int32_t count = int32_t(fEntries.size());
        const int32_t thumb = std::max(12, int32_t(int64_t(height) * rows / count));
        const int32_t top = track.top + int32_t(int64_t(height - thumb) * fScroll / std::max(1, count - rows));
        FillRect(s, {track.left, top, track.right, top + thumb}, kColorFace);
        DrawBevel(s, {track.left, top, track.right, top + thumb}, false);
    }
    if (fMode != kFolder) {
        const TIntRect name = NameRect();
        FillRect(s, name, kColorWhite);
        DrawBevel(s, name, true);
        const int32_t left = name.left + 4;
        const std::u16string shown = TailThatFits(fName, name.right - name.left - 8);
        if (fMode == kOpen && !fNameFocus && fName.empty()) {
            // Says what the field is for until it is used.
            DrawText(s, left, name.top + 4, u"Type a path or a name (/, ~ or Ctrl+L)", kColorGrayText,
                     name.right - name.left - 8);
        } else if (fNameAllSelected && !fName.empty()) {
            FillRect(s, {left, name.top + 3, left + TextWidth(shown), name.bottom - 3}, kColorHighlight);
            DrawText(s, left, name.top + 4, shown, kColorHighlightText, name.right - name.left - 8);
        } else {
            DrawText(s, left, name.top + 4, shown, kColorText, name.right - name.left - 8);
            const int32_t caret = shown.size() == fName.size()
                                      ? left + TextWidth(fName.substr(0, fCaret))
                                      : left + TextWidth(shown) - TextWidth(fName.substr(fCaret));
            if (fMode == kSave || fNameFocus)
                FillRect(s, {caret, name.top + 3, caret + 1, name.bottom - 3}, kColorText);
        }
    }
    if (fMode == kSave) {
        if (!fTypes.empty()) {
            // The type: a drop-down list, its arrow at the right.
            const TIntRect r = TypeRect();
            FillRect(s, r, kColorWhite);
            DrawBevel(s, r, true);
            const TIntRect button{r.right - 20, r.top + 2, r.right - 2, r.bottom - 2};
            FillRect(s, button, kColorFace);
            DrawBevel(s, button, false);
            DrawDownArrow(s, (button.left + button.right) / 2, (button.top + button.bottom) / 2 + 2);
            const CType& type = fTypes[size_t(fType)];
            std::u16string text = type.fDescription;
            if (!type.fExtensions.empty())
                text += u" (*." + ToU16(type.fExtensions.front()) + u")";
            DrawText(s, r.left + 6, r.top + 4, text, kColorText, button.left - r.left - 10);
        }
    }
    const std::u16string okLabel = fMode == kSave ? u"Save" : fMode == kOpen ? u"Open" : u"Choose";
    for (const auto& [r, label] : {std::pair{OkRect(), okLabel}, std::pair{CancelRect(), std::u16string(u"Cancel")}}) {
        DrawBevel(s, r, false);
        DrawText(s, r.left + std::max(4, (r.right - r.left - TextWidth(label)) / 2), r.top + 6, label, kColorText, 80);
    }
    if (!fMessage.empty()) {
        const int32_t width = kMessageWidth;
        const std::vector<std::u16string> lines = WrapText(fMessage, width);
        for (size_t i = 0; i < lines.size() && i < kMessageLines; ++i)
            DrawText(s, kMessageLeft, kMessageTop + int32_t(i) * kMessageLineHeight, lines[i], kColorRefusal, width);
    }
    if (fTypeListOpen)
        PaintTypeList(s);
}

void CFileChooserWindow::Mouse(const CInputEvent& event)
{
    if (event.fType == CInputEvent::kWheel) {
        if (fTypeListOpen)
            fTypeHot = std::clamp(fTypeHot - event.fDelta, 0, int32_t(fTypes.size()) - 1);
        else
            fScroll = std::clamp(fScroll - event.fDelta * 3, 0, std::max(0, int32_t(fEntries.size()) - VisibleRows()));
        return;
    }
    if (event.fType != CInputEvent::kMouseDown)
        return;
    if (fTypeListOpen) {
        // A row takes its type; a press anywhere else closes the list.
        const TIntRect r = TypeListRect();
        fTypeListOpen = false;
        if (r.Contains(event.fX, event.fY)) {
            const int32_t rows = (r.bottom - r.top - 4) / kRowHeight;
            const int32_t first = std::clamp(fTypeHot - rows + 1, 0, std::max(0, int32_t(fTypes.size()) - rows));
            const int32_t row = (event.fY - r.top - 2) / kRowHeight;
            if (row >= 0 && row < rows)
                ChooseType(first + row);
        }
        return;
    }
    const TIntRect list = ListRect();
    if (OkRect().Contains(event.fX, event.fY)) {
        if (fMode == kFolder) {
            fResult = fSelected > 0 ? Join(fFolder, fEntries[size_t(fSelected)].fName) : fFolder;
            Finish(kChosen);
            return;
        }
        Accept();
    } else if (CancelRect().Contains(event.fX, event.fY)) {
        Finish(0);
    } else if (fMode == kSave && !fTypes.empty() && TypeRect().Contains(event.fX, event.fY)) {
        fTypeListOpen = true;
        fTypeHot = fType;
    } else if (fMode != kFolder && NameRect().Contains(event.fX, event.fY)) {
        FocusName(false);
        for (size_t i = 0; i < fName.size(); ++i)
            if (NameRect().left + 4 + TextWidth(fName.substr(0, i + 1)) > event.fX) {
                fCaret = i;
                break;
            }
    } else if (event.fY >= list.top + 2 && event.fY < list.bottom && event.fX >= list.left && event.fX < list.right) {
        const int32_t index = fScroll + (event.fY - list.top - 2) / kRowHeight;
        if (size_t(index) >= fEntries.size())
            return;
        if (event.fClicks == 2 && index == fSelected) {
            const CEntry entry = fEntries[size_t(index)];
            if (entry.fIsFolder)
                Open(entry.fName);
            else
                Accept();
            return;
        }
        Select(index);
    }
}

void CFileChooserWindow::TypeKey(const CInputEvent& event)
{
    const int32_t last = int32_t(fTypes.size()) - 1;
    switch (event.fCode) {
    case kKeyEscape:
        fTypeListOpen = false;
        break;
    case kKeyReturn:
    case kKeyEnter:
        fTypeListOpen = false;
        ChooseType(fTypeHot);
        break;
    case kKeyUp:
    case kKeyDown:
        // Alt with an arrow closes the list again, keeping the type.
        if (event.fModifiers & kModifierAlt)
            fTypeListOpen = false;
        else
            fTypeHot = std::clamp(fTypeHot + (event.fCode == kKeyDown ? 1 : -1), 0, last);
        break;
    case kKeyHome:
        fTypeHot = 0;
        break;
    case kKeyEnd:
        fTypeHot = last;
        break;
    default:
        break;
    }
}

void CFileChooserWindow::NameKey(const CInputEvent& event)
{
    const uint32_t code = event.fCode;
    const bool command = (event.fModifiers & (kModifierControl | kModifierAlt | kModifierMeta)) != 0;
    const auto erase = [&](size_t from, size_t to) {
        fName.erase(from, to - from);
        fCaret = from;
    };
    if (command) {
        if ((event.fModifiers & kModifierControl) && (code == 'a' || code == 'A'))
            fNameAllSelected = !fName.empty();
        return; // a command key types nothing
    }
    const bool all = fNameAllSelected;
    fNameAllSelected = false;
    switch (code) {
    case kKeyBackspace:
        if (all)
            erase(0, fName.size());
        else if (fCaret > 0)
            erase(fCaret - 1, fCaret);
        break;
    case kKeyDelete:
        if (all)
            erase(0, fName.size());
        else if (fCaret < fName.size())
            erase(fCaret, fCaret + 1);
        break;
    case kKeyLeft:
        fCaret = all ? 0 : fCaret - (fCaret > 0 ? 1 : 0);
        break;
    case kKeyRight:
        fCaret = all ? fName.size() : std::min(fName.size(), fCaret + 1);
        break;
    case kKeyHome:
        fCaret = 0;
        break;
    case kKeyEnd:
        fCaret = fName.size();
        break;
    default: {
        if (code < 0x20 || code == 0x7F || (code >= 0xE000 && code < 0xF900) || code > 0x10FFFF)
            return;
        std::u16string typed;
        if (code > 0xFFFF) {
            typed += char16_t(0xD800 + ((code - 0x10000) >> 10));
            typed += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            typed += char16_t(code);
        }
        if (all)
            erase(0, fName.size());
        if (fName.size() + typed.size() > kMaxTypedUnits)
            return;
        fName.insert(fCaret, typed);
        fCaret += typed.size();
        break;
    }
    }
    fListActive = false;
    fMessage.clear();
}

void CFileChooserWindow::Key(const CInputEvent& event)
{
    if (event.fType != CInputEvent::kKeyDown)
        return;
    if (fTypeListOpen) {
        TypeKey(event);
        return;
    }
    const uint32_t code = event.fCode;
    const bool alt = (event.fModifiers & kModifierAlt) != 0;
    const int32_t last = int32_t(fEntries.size()) - 1;
    const int32_t page = std::max(1, VisibleRows() - 1);
    const bool command = (event.fModifiers & (kModifierControl | kModifierAlt | kModifierMeta)) != 0;
    if (code == kKeyEscape) {
        Finish(0);
    } else if (code == kKeyReturn || code == kKeyEnter) {
        Accept();
    } else if (fMode != kFolder && (event.fModifiers & kModifierControl) && (code == 'l' || code == 'L')) {
        // Ctrl+L: the field takes the keyboard, its text selected, as a desktop's location bar.
        FocusName(true);
    } else if (fMode == kSave && !fTypes.empty() && ((alt && code == kKeyDown) || code == kKeyF1 + 3)) {
        // Alt+Down or F4 opens the types' list, as a desktop drop-down list does.
        fTypeListOpen = true;
        fTypeHot = fType;
    } else if (code == kKeyDown) {
        Select(fSelected + 1);
    } else if (code == kKeyUp) {
        Select(fSelected < 0 ? last : fSelected - 1);
    } else if (code == kKeyPageDown) {
        Select(fSelected + page);
    } else if (code == kKeyPageUp) {
        Select(fSelected - page);
    } else if (fMode == kSave || (fMode == kOpen && fNameFocus)) {
        NameKey(event);
    } else if (fMode == kOpen && !command && (code == '/' || code == '~')) {
        // A path begins: it goes to the field, in place of what was there.
        fName.clear();
        FocusName(false);
        NameKey(event);
    } else if (code == kKeyHome) {
        Select(0);
    } else if (code == kKeyEnd) {
        Select(last);
    } else if (!command && code > 0x20 && code <= 0xFFFF && !(code >= 0xE000 && code < 0xF900)) {
        // A typed character goes to the next entry that starts with it.
        for (int32_t step = 1; step <= last + 1; ++step) {
            const int32_t index = (std::max(fSelected, 0) + step) % (last + 1);
            const std::u16string name = Shown(fEntries[size_t(index)].fName);
            if (index > 0 && !name.empty() && Folded(name[0]) == Folded(char16_t(code))) {
                Select(index);
                break;
            }
        }
    }
}

} // namespace NSSkarvImpl
