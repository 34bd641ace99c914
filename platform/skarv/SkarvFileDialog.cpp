#include "platform/skarv/SkarvFileDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvRegion.h"
#include "platform/skarv/SkarvText.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

namespace {

constexpr int32_t kRowHeight = 18;
constexpr int32_t kListTop = 30;
constexpr int32_t kListBottom = 290;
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

} // namespace

CFileChooserWindow::CFileChooserWindow(EMode mode, std::string folder, std::u16string name,
                                       std::vector<std::string> extensions)
    : fMode(mode), fFolder(std::move(folder)), fName(std::move(name)), fExtensions(std::move(extensions))
{
    Load();
}

std::vector<std::string> CFileChooserWindow::Extensions(const std::vector<TFileTypeDescription>& types)
{
    std::vector<std::string> out;
    for (const TFileTypeDescription& type : types) {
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
            for (char& c : ext)
                c = char(std::tolower((unsigned char)c));
            if (!ext.empty())
                out.push_back(ext);
            start = end + 1;
        }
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

// Files the open dialog offers: those with one of the types' extensions (all without types).
bool CFileChooserWindow::Offered(const std::string& name) const
{
    if (fMode != kOpen || fExtensions.empty())
        return true;
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower((unsigned char)c));
    return std::find(fExtensions.begin(), fExtensions.end(), ext) != fExtensions.end() ||
           std::find(fExtensions.begin(), fExtensions.end(), "*") != fExtensions.end();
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
    FillRect(s, {8, kListTop, kWidth - 8, kListBottom}, kColorWhite);
    DrawBevel(s, {8, kListTop, kWidth - 8, kListBottom}, true);
    const int32_t rows = (kListBottom - kListTop - 4) / kRowHeight;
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
        FillRect(s, {8, kListBottom + 8, kWidth - 8, kListBottom + 28}, kColorWhite);
        DrawBevel(s, {8, kListBottom + 8, kWidth - 8, kListBottom + 28}, true);
        DrawText(s, 12, kListBottom + 12, fName, kColorText, kWidth - 24);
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
        const std::string name = ToUtf8(fName);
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
    if (RectContains(OkRect(), event.fX, event.fY)) {
        Accept();
    } else if (RectContains(CancelRect(), event.fX, event.fY)) {
        Finish(0);
    } else if (event.fY >= kListTop + 2 && event.fY < kListBottom) {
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
        const int32_t rows = (kListBottom - kListTop - 4) / kRowHeight;
        fScroll = std::clamp(fScroll, std::max(0, fSelected - rows + 1), std::max(0, fSelected));
        if (fMode == kSave && !fEntries[size_t(fSelected)].second)
            fName = ToU16(fEntries[size_t(fSelected)].first);
    } else if (fMode == kSave && event.fCode == kKeyBackspace) {
        if (!fName.empty())
            fName.pop_back();
    } else if (fMode == kSave && event.fCode >= 0x20 && event.fCode < 0xE000 && event.fCode != '/' &&
               fName.size() < 255) {
        fName += char16_t(event.fCode);
    }
}

} // namespace NSSkarvImpl
