// The SDL2 backend: one SDL window per library window, software surfaces,
// input, system cursors and the text clipboard.

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "platform/messagebox/DesktopVideo.h"
#include "platform/messagebox/HeldKeys.h"
#include "platform/skarv/SkarvAlert.h"
#include "platform/skarv/SkarvCommandKeys.h"
#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvFileDialog.h"
#include "platform/skarv/SkarvPopupMenu.h"
#include "platform/skarv/SkarvWindow.h"
#include "platform/skarv/SkarvX11Clipboard.h"
#include "platform/skarv/SkarvX11Keys.h"
#include "platform/skarv/SkarvX11ToolTip.h"

namespace NSSkarvImpl {

// In SkarvX11.cpp, which alone sees Xlib.
void InstallLenientXErrors();
void SyncWithX11Display(SDL_Window* window);

namespace {

constexpr size_t kMaxClipboardBytes = 16u << 20;

struct CNative
{
    SDL_Window* fWindow{nullptr};
    CWindowImpl* fOwner{nullptr};
    int32_t fMenuHeight{0};
    // An alert's: the keys held when it appeared, which it does not take.
    std::unique_ptr<NSMessageBox::CHeldKeys> fHeldKeys;
};

constexpr uint32_t kCommandModifiers = kModifierControl | kModifierAlt | kModifierMeta;

uint32_t Modifiers(uint16_t mod)
{
    uint32_t m = 0;
    if (mod & KMOD_SHIFT)
        m |= kModifierShift;
    // The left Alt is Alt. SDL names the level-three shift of a layout that has AltGr its right
    // Alt (some X servers Mode_switch): a key decides what it is (see Translate).
    if (mod & KMOD_LALT)
        m |= kModifierAlt;
    if (mod & (KMOD_RALT | KMOD_MODE))
        m |= kModifierAltGr;
    if (mod & KMOD_CTRL)
        m |= kModifierControl;
    if (mod & KMOD_GUI)
        m |= kModifierMeta;
    return m;
}

// Keypad keys without Num Lock: the keys printed on them.
uint32_t KeypadNavigation(SDL_Keycode key)
{
    switch (key) {
    case SDLK_KP_0:
        return kKeyInsert;
    case SDLK_KP_1:
        return kKeyEnd;
    case SDLK_KP_2:
        return kKeyDown;
    case SDLK_KP_3:
        return kKeyPageDown;
    case SDLK_KP_4:
        return kKeyLeft;
    case SDLK_KP_6:
        return kKeyRight;
    case SDLK_KP_7:
        return kKeyHome;
    case SDLK_KP_8:
        return kKeyUp;
    case SDLK_KP_9:
        return kKeyPageUp;
    case SDLK_KP_PERIOD:
        return kKeyDelete;
    default:
        return 0;
    }
}

// The code of a key as it goes down, or 0 when the text event will name it.
// Keypad keys are named here, marked as keypad keys; the text that comes with
// them is not a second key (textFollows says which character to drop).
uint32_t KeyCode(SDL_Keycode key, uint16_t mod, bool& keypad, uint32_t& textFollows)
{
    keypad = false;
    textFollows = 0;
    switch (key) {
    case SDLK_BACKSPACE:
        return kKeyBackspace;
    case SDLK_TAB:
        return kKeyTab;
    case SDLK_RETURN:
        return kKeyReturn;
    case SDLK_KP_ENTER:
        keypad = true;
        return kKeyEnter;
    case SDLK_ESCAPE:
        return kKeyEscape;
    case SDLK_DELETE:
        return kKeyDelete;
    case SDLK_HOME:
        return kKeyHome;
    case SDLK_END:
        return kKeyEnd;
    case SDLK_PAGEUP:
        return kKeyPageUp;
    case SDLK_PAGEDOWN:
        return kKeyPageDown;
    case SDLK_INSERT:
        return kKeyInsert;
    case SDLK_UP:
        return kKeyUp;
    case SDLK_LEFT:
        return kKeyLeft;
    case SDLK_DOWN:
        return kKeyDown;
    case SDLK_RIGHT:
        return kKeyRight;
    default:
        break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return kKeyF1 + uint32_t(key - SDLK_F1);
    uint32_t character = 0;
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        character = '1' + uint32_t(key - SDLK_KP_1);
    switch (key) {
    case SDLK_KP_0:
        character = '0';
        break;
    case SDLK_KP_PERIOD:
        character = '.';
        break;
    case SDLK_KP_PLUS:
        character = '+';
        break;
    case SDLK_KP_MINUS:
        character = '-';
        break;
    case SDLK_KP_MULTIPLY:
        character = '*';
        break;
    case SDLK_KP_DIVIDE:
        character = '/';
        break;
    default:
        break;
    }
    if (!character)
        return 0;
    keypad = true;
    if (!(mod & KMOD_NUM))
        if (const uint32_t navigation = KeypadNavigation(key))
            return navigation;
    textFollows = character;
    return character;
}

// A key whose code is a character of the layout (a letter, a digit, a sign), not a named key.
bool IsCharacterKey(SDL_Keycode key) { return key >= 32 && key != 127 && !(key & SDLK_SCANCODE_MASK); }

// The first character of the text that SDL queued right behind a key, which that key typed; 0
// when the next event is no text.
uint32_t TextQueuedNext()
{
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 || next.type != SDL_TEXTINPUT)
        return 0;
    const std::u16string text = ToU16(std::string(next.text.text, strnlen(next.text.text, sizeof(next.text.text))));
    if (text.empty())
        return 0;
    if (text[0] >= 0xD800 && text[0] < 0xDC00 && text.size() > 1)
        return 0x10000 + ((uint32_t(text[0]) - 0xD800) << 10) + (uint32_t(text[1]) - 0xDC00);
    return text[0];
}

SDL_SystemCursor CursorShape(uint32_t id)
{
    switch (id) {
    case 1400:
        return SDL_SYSTEM_CURSOR_WAIT;
    case 1401:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case 1404:
    case 1405:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 1500:
    case 1501:
        return SDL_SYSTEM_CURSOR_HAND;
    case 1503:
    case 1504:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case 1505:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case 1700:
    case 1701:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case 1709:
    case 1710:
        return SDL_SYSTEM_CURSOR_NO;
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

class CSdlBackend final : public CBackend
{
public:
    CSdlBackend() = default;
    ~CSdlBackend() override
    {
        fToolTip.reset();
        fKeys.reset();
        fClipboardOwner.reset();
        for (auto& [handle, native] : fWindows)
            SDL_DestroyWindow(native.fWindow);
        for (auto& [id, cursor] : fCursors)
            SDL_FreeCursor(cursor);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void Attach(CSkarvImpl& skarv) override { fSkarv = &skarv; }
    uint64_t Now() override { return SDL_GetTicks64(); }

    uint64_t CreateWindow(CWindowImpl* window, const TIntRect& content, bool decorated) override
    {
        const int32_t menu = window->HasMenuBar() ? kMenuBarHeight : 0;
        Uint32 flags = SDL_WINDOW_SHOWN;
        if (!decorated)
            flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_POPUP_MENU;
        else if (window->fKind == EWindowKind::kDocument)
            flags |= SDL_WINDOW_RESIZABLE;
        std::unique_ptr<NSMessageBox::CHeldKeys> held;
        if (dynamic_cast<const CAlertWindow*>(window->fSmall.get()))
            held = std::make_unique<NSMessageBox::CHeldKeys>();
        SDL_Window* sdl =
            SDL_CreateWindow("", content.left, content.top - menu, std::max(1, content.right - content.left),
                             std::max(1, content.bottom - content.top + menu), flags);
        if (!sdl)
            return 0;
        if (held)
            held->Shown(sdl);
        const uint64_t handle = reinterpret_cast<uint64_t>(sdl);
        fWindows[handle] = {sdl, window, menu, std::move(held)};
        return handle;
    }

    void DestroyWindow(uint64_t handle) override
    {
        auto it = fWindows.find(handle);
        if (it == fWindows.end())
            return;
        // Keys the display already sent to the window (typed ahead while it closes) are taken in
        // first: they then go to the window that has the keyboard next, not down with this one.
        SyncWithX11Display(it->second.fWindow);
        SDL_PumpEvents();
        SDL_DestroyWindow(it->second.fWindow);
        fWindows.erase(it);
    }

    void MoveWindow(uint64_t handle, const TIntRect& content) override
    {
        auto it = fWindows.find(handle);
        if (it == fWindows.end())
            return;
        SDL_SetWindowPosition(it->second.fWindow, content.left, content.top - it->second.fMenuHeight);
        SDL_SetWindowSize(it->second.fWindow, std::max(1, content.right - content.left),
                          std::max(1, content.bottom - content.top + it->second.fMenuHeight));
    }

    void SetTitle(uint64_t handle, const std::u16string& title) override
    {
        auto it = fWindows.find(handle);
        if (it != fWindows.end())
            SDL_SetWindowTitle(it->second.fWindow, ToUtf8(title).c_str());
    }

    void SetSizeLimits(uint64_t handle, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                       int32_t maxHeight) override
    {
        auto it = fWindows.find(handle);
        if (it == fWindows.end())
            return;
        const int32_t menu = it->second.fMenuHeight;
        SDL_SetWindowMinimumSize(it->second.fWindow, std::max(minWidth, 1), std::max(minHeight, 1) + menu);
        if (maxWidth > 0 && maxHeight > 0)
            SDL_SetWindowMaximumSize(it->second.fWindow, maxWidth, maxHeight + menu);
    }

    void RaiseWindow(uint64_t handle) override
    {
        auto it = fWindows.find(handle);
        if (it == fWindows.end())
            return;
        SDL_RaiseWindow(it->second.fWindow);
        // Without a window manager raising gives no keyboard focus: ask for it.
        SDL_SetWindowInputFocus(it->second.fWindow);
    }

    void Present(uint64_t handle, const PixelSurface& menuBar, const PixelSurface& content) override
    {
        auto it = fWindows.find(handle);
        if (it == fWindows.end())
            return;
        SDL_Surface* target = SDL_GetWindowSurface(it->second.fWindow);
        if (!target)
            return;
        SDL_LockSurface(target);
        int32_t top = 0;
        for (const PixelSurface* part : {&menuBar, &content}) {
            if (!part->pixels)
                continue;
            const int32_t w = std::min(part->width, target->w);
            const int32_t h = std::min(part->height, target->h - top);
            auto* to = static_cast<uint8_t*>(target->pixels) + size_t(top) * size_t(target->pitch);
            // A window of 32-bit pixels in the surfaces' own order (X11's usual depth 24 ignores
            // the top byte) takes the rows as they are, several times faster than converting.
            const Uint32 format = target->format->format;
            if (w > 0 && h > 0 && (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888)) {
                const auto* from = reinterpret_cast<const uint8_t*>(part->pixels);
                for (int32_t y = 0; y < h; ++y)
                    std::memcpy(to + size_t(y) * size_t(target->pitch), from + size_t(y) * size_t(part->stride),
                                size_t(w) * 4);
            } else if (w > 0 && h > 0) {
                SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, part->pixels, part->stride, format, to,
                                  target->pitch);
            }
            top += part->height;
        }
        SDL_UnlockSurface(target);
        SDL_UpdateWindowSurface(it->second.fWindow);
    }

    CNative* FromId(Uint32 id)
    {
        SDL_Window* sdl = SDL_GetWindowFromID(id);
        auto it = fWindows.find(reinterpret_cast<uint64_t>(sdl));
        return it == fWindows.end() ? nullptr : &it->second;
    }

    bool WaitEvents(uint64_t timeoutMs, uint32_t, std::vector<CInputEvent>& events) override
    {
        SDL_Event e;
        bool any = SDL_WaitEventTimeout(&e, int(std::min<uint64_t>(timeoutMs, 1000))) != 0;
        bool lostFocus = false;
        while (any) {
            Translate(e, events, lostFocus);
            any = SDL_PollEvent(&e) != 0;
        }
        // Focus moving between two of our windows is no deactivation.
        if (lostFocus && !SDL_GetKeyboardFocus() && fActive) {
            fActive = false;
            events.push_back({CInputEvent::kDeactivate});
        }
        return true;
    }

    // A key's symbols in each group of the display's keyboard map and the group in use; on a display
    // whose map is not read (not X), or for a key of no place in it, SDL's symbol alone.
    TKeySymbols KeySymbols(const CNative* n, const SDL_Keysym& key)
    {
        if (!fKeysAsked && (n || !fWindows.empty())) {
            fKeysAsked = true;
            fKeys = CX11Keys::Open(n ? n->fWindow : fWindows.begin()->second.fWindow);
        }
        TKeySymbols symbols;
        if (fKeys && fKeys->Symbols(key.scancode, symbols))
            return symbols;
        return SdlKeySymbols(uint32_t(key.sym));
    }

    void PushDrop(Uint32 windowID, std::vector<CInputEvent>& events)
    {
        if (fDropped.empty())
            return;
        CInputEvent out{CInputEvent::kDropFiles};
        if (CNative* n = FromId(windowID))
            out.fWindow = n->fOwner;
        out.fPaths = std::move(fDropped);
        fDropped.clear();
        events.push_back(std::move(out));
    }

    void Translate(const SDL_Event& e, std::vector<CInputEvent>& events, bool& lostFocus)
    {
        for (const auto& [handle, native] : fWindows)
            if (native.fHeldKeys && !native.fHeldKeys->Passes(e))
                return;
        CInputEvent out;
        switch (e.type) {
        case SDL_QUIT:
            events.push_back({CInputEvent::kQuitRequest});
            return;
        case SDL_DROPBEGIN:
            fDropped.clear();
            fDropping = true;
            return;
        case SDL_DROPFILE:
            if (e.drop.file) {
                if (fDropped.size() < kMaxDroppedFiles)
                    fDropped.emplace_back(e.drop.file);
                SDL_free(e.drop.file);
            }
            // Without a begin (an older SDL) every file is a drop of its own.
            if (!fDropping)
                PushDrop(e.drop.windowID, events);
            return;
        case SDL_DROPCOMPLETE:
            fDropping = false;
            PushDrop(e.drop.windowID, events);
            return;
        case SDL_DROPTEXT:
            SDL_free(e.drop.file);
            return;
        case SDL_KEYMAPCHANGED:
            if (fKeys)
                fKeys->MapChanged();
            return;
        case SDL_DISPLAYEVENT:
        case SDL_LOCALECHANGED:
            events.push_back({CInputEvent::kSettingsChanged});
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            CNative* n = FromId(e.button.windowID);
            if (!n)
                return;
            out.fType = e.type == SDL_MOUSEBUTTONDOWN ? CInputEvent::kMouseDown : CInputEvent::kMouseUp;
            out.fWindow = n->fOwner;
            out.fX = e.button.x;
            out.fY = e.button.y - n->fMenuHeight;
            out.fButton = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 3;
            // Presses pair up: the press after a double click starts the next pair.
            out.fClicks = e.button.clicks % 2 == 0 ? 2 : 1;
            out.fModifiers = Modifiers(SDL_GetModState());
            events.push_back(out);
            return;
        }
        case SDL_MOUSEMOTION: {
            CNative* n = FromId(e.motion.windowID);
            if (!n)
                return;
            out.fType = CInputEvent::kMouseMove;
            out.fWindow = n->fOwner;
            out.fX = e.motion.x;
            out.fY = e.motion.y - n->fMenuHeight;
            out.fModifiers = Modifiers(SDL_GetModState());
            events.push_back(out);
            return;
        }
        case SDL_MOUSEWHEEL: {
            CNative* n = FromId(e.wheel.windowID);
            if (!n)
                return;
            int x = 0;
            int y = 0;
            SDL_GetMouseState(&x, &y);
            out.fType = CInputEvent::kWheel;
            out.fWindow = n->fOwner;
            out.fX = x;
            out.fY = y - n->fMenuHeight;
            out.fDelta = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            out.fModifiers = Modifiers(SDL_GetModState());
            events.push_back(out);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            CNative* n = FromId(e.key.windowID);
            const SDL_Keycode sym = e.key.keysym.sym;
            uint32_t mods = Modifiers(e.key.keysym.mod);
            bool keypad = false;
            uint32_t textFollows = 0;
            uint32_t code = KeyCode(sym, e.key.keysym.mod, keypad, textFollows);
            const bool character = IsCharacterKey(sym);
            // The text a key typed comes as the next event; it goes out with the key's modifiers.
            const uint32_t typed = e.type == SDL_KEYDOWN && character ? TextQueuedNext() : 0;
            if (e.type == SDL_KEYDOWN) {
                fTextFromKey = textFollows;
                fTypedWith = typed ? std::optional<uint32_t>(mods) : std::nullopt;
            }
            // A key that types a character of its own with AltGr is typing, as without it. One held
            // with Ctrl, Alt or the system key is a command and types nothing; so is one held with
            // AltGr that types its plain character (the right Alt of a layout without AltGr), as Alt.
            // A command is the key's Latin letter (see CommandCharacter), read from the layout in
            // use: SDL's symbol is the one of the layout in force when it started.
            if (!code && character && (mods & (kCommandModifiers | kModifierAltGr))) {
                const TKeySymbols symbols = KeySymbols(n, e.key.keysym);
                const bool levelShift = !(mods & kCommandModifiers);
                if (!levelShift || !typed || TypesOwnCharacter(symbols, typed)) {
                    code = CommandCharacter(symbols, e.key.keysym.scancode);
                    if (!code)
                        code = uint32_t(sym);
                    if (typed) {
                        SDL_Event text;
                        SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
                        fTypedWith.reset();
                    }
                    if (levelShift && e.type == SDL_KEYDOWN)
                        mods = (mods & ~kModifierAltGr) | kModifierAlt;
                }
            }
            if (!code) {
                events.push_back({CInputEvent::kModifiers, nullptr, 0, 0, 0, mods});
                if (e.type == SDL_KEYUP && character)
                    events.push_back({CInputEvent::kKeyUp, n ? n->fOwner : nullptr, 0, 0, 0, mods, uint32_t(sym)});
                return;
            }
            out.fType = e.type == SDL_KEYDOWN ? CInputEvent::kKeyDown : CInputEvent::kKeyUp;
            out.fWindow = n ? n->fOwner : nullptr;
            out.fCode = code;
            out.fKeypad = keypad ? 1 : 0;
            out.fModifiers = mods;
            events.push_back(out);
            return;
        }
        case SDL_TEXTINPUT: {
            CNative* n = FromId(e.text.windowID);
            const std::u16string text = ToU16(std::string(e.text.text, strnlen(e.text.text, sizeof(e.text.text))));
            // Typed text, with the modifiers of the key that typed it when it follows one. The
            // character already carries Shift, and Alt (an input method's text) types it too.
            const uint32_t held = fTypedWith ? *fTypedWith : Modifiers(SDL_GetModState());
            fTypedWith.reset();
            const uint32_t mods = held & ~(kModifierShift | kModifierAlt);
            for (size_t i = 0; i < text.size(); ++i) {
                uint32_t c = text[i];
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
                    c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
                if (c < 0x20)
                    continue;
                if (c == fTextFromKey) {
                    fTextFromKey = 0; // the keypad key that typed it went out already
                    continue;
                }
                events.push_back({CInputEvent::kKeyDown, n ? n->fOwner : nullptr, 0, 0, 0, mods, c});
            }
            return;
        }
        case SDL_WINDOWEVENT: {
            CNative* n = FromId(e.window.windowID);
            if (!n)
                return;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                events.push_back({CInputEvent::kCloseRequest, n->fOwner});
                return;
            case SDL_WINDOWEVENT_LEAVE:
                // The pointer left: a position no view holds ends the hover.
                out.fType = CInputEvent::kMouseMove;
                out.fWindow = n->fOwner;
                out.fX = out.fY = -(1 << 28);
                out.fModifiers = Modifiers(SDL_GetModState());
                events.push_back(out);
                return;
            case SDL_WINDOWEVENT_MOVED:
                out.fType = CInputEvent::kMoved;
                out.fWindow = n->fOwner;
                out.fX = e.window.data1;
                out.fY = e.window.data2 + n->fMenuHeight;
                events.push_back(out);
                return;
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
                out.fType = CInputEvent::kZoomed;
                out.fWindow = n->fOwner;
                out.fCode = e.window.event == SDL_WINDOWEVENT_MAXIMIZED ? 1 : 0;
                events.push_back(out);
                return;
            case SDL_WINDOWEVENT_EXPOSED:
                events.push_back({CInputEvent::kExpose, n->fOwner});
                return;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                out.fType = CInputEvent::kResize;
                out.fWindow = n->fOwner;
                out.fWidth = e.window.data1;
                out.fHeight = e.window.data2 - n->fMenuHeight;
                if (out.fWidth != n->fOwner->Width() || out.fHeight != n->fOwner->Height())
                    events.push_back(out);
                return;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (!fActive) {
                    fActive = true;
                    events.push_back({CInputEvent::kActivate});
                }
                return;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                lostFocus = true;
                return;
            default:
                return;
            }
        }
        default:
            return;
        }
    }

    void SetCursor(uint32_t id) override
    {
        SDL_Cursor*& cursor = fCursors[id];
        if (!cursor)
            cursor = SDL_CreateSystemCursor(CursorShape(id));
        if (cursor)
            SDL_SetCursor(cursor);
    }

    bool GetClipboardText(std::u16string& text) override
    {
        text.clear();
        if (!SDL_HasClipboardText())
            return true;
        char* raw = SDL_GetClipboardText();
        if (!raw)
            return false;
        // Outside data: bounded, and only ever used as text.
        text = ToU16(std::string(raw, strnlen(raw, kMaxClipboardBytes)));
        SDL_free(raw);
        return true;
    }

    void SetClipboardText(const std::u16string& text) override { SDL_SetClipboardText(ToUtf8(text).c_str()); }

    bool OfferClipboardBytes(const std::vector<std::pair<std::u16string, std::string>>& formats,
                             const std::u16string* text) override
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::string(driver) != "x11")
            return false;
        if (!fClipboardOwner)
            fClipboardOwner = CX11ClipboardOwner::Open();
        if (!fClipboardOwner)
            return false;
        const std::string utf8 = text ? ToUtf8(*text) : std::string();
        fClipboardOwner->Offer(formats, text ? &utf8 : nullptr);
        return true;
    }

