#include "platform/skarv/SkarvFileDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvText.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

namespace {

constexpr int32_t kRowHeight = 18;
constexpr int32_t kListTop = 30;
constexpr size_t kMaxDirectoryEntries = 4096;

// A file name from the outside (directory listing, typed text) is used only
// as a path component: no separators, no control characters, bounded.
bool IsSafeName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/')
            return false;
    return true;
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

} // namespace

CFileChooserWindow::CFileChooserWindow(EMode mode, std::string folder, std::u16string name,
                                       const std::vector<TFileTypeDescription>& types)
    : fMode(mode), fFolder(std::move(folder)), fName(std::move(name))
{
    for (const TFileTypeDescription& type : types)
        fTypes.push_back({FromBuffer(type.fDescription, 256), Extensions(type)});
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

std::string CFileChooserWindow::StartFolder()
{
    const char* home = getenv("HOME");
    std::string folder = home && home[0] == '/' ? home : "/";
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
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

int32_t CFileChooserWindow::ListBottom() const { return fMode == kSave ? kHeight - 98 : kHeight - 70; }

TIntRect CFileChooserWindow::TypeRect() const { return {8, kHeight - 62, kWidth - 8, kHeight - 42}; }

void CFileChooserWindow::ChooseType(int32_t index)
{
    if (fTypes.empty())
        return;
    const int32_t n = int32_t(fTypes.size());
    index = ((index % n) + n) % n;
    // A name that carries the old type's extension takes the new one's.
    const std::string name = ToUtf8(fName);
    const std::string ext = ExtensionOf(name);
    const std::vector<std::string>& next = fTypes[size_t(index)].fExtensions;
    if (!ext.empty() && Has(fTypes[size_t(fType)].fExtensions, ext) && !next.empty() && next.front() != "*")
        fName = ToU16(name.substr(0, name.size() - ext.size()) + next.front());
    fType = index;
    Load();
}

std::u16string CFileChooserWindow::NameWithExtension() const
{
    if (fTypes.empty())
        return fName;
    const std::vector<std::string>& extensions = fTypes[size_t(fType)].fExtensions;
    if (extensions.empty() || Has(extensions, "*") || Has(extensions, ExtensionOf(ToUtf8(fName))))
        return fName;
    return fName + u"." + ToU16(extensions.front());
}

void CFileChooserWindow::Load()
{
    fEntries.clear();
    fEntries.push_back({"..", true});
    if (DIR* dir = opendir(fFolder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (!IsSafeName(name) || name[0] == '.')
                continue;
            struct stat st
            {};
            const bool isDir = stat((fFolder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            if ((fMode == kFolder && !isDir) || (!isDir && !Offered(name)))
                continue;
            fEntries.push_back({name, isDir});
            if (fEntries.size() >= kMaxDirectoryEntries)
                break;
        }
        closedir(dir);
    }
    std::sort(fEntries.begin() + 1, fEntries.end(),
              [](const auto& a, const auto& b) { return a.second != b.second ? a.second : a.first < b.first; });
    fSelected = -1;
    fScroll = 0;
}

TIntRect CFileChooserWindow::OkRect() const { return {kWidth - 192, kHeight - 32, kWidth - 104, kHeight - 8}; }
TIntRect CFileChooserWindow::CancelRect() const { return {kWidth - 96, kHeight - 32, kWidth - 8, kHeight - 8}; }

void CFileChooserWindow::Paint(const PixelSurface& s)
{
    FillRect(s, {0, 0, s.width, s.height}, kColorFace);
    DrawText(s, 8, 8, ToU16(fFolder), kColorText, kWidth - 16);
    FillRect(s, {8, kListTop, kWidth - 8, ListBottom()}, kColorWhite);
    DrawBevel(s, {8, kListTop, kWidth - 8, ListBottom()}, true);
    const int32_t rows = (ListBottom() - kListTop - 4) / kRowHeight;
    for (int32_t i = 0; i < rows && size_t(fScroll + i) < fEntries.size(); ++i) {
        const auto& [name, isDir] = fEntries[size_t(fScroll + i)];
        const int32_t top = kListTop + 2 + i * kRowHeight;
        const bool selected = fScroll + i == fSelected;
        if (selected)
            FillRect(s, {10, top, kWidth - 10, top + kRowHeight}, kColorHighlight);
        DrawText(s, 14, top + 3, ToU16(isDir ? name + "/" : name), selected ? kColorHighlightText : kColorText,
                 kWidth - 30);
    }
    if (fMode == kSave) {
        FillRect(s, {8, ListBottom() + 8, kWidth - 8, ListBottom() + 28}, kColorWhite);
        DrawBevel(s, {8, ListBottom() + 8, kWidth - 8, ListBottom() + 28}, true);
        DrawText(s, 12, ListBottom() + 12, fName, kColorText, kWidth - 24);
        if (!fTypes.empty()) {
            // The type: a click (or Page Up, Page Down) takes the next one.
            const TIntRect r = TypeRect();
            DrawBevel(s, r, false);
            const CType& type = fTypes[size_t(fType)];
            std::u16string text = u"Type: " + type.fDescription;
            if (!type.fExtensions.empty())
                text += u" (*." + ToU16(type.fExtensions.front()) + u")";
            DrawText(s, r.left + 6, r.top + 4, text, kColorText, r.right - r.left - 12);
        }
    }
    for (const auto& [r, label] :
         {std::pair{OkRect(), std::u16string(u"OK")}, std::pair{CancelRect(), std::u16string(u"Cancel")}}) {
        DrawBevel(s, r, false);
        DrawText(s, r.left + 8, r.top + 6, label, kColorText, 80);
    }
}

void CFileChooserWindow::Accept()
{
    if (fSelected >= 0 && fEntries[size_t(fSelected)].second && fMode != kFolder) {
        Open(fEntries[size_t(fSelected)].first);
        return;
    }
    if (fMode == kSave) {
        const std::string name = ToUtf8(NameWithExtension());
        if (!IsSafeName(name))
            return;
        fResult = fFolder + (fFolder == "/" ? "" : "/") + name;
    } else if (fMode == kFolder) {
        fResult = fSelected > 0 ? fFolder + "/" + fEntries[size_t(fSelected)].first : fFolder;
    } else {
        if (fSelected <= 0)
            return;
        fResult = fFolder + (fFolder == "/" ? "" : "/") + fEntries[size_t(fSelected)].first;
    }
    Finish(1);
}

void CFileChooserWindow::Open(const std::string& name)
{
    if (name == "..") {
        const size_t slash = fFolder.find_last_of('/');
        fFolder = slash == 0 || slash == std::string::npos ? "/" : fFolder.substr(0, slash);
    } else if (IsSafeName(name)) {
        fFolder = fFolder + (fFolder == "/" ? "" : "/") + name;
    }
    Load();
}

void CFileChooserWindow::Mouse(const CInputEvent& event)
{
    if (event.fType == CInputEvent::kWheel) {
        fScroll = std::clamp(fScroll - event.fDelta * 3, 0, std::max(0, int32_t(fEntries.size()) - 1));
        return;
    }
    if (event.fType != CInputEvent::kMouseDown)
        return;
    if (OkRect().Contains(event.fX, event.fY)) {
        Accept();
    } else if (fMode == kSave && !fTypes.empty() && TypeRect().Contains(event.fX, event.fY)) {
        ChooseType(fType + ((event.fModifiers & kModifierShift) ? -1 : 1));
    } else if (CancelRect().Contains(event.fX, event.fY)) {
        Finish(0);
    } else if (event.fY >= kListTop + 2 && event.fY < ListBottom()) {
        const int32_t index = fScroll + (event.fY - kListTop - 2) / kRowHeight;
        if (size_t(index) < fEntries.size()) {
            if (event.fClicks == 2 && index == fSelected) {
                if (fEntries[size_t(index)].second)
                    Open(fEntries[size_t(index)].first);
                else
                    Accept();
                return;
            }
            fSelected = index;
            if (fMode == kSave && !fEntries[size_t(index)].second)
                fName = ToU16(fEntries[size_t(index)].first);
        }
    }
}

void CFileChooserWindow::Key(const CInputEvent& event)
{
    if (event.fType != CInputEvent::kKeyDown)
        return;
    if (event.fCode == kKeyEscape) {
        Finish(0);
    } else if (event.fCode == kKeyReturn || event.fCode == kKeyEnter) {
        Accept();
    } else if (event.fCode == kKeyDown || event.fCode == kKeyUp) {
        const int32_t n = int32_t(fEntries.size());
        fSelected = std::clamp(fSelected + (event.fCode == kKeyDown ? 1 : -1), 0, n - 1);
        const int32_t rows = (ListBottom() - kListTop - 4) / kRowHeight;
        fScroll = std::clamp(fScroll, std::max(0, fSelected - rows + 1), std::max(0, fSelected));
        if (fMode == kSave && !fEntries[size_t(fSelected)].second)
            fName = ToU16(fEntries[size_t(fSelected)].first);
    } else if (fMode == kSave && (event.fCode == kKeyPageDown || event.fCode == kKeyPageUp)) {
        ChooseType(fType + (event.fCode == kKeyPageDown ? 1 : -1));
    } else if (fMode == kSave && event.fCode == kKeyBackspace) {
        if (!fName.empty())
            fName.pop_back();
    } else if (fMode == kSave && event.fCode >= 0x20 && event.fCode < 0xE000 && event.fCode != '/' &&
               fName.size() < 255) {
        fName += char16_t(event.fCode);
    }
}

} // namespace NSSkarvImpl
