// Modal services: alerts, popup menus and the menu bar, file dialogs and the
// save-changes question. Headless answers come from scripts; otherwise the
// library shows its own small modal windows.

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvDraw.h"

namespace NSSkarvImpl {

namespace {

constexpr int32_t kMenuBarHeight = 20;
constexpr int32_t kRowHeight = 18;
constexpr int32_t kSeparatorHeight = 7;
constexpr size_t kMaxDirectoryEntries = 4096;

bool IsSelectable(const TMenuItem& item) { return item.fText[0] != 0 && (item.fFlags & kMenuItemEnabled); }

// A file name from the outside (directory listing, typed text, script) is used
// only as a path component: no separators, no control characters, bounded.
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

// "file://" + the absolute path, percent-encoded outside the unreserved set.
std::string MakeFileUrl(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            url += char(c);
        else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

// Checks a file URL: bounded, absolute, no control characters once decoded.
bool CheckFileUrl(const std::string& url, std::string* path)
{
    if (url.size() > kMaxFileUrlBytes || url.rfind("file:///", 0) != 0)
        return false;
    std::string decoded;
    for (size_t i = 7; i < url.size(); ++i) {
        unsigned char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size() || !std::isxdigit((unsigned char)url[i + 1]) ||
                !std::isxdigit((unsigned char)url[i + 2]))
                return false;
            c = (unsigned char)std::stoi(url.substr(i + 1, 2), nullptr, 16);
            i += 2;
        }
        if (c < 0x20 || c == 0x7F)
            return false;
        decoded += char(c);
    }
    if (decoded.size() > kMaxFilePathBytes)
        return false;
    if (path)
        *path = decoded;
    return true;
}

bool CSkarvImpl::TakeScript(CScript::EKind kind, CScript& script)
{
    if (fScripts.empty() || fScripts.front().fKind != kind)
        return false;
    script = fScripts.front();
    fScripts.pop_front();
    return true;
}

CWindowImpl* CSkarvImpl::OpenInternal(std::unique_ptr<CInternalUI> ui, const TIntRect& content, bool decorated)
{
    auto* w = new CWindowImpl(*this, EWindowKind::kInternal, content);
    w->fAppModal = true;
    w->fInternal = std::move(ui);
    fWindows.insert(fWindows.begin(), w);
    w->fNative = fBackend->CreateWindow(w, w->fContent, decorated);
    w->fShown = true;
    return w;
}

uint32_t CSkarvImpl::RunInternal(CWindowImpl* window, int32_t& answer)
{
    CInternalUI* ui = window->fInternal.get();
    bool ok = true;
    {
        CBusyScope busy(window->fBusy);
        ok = NestedLoop([&] { return ui->fDone || window->fClosed; });
        answer = ui->fAnswer;
        CloseWindow(window);
    }
    Collect();
    return ok ? kSkarvSuccess : kSkarvIllegalCallSequence;
}

uint32_t CSkarvImpl::CheckParent(uint64_t parent, uint32_t mode)
{
    if (mode != kModalApplication && mode != kModalWindowAttached)
        return kSkarvInvalidArgument;
    if (parent && !FindWindowByKind(parent))
        return kSkarvInvalidArgument;
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- alerts

namespace {

class CAlertUI final : public CInternalUI
{
public:
    CAlertUI(const TAlertSpec& spec, uint32_t buttons) : fSpec(spec), fButtons(buttons) {}

    static constexpr int32_t kWidth = 440;
    static constexpr int32_t kHeight = 150;

    TIntRect ButtonRect(uint32_t index) const // index 0 = button 1, rightmost
    {
        const int32_t right = kWidth - 12 - int32_t(index) * 96;
        return {right - 88, kHeight - 36, right, kHeight - 12};
    }

    const char16_t* Label(uint32_t index) const
    {
        return index == 0 ? fSpec.fButton1 : index == 1 ? fSpec.fButton2 : fSpec.fButton3;
    }

    void Paint(PixelSurface& s) override
    {
        FillRect(s, {0, 0, s.width, s.height}, kColorFace);
        FrameRect(s, {0, 0, s.width, s.height}, kColorShadow);
        static const uint32_t kIconColors[] = {kColorFace, 0xFFC00000, 0xFF2060C0, 0xFFE0A000};
        const uint32_t icon =
            fSpec.fIcon >= kAlertIconNone && fSpec.fIcon <= kAlertIconWarn ? fSpec.fIcon - kAlertIconNone : 0;
        if (icon)
            FillRect(s, {16, 16, 48, 48}, kIconColors[icon]);
        DrawText(s, 64, 14, FromBuffer(fSpec.fTitle, 1024), kColorText, kWidth - 76);
        // The message wraps by characters: enough for a placeholder look.
        const std::u16string message = FromBuffer(fSpec.fMessage, 1024);
        const size_t perLine = size_t((kWidth - 76) / 7);
        for (size_t line = 0, at = 0; at < message.size() && line < 4; ++line, at += perLine)
            DrawText(s, 64, 36 + int32_t(line) * 16, message.substr(at, perLine), kColorText, kWidth - 76);
        for (uint32_t i = 0; i < fButtons; ++i) {
            const TIntRect r = ButtonRect(i);
            FillRect(s, r, kColorFace);
            DrawBevel(s, r, false);
            if (i == 0)
                FrameRect(s, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, kColorText);
            const std::u16string label = FromBuffer(Label(i), 1024);
            DrawText(s, r.left + std::max(4, (r.right - r.left - TextWidth(label)) / 2), r.top + 6, label, kColorText,
                     80);
        }
    }

    void Mouse(const CInputEvent& event) override
    {
        if (event.fType != CInputEvent::kMouseUp)
            return;
        for (uint32_t i = 0; i < fButtons; ++i)
            if (RectContains(ButtonRect(i), event.fX, event.fY)) {
                fAnswer = int32_t(i + 1);
                fDone = true;
            }
    }

    void Key(const CInputEvent& event) override
    {
        if (event.fType != CInputEvent::kKeyDown)
            return;
        if (event.fCode == kKeyReturn || event.fCode == kKeyEnter) {
            fAnswer = 1;
            fDone = true;
        } else if (event.fCode == kKeyEscape) {
            fAnswer = int32_t(fButtons); // the leftmost button is the cancelling one
            fDone = true;
        }
    }

    TAlertSpec fSpec;
    uint32_t fButtons;
};

uint32_t ButtonCount(uint32_t kind)
{
    switch (kind) {
    case kAlertOneButton:
        return 1;
    case kAlertTwoButtons:
    case kAlertTwoButtonsAlternate:
        return 2;
    case kAlertThreeButtons:
    case kAlertThreeButtonsAlternate:
        return 3;
    default:
        return 0;
    }
}

} // namespace

uint32_t CSkarvImpl::ShowAlert(IWindow* window, uint32_t mode, const TAlertSpec* spec, IAlertListener* listener)
{
    if (!spec || !listener)
        return kSkarvInvalidArgument;
    TAlertSpec copy = *spec;
    copy.fTitle[1023] = copy.fMessage[1023] = copy.fButton1[1023] = copy.fButton2[1023] = copy.fButton3[1023] = 0;
    if (uint32_t code = Enter("ShowAlert", std::to_string(copy.fKind) + " " + std::to_string(copy.fIcon) + " " +
                                               ToUtf8(FromBuffer(copy.fTitle, 1024)) + "|" +
                                               ToUtf8(FromBuffer(copy.fMessage, 1024)) + "|" +
                                               ToUtf8(FromBuffer(copy.fButton1, 1024)));
        code != kSkarvSuccess)
        return code;
    const uint32_t buttons = ButtonCount(copy.fKind);
    if (!buttons || copy.fIcon < kAlertIconNone || copy.fIcon > kAlertIconWarn || !copy.fButton1[0] ||
        (window && !FindWindow(window)) || mode > 1)
        return kSkarvInvalidArgument;
    fLastAlert = copy;
    fHasLastAlert = true;
    uint32_t pressed = 0;
    if (fBackend->IsHeadless()) {
        CScript script;
        if (!TakeScript(CScript::kAlert, script)) {
            Enter("ShowAlert.Unscripted");
            return kSkarvIllegalCallSequence;
        }
        if (script.fNumber < 1 || uint32_t(script.fNumber) > buttons)
            return kSkarvInvalidArgument;
        pressed = uint32_t(script.fNumber);
    } else {
        TScreenInfo screens{};
        GetScreenInfo(&screens);
        const TIntRect u = screens.fMonitors[std::min<uint32_t>(screens.fMainMonitor, 31)].fUsable;
        const int32_t left = u.left + (u.right - u.left - CAlertUI::kWidth) / 2;
        const int32_t top = u.top + (u.bottom - u.top - CAlertUI::kHeight) / 3;
        CWindowImpl* w = OpenInternal(std::make_unique<CAlertUI>(copy, buttons),
                                      {left, top, left + CAlertUI::kWidth, top + CAlertUI::kHeight}, true);
        fBackend->SetTitle(w->fNative, FromBuffer(copy.fTitle, 1024));
        int32_t answer = -1;
        if (uint32_t code = RunInternal(w, answer); code != kSkarvSuccess)
            return code;
        if (answer < 1 || uint32_t(answer) > buttons)
            return kSkarvIllegalCallSequence;
        pressed = uint32_t(answer);
    }
    // The listener's own failure (a tunnelled code included) goes back unchanged.
    return listener->ButtonPressed(kAlertButton1 + pressed - 1);
}

// ---------------------------------------------------------------- popup menus and the menu bar

namespace {

class CPopupUI final : public CInternalUI
{
public:
    explicit CPopupUI(std::vector<TMenuItem> items) : fItems(std::move(items)) { fDismissOutside = true; }

    static int32_t RowHeight(const TMenuItem& item) { return item.fText[0] ? kRowHeight : kSeparatorHeight; }

    static TIntPoint Size(const std::vector<TMenuItem>& items)
    {
        int32_t width = 120;
        int32_t height = 4;
        for (const TMenuItem& item : items) {
            width = std::max(width, TextWidth(FromBuffer(item.fText, 256)) + 40);
            height += RowHeight(item);
        }
        return {std::min(width, 600), height};
    }

    int32_t ItemAt(int32_t y) const
    {
        int32_t top = 2;
        for (size_t i = 0; i < fItems.size(); ++i) {
            const int32_t h = RowHeight(fItems[i]);
            if (y >= top && y < top + h)
                return int32_t(i);
            top += h;
        }
        return -1;
    }

    void Paint(PixelSurface& s) override
    {
        FillRect(s, {0, 0, s.width, s.height}, kColorFace);
        DrawBevel(s, {0, 0, s.width, s.height}, false);
        int32_t top = 2;
        for (size_t i = 0; i < fItems.size(); ++i) {
            const TMenuItem& item = fItems[i];
            const int32_t h = RowHeight(item);
            if (!item.fText[0]) {
                FillRect(s, {4, top + 3, s.width - 4, top + 4}, kColorShadow);
            } else {
                const bool hot = int32_t(i) == fHot && IsSelectable(item);
                if (hot)
                    FillRect(s, {2, top, s.width - 2, top + h}, kColorHighlight);
                const uint32_t color = !(item.fFlags & kMenuItemEnabled) ? kColorGrayText
                                       : hot                             ? kColorHighlightText
                                                                         : kColorText;
                if (item.fFlags & kMenuItemChecked)
                    FillRect(s, {6, top + 6, 12, top + 12}, color);
                DrawText(s, 20, top + 3, FromBuffer(item.fText, 256), color, s.width - 24);
            }
            top += h;
        }
    }

    void Mouse(const CInputEvent& event) override
    {
        const int32_t index = ItemAt(event.fY);
        if (event.fType == CInputEvent::kMouseMove)
            fHot = index;
        if (event.fType == CInputEvent::kMouseUp && index >= 0 && IsSelectable(fItems[size_t(index)])) {
            fAnswer = index;
            fDone = true;
        }
    }

    void Key(const CInputEvent& event) override
    {
        if (event.fType != CInputEvent::kKeyDown)
            return;
        const int32_t n = int32_t(fItems.size());
        if (event.fCode == kKeyEscape) {
            fDone = true;
        } else if ((event.fCode == kKeyReturn || event.fCode == kKeyEnter) && fHot >= 0) {
            fAnswer = fHot;
            fDone = true;
        } else if (event.fCode == kKeyDown || event.fCode == kKeyUp) {
            for (int32_t step = 0; step < n; ++step) {
                fHot = event.fCode == kKeyDown ? (fHot + 1) % n : (fHot <= 0 ? n - 1 : fHot - 1);
                if (IsSelectable(fItems[size_t(fHot)]))
                    break;
            }
        }
    }

    std::vector<TMenuItem> fItems;
    int32_t fHot{-1};
};

} // namespace

int32_t CSkarvImpl::ChoosePopup(CWindowImpl* owner, const std::vector<TMenuItem>& items, TIntPoint globalAt,
                                uint32_t& code)
{
    (void)owner;
    code = kSkarvSuccess;
    if (items.empty())
        return -1;
    if (fBackend->IsHeadless()) {
        CScript script;
        if (!TakeScript(CScript::kPopup, script)) {
            Enter("PopupMenu.Unscripted");
            code = kSkarvIllegalCallSequence;
            return -1;
        }
        if (script.fNumber < 0)
            return -1;
        if (size_t(script.fNumber) >= items.size() || !IsSelectable(items[size_t(script.fNumber)])) {
            code = kSkarvInvalidArgument;
            return -1;
        }
        return script.fNumber;
    }
    const TIntPoint size = CPopupUI::Size(items);
    CWindowImpl* w = OpenInternal(std::make_unique<CPopupUI>(items),
                                  {globalAt.x, globalAt.y, globalAt.x + size.x, globalAt.y + size.y}, false);
    int32_t answer = -1;
    code = RunInternal(w, answer);
    return code == kSkarvSuccess ? answer : -1;
}

uint32_t CSkarvImpl::PopupMenuAtPoint(const TMenuItem* items, uint32_t count, IWindow* window, TIntPoint point,
                                      uint32_t mode, uint16_t* chosenIndex, uint32_t* chosen)
{
    if (uint32_t code = Enter("PopupMenuAtPoint", std::to_string(count) + " " + std::to_string(point.x) + "," +
                                                      std::to_string(point.y) + " " + std::to_string(mode));
        code != kSkarvSuccess)
        return code;
    CWindowImpl* w = FindWindow(window);
    if ((count && !items) || !w || !chosenIndex || !chosen || count > 1024)
        return kSkarvInvalidArgument;
    std::vector<TMenuItem> list(items, items + count);
    for (TMenuItem& item : list)
        item.fText[255] = 0;
    uint32_t code = kSkarvSuccess;
    const int32_t index = ChoosePopup(w, list, {w->fContent.left + point.x, w->fContent.top + point.y}, code);
    if (code != kSkarvSuccess)
        return code;
    if (index >= 0) {
        *chosenIndex = uint16_t(index);
        *chosen = 1;
    }
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::PopupMenuInRect(const TMenuItem* items, uint32_t count, IWindow* window, TIntPoint anchor,
                                     uint32_t mode, uint16_t* chosenIndex, uint32_t* chosen, TIntRect rect)
{
    (void)rect;
    return PopupMenuAtPoint(items, count, window, anchor, mode, chosenIndex, chosen);
}

namespace {

// Title positions of the menu bar: left edges, in menu order.
std::vector<std::pair<uint32_t, TIntRect>> MenuTitleRects(const CMenuBar& bar)
{
    std::vector<std::pair<uint32_t, TIntRect>> rects;
    int32_t x = 4;
    for (uint32_t index : bar.ShownMenus()) {
        std::u16string title = bar.fMenus[index].fTitle;
        title.erase(std::remove(title.begin(), title.end(), u'_'), title.end());
        const int32_t w = TextWidth(title) + 16;
        rects.push_back({index, {x, 0, x + w, kMenuBarHeight}});
        x += w;
    }
    return rects;
}

} // namespace

void CSkarvImpl::PaintMenuBar(CWindowImpl* window)
{
    PixelSurface s = window->MenuSurface();
    FillRect(s, {0, 0, s.width, s.height}, kColorFace);
    FillRect(s, {0, s.height - 1, s.width, s.height}, kColorShadow);
    for (const auto& [index, r] : MenuTitleRects(window->fMenuBar)) {
        std::u16string title = window->fMenuBar.fMenus[index].fTitle;
        title.erase(std::remove(title.begin(), title.end(), u'_'), title.end());
        DrawText(s, r.left + 8, 3, title, kColorText);
    }
}

void CSkarvImpl::ChooseFromMenuBar(CWindowImpl* window, int32_t x)
{
    RefreshMenus();
    for (const auto& [index, r] : MenuTitleRects(window->fMenuBar)) {
        if (x < r.left || x >= r.right)
            continue;
        const std::vector<TMenuItem> items = window->fMenuBar.ShownItems(index);
        uint32_t code = kSkarvSuccess;
        const int32_t chosen = ChoosePopup(window, items, {window->fContent.left + r.left, window->fContent.top}, code);
        if (code != kSkarvSuccess)
            Report(code);
        else if (chosen >= 0 && !window->fClosed)
            DispatchCommand(window, items[size_t(chosen)].fCommandId, fModifiers);
        return;
    }
}

// ---------------------------------------------------------------- file dialogs

namespace {

// A simple chooser: the folder's entries, a name field, OK and Cancel.
class CFileChooserUI final : public CInternalUI
{
public:
    enum EMode { kOpen, kSave, kFolder };

    CFileChooserUI(EMode mode, std::string folder, std::u16string name, std::vector<std::string> extensions)
        : fMode(mode), fFolder(std::move(folder)), fName(std::move(name)), fExtensions(std::move(extensions))
    {
        Load();
    }

    // Files the open dialog offers: those with one of the types' extensions (all without types).
    bool Offered(const std::string& name) const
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

    static constexpr int32_t kWidth = 480;
    static constexpr int32_t kHeight = 360;
    static constexpr int32_t kListTop = 30;
    static constexpr int32_t kListBottom = 290;

    void Load()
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

    TIntRect OkRect() const { return {kWidth - 192, kHeight - 32, kWidth - 104, kHeight - 8}; }
    TIntRect CancelRect() const { return {kWidth - 96, kHeight - 32, kWidth - 8, kHeight - 8}; }

    void Paint(PixelSurface& s) override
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

    void Accept()
    {
        if (fSelected >= 0 && fEntries[size_t(fSelected)].second && fMode != kFolder) {
            Enter(fEntries[size_t(fSelected)].first);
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
        fAnswer = 1;
        fDone = true;
    }

    void Enter(const std::string& name)
    {
        if (name == "..") {
            const size_t slash = fFolder.find_last_of('/');
            fFolder = slash == 0 || slash == std::string::npos ? "/" : fFolder.substr(0, slash);
        } else if (IsSafeName(name)) {
            fFolder = fFolder + (fFolder == "/" ? "" : "/") + name;
        }
        Load();
    }

    void Mouse(const CInputEvent& event) override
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
            fAnswer = 0;
            fDone = true;
        } else if (event.fY >= kListTop + 2 && event.fY < kListBottom) {
            const int32_t index = fScroll + (event.fY - kListTop - 2) / kRowHeight;
            if (size_t(index) < fEntries.size()) {
                if (event.fClicks == 2 && index == fSelected) {
                    if (fEntries[size_t(index)].second)
                        Enter(fEntries[size_t(index)].first);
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

    void Key(const CInputEvent& event) override
    {
        if (event.fType != CInputEvent::kKeyDown)
            return;
        if (event.fCode == kKeyEscape) {
            fAnswer = 0;
            fDone = true;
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

    EMode fMode;
    std::string fFolder;
    std::u16string fName;
    std::vector<std::string> fExtensions;
    std::vector<std::pair<std::string, bool>> fEntries;
    int32_t fSelected{-1};
    int32_t fScroll{0};
    std::string fResult;
};

std::string StartFolder()
{
    const char* home = getenv("HOME");
    std::string folder = home && home[0] == '/' ? home : "/";
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

namespace {

struct CChooserResult
{
    uint32_t fCode{kSkarvSuccess};
    bool fAccepted{false};
    std::string fPath;
};

} // namespace

// The extensions of ";"-separated lists ("wav;aif", "*.wav"), lower case.
static std::vector<std::string> Extensions(const TFileTypeDescription* types, uint32_t count)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string list = ToUtf8(FromBuffer(types[i].fExtensions, 1025));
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

static CChooserResult RunChooser(CSkarvImpl& skarv, CFileChooserUI::EMode mode, const std::u16string& title,
                                 const std::u16string& defaultName, std::vector<std::string> extensions = {})
{
    CChooserResult result;
    TScreenInfo screens{};
    skarv.GetScreenInfo(&screens);
    const TIntRect u = screens.fMonitors[std::min<uint32_t>(screens.fMainMonitor, 31)].fUsable;
    const int32_t left = u.left + (u.right - u.left - CFileChooserUI::kWidth) / 2;
    const int32_t top = u.top + (u.bottom - u.top - CFileChooserUI::kHeight) / 3;
    auto ui = std::make_unique<CFileChooserUI>(mode, StartFolder(), defaultName, std::move(extensions));
    CFileChooserUI* chooser = ui.get();
    CWindowImpl* w = skarv.OpenInternal(
        std::move(ui), {left, top, left + CFileChooserUI::kWidth, top + CFileChooserUI::kHeight}, true);
    skarv.fBackend->SetTitle(w->fNative, title);
    std::string path;
    bool ok = true;
    int32_t answer = -1;
    {
        CBusyScope busy(w->fBusy);
        ok = skarv.NestedLoop([&] { return chooser->fDone || w->fClosed; });
        path = chooser->fResult;
        answer = chooser->fAnswer;
        skarv.CloseWindow(w);
    }
    skarv.Collect();
    if (!ok)
        result.fCode = kSkarvIllegalCallSequence;
    result.fAccepted = answer == 1 && !path.empty();
    result.fPath = path;
    return result;
}

uint32_t CSkarvImpl::ShowOpenDialog(IOpenDialogListener* listener, uint32_t dialogKey, uint64_t parent, uint32_t mode,
                                    uint32_t allowMultiple, const TFileTypeDescription* types, uint32_t typeCount,
                                    const char16_t* title, uint64_t reserved)
{
    (void)reserved;
    (void)allowMultiple;
    if (uint32_t code = Enter("ShowOpenDialog",
                              std::to_string(dialogKey) + " " + std::to_string(mode) + " " + std::to_string(typeCount));
        code != kSkarvSuccess)
        return code;
    if (!listener || (typeCount && !types) || typeCount > 256)
        return kSkarvInvalidArgument;
    if (uint32_t code = CheckParent(parent, mode); code != kSkarvSuccess)
        return code;
    std::vector<std::string> urls;
    if (fBackend->IsHeadless()) {
        CScript script;
        if (!TakeScript(CScript::kOpen, script)) {
            Enter("ShowOpenDialog.Unscripted");
            return kSkarvIllegalCallSequence;
        }
        for (const std::string& url : script.fUrls)
            if (CheckFileUrl(url, nullptr))
                urls.push_back(url);
    } else {
        const CChooserResult r = RunChooser(*this, CFileChooserUI::kOpen, title ? FromBuffer(title, 1024) : u"Open",
                                            u"", Extensions(types, typeCount));
        if (r.fCode != kSkarvSuccess)
            return r.fCode;
        if (r.fAccepted)
            urls.push_back(MakeFileUrl(r.fPath));
    }
    if (urls.empty())
        return listener->Cancelled();
    std::vector<const char*> pointers;
    for (const std::string& url : urls)
        pointers.push_back(url.c_str());
    return listener->FilesChosen(pointers.data(), uint32_t(pointers.size()));
}

uint32_t CSkarvImpl::ShowSaveAsDialog(ISaveAsDialogListener* listener, uint32_t dialogKey, uint64_t parent,
                                      uint32_t mode, const char16_t* defaultName, const TFileTypeDescription* types,
                                      uint32_t typeCount, const char16_t* title)
{
    if (uint32_t code = Enter("ShowSaveAsDialog",
                              std::to_string(dialogKey) + " " + std::to_string(mode) + " " + std::to_string(typeCount));
        code != kSkarvSuccess)
        return code;
    if (!listener || (typeCount && !types) || typeCount > 256)
        return kSkarvInvalidArgument;
    if (uint32_t code = CheckParent(parent, mode); code != kSkarvSuccess)
        return code;
    std::string url;
    uint32_t typeIndex = 0;
    if (fBackend->IsHeadless()) {
        CScript script;
        if (!TakeScript(CScript::kSave, script)) {
            Enter("ShowSaveAsDialog.Unscripted");
            return kSkarvIllegalCallSequence;
        }
        if (!script.fCancel) {
            if (!CheckFileUrl(script.fUrls.front(), nullptr) || (typeCount && uint32_t(script.fNumber) >= typeCount))
                return kSkarvInvalidArgument;
            url = script.fUrls.front();
            typeIndex = uint32_t(script.fNumber);
        }
    } else {
        const CChooserResult r = RunChooser(*this, CFileChooserUI::kSave, title ? FromBuffer(title, 1024) : u"Save As",
                                            defaultName ? FromBuffer(defaultName, 1024) : u"");
        if (r.fCode != kSkarvSuccess)
            return r.fCode;
        if (r.fAccepted)
            url = MakeFileUrl(r.fPath);
    }
    if (url.empty())
        return listener->Cancelled();
    TFileTypeDescription chosen{};
    if (typeCount) {
        chosen = types[typeIndex];
        chosen.fDescription[255] = 0;
        chosen.fExtensions[1024] = 0;
    }
    return listener->FileChosen(url.c_str(), &chosen);
}

uint32_t CSkarvImpl::ShowDirectoryChooser(IDirectoryChooserDialogListener* listener, uint32_t dialogKey,
                                          uint64_t parent, uint32_t mode, const char16_t* title)
{
    if (uint32_t code = Enter("ShowDirectoryChooser", std::to_string(dialogKey) + " " + std::to_string(mode));
        code != kSkarvSuccess)
        return code;
    if (!listener)
        return kSkarvInvalidArgument;
    if (uint32_t code = CheckParent(parent, mode); code != kSkarvSuccess)
        return code;
    std::string url;
    if (fBackend->IsHeadless()) {
        CScript script;
        if (!TakeScript(CScript::kDirectory, script)) {
            Enter("ShowDirectoryChooser.Unscripted");
            return kSkarvIllegalCallSequence;
        }
        if (!script.fCancel) {
            if (!CheckFileUrl(script.fUrls.front(), nullptr))
                return kSkarvInvalidArgument;
            url = script.fUrls.front();
        }
    } else {
        const CChooserResult r =
            RunChooser(*this, CFileChooserUI::kFolder, title ? FromBuffer(title, 1024) : u"Choose Folder", u"");
        if (r.fCode != kSkarvSuccess)
            return r.fCode;
        if (r.fAccepted)
            url = MakeFileUrl(r.fPath);
    }
    if (url.empty())
        return listener->Cancelled();
    return listener->DirectoryChosen(url.c_str());
}

uint32_t CSkarvImpl::ShowSaveChangesDialog(ISaveChangesDialogListener* listener, uint64_t parent, uint32_t mode,
                                           const char16_t* documentName, uint32_t flags)
{
    const std::u16string name = documentName ? FromBuffer(documentName, 1024) : u"";
    if (uint32_t code = Enter("ShowSaveChangesDialog", ToUtf8(name) + " " + std::to_string(flags));
        code != kSkarvSuccess)
        return code;
    if (!listener)
        return kSkarvInvalidArgument;
    if (uint32_t code = CheckParent(parent, mode); code != kSkarvSuccess)
        return code;
    uint32_t choice = 2;
    if (fBackend->IsHeadless()) {
        CScript script;
        if (!TakeScript(CScript::kSaveChanges, script)) {
            Enter("ShowSaveChangesDialog.Unscripted");
            return kSkarvIllegalCallSequence;
        }
        if (script.fNumber < 0 || script.fNumber > 2)
            return kSkarvInvalidArgument;
        choice = uint32_t(script.fNumber);
    } else {
        TAlertSpec spec{};
        spec.fKind = kAlertThreeButtons;
        spec.fIcon = kAlertIconWarn;
        CopyToBuffer(spec.fTitle, 1024, u"Save changes?");
        CopyToBuffer(spec.fMessage, 1024,
                     u"Do you want to save the changes you made to \u201C" + name.substr(0, 900) + u"\u201D?");
        CopyToBuffer(spec.fButton1, 1024, u"Save");
        CopyToBuffer(spec.fButton2, 1024, u"Don\u2019t Save");
        CopyToBuffer(spec.fButton3, 1024, u"Cancel");
        TScreenInfo screens{};
        GetScreenInfo(&screens);
        const TIntRect u = screens.fMonitors[std::min<uint32_t>(screens.fMainMonitor, 31)].fUsable;
        const int32_t left = u.left + (u.right - u.left - CAlertUI::kWidth) / 2;
        const int32_t top = u.top + (u.bottom - u.top - CAlertUI::kHeight) / 3;
        CWindowImpl* w = OpenInternal(std::make_unique<CAlertUI>(spec, 3),
                                      {left, top, left + CAlertUI::kWidth, top + CAlertUI::kHeight}, true);
        int32_t answer = -1;
        if (uint32_t code = RunInternal(w, answer); code != kSkarvSuccess)
            return code;
        choice = answer == 1 ? 0 : answer == 2 ? 1 : 2;
    }
    switch (choice) {
    case 0:
        return listener->SaveChosen();
    case 1:
        return listener->DontSaveChosen();
    default:
        return listener->CancelChosen();
    }
}

} // namespace NSSkarvImpl