    void GetScreens(TScreenInfo& info) override
    {
        const int count = std::clamp(SDL_GetNumVideoDisplays(), 0, 32);
        info.fMonitorCount = uint32_t(std::max(count, 1));
        info.fMonitors[0].fRect = info.fMonitors[0].fUsable = {0, 0, 1024, 768};
        for (int i = 0; i < count; ++i) {
            SDL_Rect r{};
            SDL_Rect u{};
            if (SDL_GetDisplayBounds(i, &r) != 0)
                continue;
            if (SDL_GetDisplayUsableBounds(i, &u) != 0)
                u = r;
            info.fMonitors[i].fRect = {r.x, r.y, r.x + r.w, r.y + r.h};
            info.fMonitors[i].fUsable = {u.x, u.y, u.x + u.w, u.y + u.h};
        }
        info.fMainMonitor = 0;
    }

    // The bell of the X display the windows are on; a display of another kind offers none here.
    void Beep() override
    {
        if (!fWindows.empty())
            RingX11Bell(fWindows.begin()->second.fWindow);
    }

    // On an X display only: elsewhere no tooltip shows.
    void ShowToolTip(const std::u16string&, const PixelSurface& pixels, const TIntRect& at) override
    {
        if (!fToolTip && !fWindows.empty())
            fToolTip = CX11ToolTip::Open(fWindows.begin()->second.fWindow);
        if (fToolTip)
            fToolTip->Show(pixels, at);
    }
    void HideToolTip() override
    {
        if (fToolTip)
            fToolTip->Hide();
    }

