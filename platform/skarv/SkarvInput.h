#pragma once

// Input routing: the pointer, hover and hit testing, clicks, the mouse
// capture and press tracking, keys and their way through focus, window, menu
// keys and tab order, modifier listeners, key-up bindings and the cursor.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/skarv/Skarv.h"
#include "platform/skarv/SkarvBackend.h"
#include "platform/skarv/SkarvToolTip.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

class CSkarvImpl;
class CViewImpl;
class CWindowImpl;

class CInputRouter
{
public:
    explicit CInputRouter(CSkarvImpl& skarv);
    ~CInputRouter();
    CInputRouter(const CInputRouter&) = delete;
    CInputRouter& operator=(const CInputRouter&) = delete;

    // An input event taken from the queue: its time and modifiers become current.
    void Begin(const CInputEvent& event);
    void Mouse(const CInputEvent& event); // press, release, motion, wheel
    void Key(const CInputEvent& event);
    // The key being handled takes the window's way (window behaviour, menu keys, tab order,
    // default button): keys a control passes to its parent window.
    void KeyToWindow(CWindowImpl* window);
    void ModifiersChanged(uint32_t modifiers);

    uint32_t Modifiers() const { return fModifiers; }
    uint64_t EventTime() const { return fEventTime; }
    // The pointer, buttons and modifiers, relative to the window's content (global without one).
    TMouseMotionEvent Motion(uint32_t code, const CWindowImpl* window) const;

    uint32_t BeginCapture(IMouseCapture* capture, CWindowImpl* window);
    void EndCapture();
    // Tells the capture that it is lost, then ends it.
    void LoseCapture();
    bool Captured() const { return fCapture != nullptr; }
    // Follows a press until it becomes a drag or a click.
    uint32_t TrackMouseDown(CWindowImpl* window, const TMouseEvent& press);

    uint32_t AddModifierListener(IModifierKeyListener* listener);
    uint32_t RemoveModifierListener(IModifierKeyListener* listener);
    void AddKeyUpBinding(const TKeyRecord& key, IKeyUpCallback* callback);
    void RemoveKeyUpBinding(const TKeyRecord& key, IKeyUpCallback* callback);

    // 0 lets the views choose the cursor.
    void SetCursorOverride(uint32_t id);
    void UpdateCursor();
    uint32_t ShownCursor() const { return fShownCursor; }

    CToolTips& ToolTips() { return fToolTips; }

    // A view or window is going: forget it.
    void Forget(const CViewImpl* view);
    void Forget(const CWindowImpl* window);

private:
    struct CKeyUpBinding
    {
        TKeyRecord fKey;
        IKeyUpCallback* fCallback;
    };

    TMouseEvent MakeMouseEvent(uint32_t kind, const CInputEvent& event, const CWindowImpl* window) const;
    // The innermost view at a point; null when that view is disabled, unless disabled ones count.
    CViewImpl* HitTest(CWindowImpl* window, int32_t x, int32_t y, bool disabledToo = false) const;
    void ToCapture(const CInputEvent& event);
    void ToViews(const CInputEvent& event);
    void Hover(CWindowImpl* window, int32_t x, int32_t y);
    bool MenuKey(CWindowImpl* window, const TKeyEvent& key);
    bool MenuBarKey(CWindowImpl* window, const TKeyEvent& key);
    void Tab(CWindowImpl* window);

    CSkarvImpl& fSkarv;
    uint32_t fModifiers{0};
    uint32_t fButtons{0};
    int32_t fPointerX{0}; // global
    int32_t fPointerY{0};
    uint64_t fEventTime{0};
    uint32_t fClickCount{0};
    CViewImpl* fHover{nullptr};
    std::shared_ptr<IMouseCapture> fCapture;
    CWindowImpl* fCaptureWindow{nullptr};
    std::vector<IModifierKeyListener*> fModifierListeners;
    std::vector<CKeyUpBinding> fKeyUps;
    uint32_t fOverrideCursor{0};
    uint32_t fShownCursor{0};
    TKeyEvent fCurrentKey{};
    CToolTips fToolTips;
};

// Key matching shared by the menu keys and the front door.
bool KeyRecordsEqual(const TKeyRecord& a, const TKeyRecord& b);
bool KeySpecMatches(const TKeyRecord& key, const TKeySpec& spec);
// The modifier bits of a modifier id; false for an unknown id.
bool ModifierMask(uint32_t modifierId, uint32_t& mask);

} // namespace NSSkarvImpl
