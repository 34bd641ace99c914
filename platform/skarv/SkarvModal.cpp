// The questions for the user: alerts, popup menus, the file dialogs and the
// save-changes question. Each is checked, asked through the backend, and its
// answer checked before it reaches the program's listener.

#include <algorithm>
#include <cstring>

#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvInput.h"
#include "platform/skarv/SkarvNativeControls.h"
#include "platform/skarv/SkarvPopupMenu.h"
#include "platform/skarv/SkarvWindow.h"

namespace NSSkarvImpl {

namespace {

// Zero stands for an unknown alert kind, which ShowAlert refuses. For a known kind the count is
// also the upper limit for the button number that the backend may answer.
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

// The types are copied so that the request owns them and the caller's array is never changed. With
// a count of 0 the pointer may be null and the list comes out empty.
std::vector<TFileTypeDescription> TypeList(const TFileTypeDescription* types, uint32_t count)
{
    std::vector<TFileTypeDescription> list(types, types + count);
    for (TFileTypeDescription& type : list) {
        // The caller's text may fill its buffers without an end, so the copy is cut here before
        // anyone reads it as a string.
        type.fDescription[255] = 0;
        type.fExtensions[1024] = 0;
    }
    return list;
}

} // namespace

// Each question goes through here. Callers look at the rest of the answer only when the returned
// code is success; on any other code they return at once and their listener hears nothing.
uint32_t CSkarvImpl::Ask(const CModalRequest& request, CModalAnswer& answer)
{
    // A menu leaves the keyboard where it is (its Paste goes into the field); a dialog takes it.
    if (request.fKind != CModalRequest::kPopupMenu)
        TakeKeyboardForModal();
    fBackend->RunModal(request, answer);
    return answer.fCode;
}

// A dialog or alert that opens takes the keyboard from a kit control of the windows below it, as on
// a desktop: a field finishes its editing, so what the dialog's work uses is what the field shows.
// A modal window's own controls keep it; the keys go to the window once the dialog is gone.
void CSkarvImpl::TakeKeyboardForModal()
{
    // The loop walks a snapshot that shares ownership of the windows, so a window stays alive
    // while MoveFocus works on it. Closed, application-modal and small windows are passed over,
    // and so are windows without a usable focus control.
    for (const std::shared_ptr<CWindowImpl>& w : fWindows->Snapshot())
        if (!w->fClosed && !w->fAppModal && !w->IsSmall() && HasFocusControl(w.get()))
            w->MoveFocus(nullptr);
}

// The file dialogs and the save-changes question share this test. A parent of 0 means no parent
// and passes; any other value must belong to a window that the library knows.
uint32_t CSkarvImpl::CheckParent(uint64_t parent, uint32_t mode)
{
    if (mode != kModalApplication && mode != kModalWindowAttached)
        return kSkarvInvalidArgument;
    if (parent && !fWindows->FindByValue(parent))
        return kSkarvInvalidArgument;
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- alerts

uint32_t CSkarvImpl::ShowAlert(IWindow* window, uint32_t mode, const TAlertSpec* spec, IAlertListener* listener)
{
    // This test has to come before Enter, because the text handed to Enter is built from the spec.
    if (!spec || !listener)
        return kSkarvInvalidArgument;
    CModalRequest request;
    request.fKind = CModalRequest::kAlert;
    TAlertSpec& copy = request.fAlert;
    copy = *spec;
    // The ends are set in the request's own copy. The conversions to text below and the backend
    // can then read each buffer as a terminated string, whatever the caller passed in.
    copy.fTitle[1023] = copy.fMessage[1023] = copy.fButton1[1023] = copy.fButton2[1023] = copy.fButton3[1023] = 0;
    if (uint32_t code = Enter("ShowAlert", std::to_string(copy.fKind) + " " + std::to_string(copy.fIcon) + " " +
                                               ToUtf8(FromBuffer(copy.fTitle, 1024)) + "|" +
                                               ToUtf8(FromBuffer(copy.fMessage, 1024)) + "|" +
                                               ToUtf8(FromBuffer(copy.fButton1, 1024)));
        code != kSkarvSuccess)
        return code;
    request.fButtons = ButtonCount(copy.fKind);
    // The window may be null, but one that is given must be known. Only the first button needs a
    // label here; the labels of the second and third are not tested, even for kinds that show
    // them.
    if (!request.fButtons || copy.fIcon < kAlertIconNone || copy.fIcon > kAlertIconWarn || !copy.fButton1[0] ||
        (window && !fWindows->Find(window)) || mode > 1)
        return kSkarvInvalidArgument;
    CModalAnswer answer;
    if (uint32_t code = Ask(request, answer); code != kSkarvSuccess)
        return code;
    // The answer counts buttons from 1. With two buttons, 1 and 2 pass and 3 is refused; a choice
    // of 2 then reaches the listener as kAlertButton1 + 1.
    if (answer.fChoice < 1 || uint32_t(answer.fChoice) > request.fButtons)
        return kSkarvInvalidArgument;
    // The listener's own failure (a tunnelled code included) goes back unchanged.
    return listener->ButtonPressed(kAlertButton1 + uint32_t(answer.fChoice) - 1);
}

// ---------------------------------------------------------------- popup menus

int32_t CSkarvImpl::ChoosePopup(const std::vector<TMenuItem>& items, TIntPoint globalAt, uint32_t& code,
                                const CPopupOptions& options)
{
    // There are two results: the code tells whether asking worked, the return value what was
    // picked. An empty list or a dismissed menu gives -1 with success, so callers must test the
    // code as well as the index.
    code = kSkarvSuccess;
    if (items.empty())
        return -1;
    CModalRequest request;
    request.fKind = CModalRequest::kPopupMenu;
    request.fItems = items;
    request.fAt = globalAt;
    // A current item outside the list becomes -1, meaning none. With three items, 0 to 2 are kept
    // and 3 turns into -1.
    request.fCurrent = options.fCurrent >= 0 && size_t(options.fCurrent) < items.size() ? options.fCurrent : -1;
    request.fInMenuBar = options.fInMenuBar;
    CModalAnswer answer;
    if (code = Ask(request, answer); code != kSkarvSuccess)
        return -1;
    // These two answers are not item indexes, so they must leave before the range tests below.
    // They are passed on only to a caller that said its menu belongs to a menu bar.
    if (options.fInMenuBar && (answer.fChoice == kPopupPreviousMenu || answer.fChoice == kPopupNextMenu))
        return answer.fChoice;
    if (answer.fChoice < 0)
        return -1;
    // The negative answers are gone by now, so the cast to size_t keeps the value. An index past
    // the end, or one of an item that can't be selected, is reported as an error and not as a
    // choice.
    if (size_t(answer.fChoice) >= items.size() || !CPopupMenuWindow::IsSelectable(items[size_t(answer.fChoice)])) {
        code = kSkarvInvalidArgument;
        return -1;
    }
    return answer.fChoice;
}

uint32_t CSkarvImpl::PopupMenuAtPoint(const TMenuItem* items, uint32_t count, IWindow* window, TIntPoint point,
                                      uint32_t mode, uint16_t* chosenIndex, uint32_t* chosen)
{
    return PopupMenuAt(items, count, window, point, mode, chosenIndex, chosen, {});
}

uint32_t CSkarvImpl::PopupMenuAt(const TMenuItem* items, uint32_t count, IWindow* window, TIntPoint point,
                                 uint32_t mode, uint16_t* chosenIndex, uint32_t* chosen, const CPopupOptions& options)
{
    // Calls from ChooseFromList and PopupMenuAtPoint both end up here, so both are entered under
    // the same name.
    if (uint32_t code = Enter("PopupMenuAtPoint", std::to_string(count) + " " + std::to_string(point.x) + "," +
                                                      std::to_string(point.y) + " " + std::to_string(mode));
        code != kSkarvSuccess)
        return code;
    CWindowImpl* w = fWindows->Find(window);
    // A null list is accepted when the count is 0. The limit of 1024 keeps the largest index at
    // 1023, which fits the 16-bit result.
    if ((count && !items) || !w || !chosenIndex || !chosen || count > 1024)
        return kSkarvInvalidArgument;
    std::vector<TMenuItem> list(items, items + count);
    for (TMenuItem& item : list)
        item.fText[255] = 0;
    uint32_t code = kSkarvSuccess;
    // The point is relative to the window's content, while the backend wants a global one. With
    // the content at (100, 50), a point of (10, 20) opens the menu at (110, 70). The menu bar
    // option is always false here, so the two menu bar answers can't come back as an index.
    const int32_t index =
        ChoosePopup(list, {w->fContent.left + point.x, w->fContent.top + point.y}, code, {options.fCurrent, false});
    if (code != kSkarvSuccess)
        return code;
    // Both outputs stay untouched when nothing is chosen, although the call still succeeds. A
    // caller has to set chosen to 0 beforehand, as ChooseFromList does.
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

// ---------------------------------------------------------------- file dialogs

uint32_t CSkarvImpl::ShowOpenDialog(IOpenDialogListener* listener, uint32_t dialogKey, uint64_t parent, uint32_t mode,
                                    uint32_t allowMultiple, const TFileTypeDescription* types, uint32_t typeCount,
                                    const char16_t* title, uint64_t reserved)
{
    (void)reserved;
    if (uint32_t code = Enter("ShowOpenDialog",
                              std::to_string(dialogKey) + " " + std::to_string(mode) + " " + std::to_string(typeCount));
        code != kSkarvSuccess)
        return code;
    if (!listener || (typeCount && !types) || typeCount > 256)
        return kSkarvInvalidArgument;
    // The parent is only checked; the request doesn't carry it to the backend.
    if (uint32_t code = CheckParent(parent, mode); code != kSkarvSuccess)
        return code;
    CModalRequest request;
    request.fKind = CModalRequest::kOpen;
    request.fKey = dialogKey;
    request.fTitle = title ? FromBuffer(title, 1024) : u"Open";
    request.fTypes = TypeList(types, typeCount);
    request.fMultiple = allowMultiple != 0;
    CModalAnswer answer;
    if (uint32_t code = Ask(request, answer); code != kSkarvSuccess)
        return code;
    // Only URLs that name an absolute path, bounded and without control characters, go on.
    std::vector<const char*> urls;
    // A URL that fails the check is dropped and the others go on: of three with one bad, the
    // listener gets two. The pointers lead into answer.fUrls, so that list must not change before
    // the listener returns.
    for (const std::string& url : answer.fUrls)
        if (CheckFileUrl(url, nullptr))
            urls.push_back(url.c_str());
    // This covers a cancelled dialog as well as one whose URLs were all dropped above.
    if (urls.empty())
        return listener->Cancelled();
    return listener->FilesChosen(urls.data(), uint32_t(urls.size()));
}

uint32_t CSkarvImpl::ShowSaveAsDialog(ISaveAsDialogListener* listener, uint32_t dialogKey, uint64_t parent,
                                      uint32_t mode, const char16_t* defaultName, const TFileTypeDescription* types,
                                      uint32_t typeCount, const char16_t* title)
{
    // The name is converted once, before Enter, because both the entry text and the request use
    // it. A null name proposes an empty one.
    const std::u16string proposed = defaultName ? FromBuffer(defaultName, 1024) : u"";
    if (uint32_t code = Enter("ShowSaveAsDialog", std::to_string(dialogKey) + " " + std::to_string(mode) + " " +
                                                      std::to_string(typeCount) + " " + ToUtf8(proposed));
        code != kSkarvSuccess)
        return code;
    // A null listener is allowed: the dialog shows and its answer goes nowhere.
    if ((typeCount && !types) || typeCount > 256)
        return kSkarvInvalidArgument;
    if (uint32_t code = CheckParent(parent, mode); code != kSkarvSuccess)
        return code;
    CModalRequest request;
    request.fKind = CModalRequest::kSave;
    request.fKey = dialogKey;
    request.fTitle = title ? FromBuffer(title, 1024) : u"Save As";
    request.fName = proposed;
    request.fTypes = TypeList(types, typeCount);
    CModalAnswer answer;
    if (uint32_t code = Ask(request, answer); code != kSkarvSuccess)
        return code;
    // An empty answer is how the backend reports a cancel. Without a listener that counts as
    // success.
    if (answer.fUrls.empty())
        return listener ? listener->Cancelled() : kSkarvSuccess;
    const std::string& url = answer.fUrls.front();
    // Only the first URL is used, and a bad one fails the call, unlike in the open dialog, where
    // it is skipped. The choice is an index into the offered types, so it is tested only when
    // there are some: with three types, 0 to 2 pass.
    if (!CheckFileUrl(url, nullptr) || (typeCount && (answer.fChoice < 0 || uint32_t(answer.fChoice) >= typeCount)))
        return kSkarvInvalidArgument;
    // Without types the listener still gets a valid pointer, to a zeroed description. It points to
    // a local, so the listener must copy what it wants to keep after the call.
    TFileTypeDescription chosen{};
    if (typeCount)
        chosen = request.fTypes[size_t(answer.fChoice)];
    return listener ? listener->FileChosen(url.c_str(), &chosen) : kSkarvSuccess;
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
    CModalRequest request;
    request.fKind = CModalRequest::kDirectory;
    request.fKey = dialogKey;
    request.fTitle = title ? FromBuffer(title, 1024) : u"Choose Folder";
    CModalAnswer answer;
    if (uint32_t code = Ask(request, answer); code != kSkarvSuccess)
        return code;
    // As in the save dialog, no URL means cancelled, while a URL that fails the check below is an
    // error and the listener isn't called.
    if (answer.fUrls.empty())
        return listener->Cancelled();
    if (!CheckFileUrl(answer.fUrls.front(), nullptr))
        return kSkarvInvalidArgument;
    return listener->DirectoryChosen(answer.fUrls.front().c_str());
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
    CModalRequest request;
    request.fKind = CModalRequest::kSaveChanges;
    request.fName = name;
    CModalAnswer answer;
    if (uint32_t code = Ask(request, answer); code != kSkarvSuccess)
        return code;
    // Cancel is a choice of its own here, number 2. A negative or larger number is an error and
    // calls none of the listener's methods, so a broken answer can't pass for a decision about the
    // document.
    switch (answer.fChoice) {
    case 0:
        return listener->SaveChosen();
    case 1:
        return listener->DontSaveChosen();
    case 2:
        return listener->CancelChosen();
    default:
        return kSkarvInvalidArgument;
    }
}

} // namespace NSSkarvImpl