    // The library's own small windows ask the user.
    void RunModal(const CModalRequest& request, CModalAnswer& answer) override
    {
        switch (request.fKind) {
        case CModalRequest::kAlert: {
            const int32_t pressed = Alert(request.fAlert, request.fButtons, answer.fCode);
            if (answer.fCode == kSkarvSuccess && (pressed < 1 || uint32_t(pressed) > request.fButtons))
                answer.fCode = kSkarvIllegalCallSequence;
            answer.fChoice = pressed;
            return;
        }
        case CModalRequest::kSaveChanges: {
            TAlertSpec spec{};
            spec.fKind = kAlertThreeButtons;
            spec.fIcon = kAlertIconWarn;
            CopyToBuffer(spec.fTitle, 1024, u"Save changes?");
            CopyToBuffer(spec.fMessage, 1024,
                         u"Do you want to save the changes you made to \u201C" + request.fName.substr(0, 900) +
                             u"\u201D?");
            CopyToBuffer(spec.fButton1, 1024, u"Save");
            CopyToBuffer(spec.fButton2, 1024, u"Don\u2019t Save");
            CopyToBuffer(spec.fButton3, 1024, u"Cancel");
            const int32_t pressed = Alert(spec, 3, answer.fCode);
            answer.fChoice = pressed == 1 ? 0 : pressed == 2 ? 1 : 2;
            return;
        }
        case CModalRequest::kPopupMenu: {
            const TIntPoint size = CPopupMenuWindow::Size(request.fItems);
            const TIntPoint at = request.fAt;
            answer.fChoice = fSkarv->RunSmallWindow(
                std::make_shared<CPopupMenuWindow>(request.fItems, request.fCurrent, request.fInMenuBar),
                {at.x, at.y, at.x + size.x, at.y + size.y}, false, u"", answer.fCode);
            return;
        }
        case CModalRequest::kOpen:
            Choose(CFileChooserWindow::kOpen, request, answer);
            return;
        case CModalRequest::kSave:
            answer.fChoice = Choose(CFileChooserWindow::kSave, request, answer);
            return;
        case CModalRequest::kDirectory:
            Choose(CFileChooserWindow::kFolder, request, answer);
            return;
        }
    }

    // Centred across the frontmost of the program's windows, a third down, where the user looks;
    // across the main monitor's usable area when there is none. Kept on that area.
    TIntRect Centred(int32_t width, int32_t height)
    {
        const TIntRect u = fSkarv->MainUsableArea();
        TIntRect over = u;
        for (const auto& w : fSkarv->Windows().Snapshot())
            if (!w->fClosed && !w->IsSmall() && w->fBehavior) {
                over = w->fContent;
                break;
            }
        int32_t left = over.left + (over.right - over.left - width) / 2;
        int32_t top = over.top + std::max(0, (over.bottom - over.top - height) / 3);
        left = std::max(u.left, std::min(left, u.right - width));
        top = std::max(u.top, std::min(top, u.bottom - height));
        return {left, top, left + width, top + height};
    }

    int32_t Alert(const TAlertSpec& spec, uint32_t buttons, uint32_t& code)
    {
        auto alert = std::make_shared<CAlertWindow>(spec, buttons);
        return fSkarv->RunSmallWindow(alert, Centred(CAlertWindow::kWidth, alert->Height()), true,
                                      FromBuffer(spec.fTitle, 1024), code);
    }

    // Whether the user replaces the file at path: Cancel is the default and Escape's answer.
    bool ReplaceAnswered(const std::string& path, uint32_t& code)
    {
        TAlertSpec spec{};
        spec.fKind = kAlertTwoButtons;
        spec.fIcon = kAlertIconWarn;
        std::u16string title, message;
        CFileChooserWindow::ReplaceQuestion(path, title, message);
        CopyToBuffer(spec.fTitle, 1024, title);
        CopyToBuffer(spec.fMessage, 1024, message);
        CopyToBuffer(spec.fButton1, 1024, u"Cancel");
        CopyToBuffer(spec.fButton2, 1024, u"Replace");
        return Alert(spec, 2, code) == 2 && code == kSkarvSuccess;
    }

    // Answers the chosen file type. Each dialog key starts where it was last used this session;
    // a save starts in the folder its proposed name carries, and asks before it replaces a file.
    int32_t Choose(CFileChooserWindow::EMode mode, const CModalRequest& request, CModalAnswer& answer)
    {
        std::string& lastUsed = fLastFolders[request.fKey];
        auto chooser =
            std::make_shared<CFileChooserWindow>(mode, CFileChooserWindow::StartFolder(request.fName, lastUsed),
                                                 CFileChooserWindow::LeafName(request.fName), request.fTypes);
        for (;;) {
            const int32_t chosen =
                fSkarv->RunSmallWindow(chooser, Centred(CFileChooserWindow::kWidth, CFileChooserWindow::kHeight), true,
                                       request.fTitle, answer.fCode);
            if (answer.fCode != kSkarvSuccess || chosen <= 0 || chooser->Result().empty())
                break;
            if (chosen == CFileChooserWindow::kAskReplace && !ReplaceAnswered(chooser->Result(), answer.fCode)) {
                if (answer.fCode != kSkarvSuccess)
                    break;
                chooser->Resume();
                continue;
            }
            answer.fUrls.push_back(MakeFileUrl(chooser->Result()));
            lastUsed = chooser->Folder();
            break;
        }
        return chooser->TypeIndex();
    }

    CSkarvImpl* fSkarv{nullptr};
    std::map<uint64_t, CNative> fWindows;
    uint32_t fTextFromKey{0};           // a keypad key's character, sent with the key, still to come as text
    std::optional<uint32_t> fTypedWith; // the modifiers of the key whose text comes next
    std::map<uint32_t, SDL_Cursor*> fCursors;
    std::map<uint32_t, std::string> fLastFolders; // by dialog key, for the session
    std::unique_ptr<CX11ClipboardOwner> fClipboardOwner;
    std::unique_ptr<CX11ToolTip> fToolTip;
    std::unique_ptr<CX11Keys> fKeys; // the X display's keyboard map; null on another display
    bool fKeysAsked{false};
    bool fActive{true};
    std::vector<std::string> fDropped; // the files of the drop under way
    bool fDropping{false};
};

} // namespace

std::unique_ptr<CBackend> MakeSdlBackend(uint32_t& result)
{
    // Before SDL starts, so that SDL's own handler passes errors on to this one.
    InstallLenientXErrors();
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The run catches SIGTERM, SIGINT and SIGHUP itself (SkarvEndSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A double click is two presses in one place (within 3 pixels), as the headless library counts.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "3");
    // The library draws in software: a window surface over a renderer would
    // cost a GL start-up and map each new window twice (the second map takes
    // the keyboard focus from whatever the user typed into the first).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Real windows need the desktop's display, or SDL's driver named.
    if (!NSMessageBox::InitDesktopVideo(true)) {
        result = kSkarvUnsupportedApi;
        return nullptr;
    }
    SDL_StartTextInput();
    result = kSkarvSuccess;
    return std::make_unique<CSdlBackend>();
}

} // namespace NSSkarvImpl
