#pragma once

// Records and codes exchanged with the Skarv GUI library. Every record is
// little-endian with no padding and a fixed size; callers zero them before use.
// Texts are UTF-16 arrays with a NUL terminator.

#include <cstddef>
#include <cstdint>

#include "platform/surface/Geometry.h"
#include "platform/surface/PixelSurface.h"

namespace NSSkarv {

// Result codes.
enum : uint32_t {
    kSkarvSuccess = 12000,
    kSkarvOutOfMemory = 12001,
    kSkarvInvalidArgument = 12002,
    kSkarvIllegalCallSequence = 12003,
    kSkarvLogicError = 12004,
    kSkarvFormatViolation = 12005,
    kSkarvUnsupportedFormat = 12006,
    kSkarvRuntimeError = 12007,
    kSkarvInvariantCorrupt = 12008,
    kSkarvUnsupportedInterface = 12009,
    kSkarvUnsupportedApi = 12010,
    // Codes from here up carry a caller's failure through the library unchanged.
    kSkarvTunnelFirst = 100000,
};

// Event kinds of the mouse event record.
enum : uint32_t {
    kEventCommand = 6,
    kEventMouseDown = 44, // also a capture's button event (a release)
    kEventMouseDoubleClick = 45,
    kEventMouseUp = 46,
    kEventSecondaryMouseDown = 47,
    kEventSecondaryMouseDoubleClick = 48,
    kEventSecondaryMouseUp = 49,
    kEventKeyDown = 50,
    kEventKeyUp = 51,
    kEventMouseMoved = 52,
    kEventModifiersChanged = 53,
};

enum : uint32_t {
    kMouseMovedHover = 8000, // code of MouseMoved and GetCursor for the pointer over a view
    kWheelUnitLines = 777,   // wheel deltas count lines
    kTrackDrag = 90,         // TrackMouseDown: the press became a drag
    kTrackDragCopy = 91,     // the same with the Control modifier held
    kTrackClick = 92,        // released without a drag
    kTrackNone = 93,         // no button was down
    kCaptureButtonEvent = 55,
    kCaptureDestroyed = 56,
    kCaptureKeyHandled = 868,
    kCaptureKeyNotHandled = 870,
};

// Modifier ids and the bits of the modifier word.
enum : uint32_t {
    kModifierIdNone = 4000,
    kModifierIdCommand = 4001,      // Control
    kModifierIdCommandShift = 4002, // Control + Shift
    kModifierIdCommandAlt = 4003,   // Control + Alt
    kModifierIdShift = 4004,        // Shift alone
    kModifierShift = 2,
    kModifierAlt = 4,
    kModifierControl = 8,
    kModifierMeta = 16,
    // The level-three shift (AltGr, Mode_switch), as a backend reports it with a key. It is no
    // modifier of the held state: what a key types with it is a character like any other.
    kModifierAltGr = 32,
};

// Special key codes (private-use code points).
enum : uint32_t {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 10, // keypad Enter
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyDelete = 127,
    kKeyHome = 0xE010,
    kKeyEnd = 0xE011,
    kKeyPageUp = 0xE012,
    kKeyPageDown = 0xE013,
    kKeyInsert = 0xE014,
    kKeyUp = 0xE016,
    kKeyLeft = 0xE017,
    kKeyDown = 0xE018,
    kKeyRight = 0xE019,
    kKeyF1 = 0xE020, // F1..F12 follow in order
};

// Window close-request reasons.
enum : uint32_t {
    kCloseForQuit = 1,
    kCloseByUser = 0,
};

// Alert kinds, icons and button reports.
enum : uint32_t {
    kAlertOneButton = 14000,
    kAlertTwoButtons = 14001,
    kAlertTwoButtonsAlternate = 14002,
    kAlertThreeButtons = 14003,
    kAlertThreeButtonsAlternate = 14004,
    kAlertIconNone = 23,
    kAlertIconStop = 24,
    kAlertIconNote = 25,
    kAlertIconWarn = 26,
    kAlertButton1 = 564,
    kAlertButton2 = 565,
    kAlertButton3 = 566,
};

// Standard icons (GetStandardIcon): the alerts' signs, at 16, 32, 48 and 128 pixels.
enum : uint32_t {
    kStandardIconStop = 3013,
    kStandardIconNote = 3014,
    kStandardIconCaution = 3015,
};

// Placement modes and view state flags.
enum : uint32_t {
    kPlacementDefault = 2200,
    kPlacementFrame = 2201,
    kViewEnabled = 1,
    kViewGroup = 2,
    kViewInteractive = 4,
};

// Menu item flags.
enum : uint32_t {
    kMenuItemChecked = 1,
    kMenuItemEnabled = 2,
    kMenuItemHasKey = 4,
    kMenuTopLevel = 0xFFFFFFFF,
};

// Standard commands the library supplies menu items for.
enum : uint32_t {
    kCommandQuit = 50001,
    kCommandAbout = 50002,
    kCommandPreferences = 50016,
};

// Modal forms of the dialogs.
enum : uint32_t {
    kModalWindowAttached = 0,
    kModalApplication = 1,
};

// Cursor ids.
enum : uint32_t {
    kCursorBusy = 1400,
    kCursorText = 1401,
};

#pragma pack(push, 1)

using TIntPoint = NSSurface::TIntPoint;
using TIntRect = NSSurface::TIntRect;

struct TViewState
{
    uint32_t fFlags;
    TIntRect fFrame; // window-local (content) coordinates
    uint32_t fAttributeA;
    uint32_t fAttributeB;
    uint32_t fAttributeC;
};

struct TWindowPlacement
{
    uint32_t fFirstFlag;
    uint32_t fZoomed;
    uint32_t fMode;
    TIntRect fFrame;
};

struct TDialogPlacement
{
    uint32_t fFirstFlag;
    uint32_t fMode;
    TIntRect fFrame;
};

#define SKARV_WINDOW_STATE_HEAD                                                                                        \
    int32_t fMinWidth;                                                                                                 \
    int32_t fMinHeight;                                                                                                \
    int32_t fMaxWidth;                                                                                                 \
    int32_t fMaxHeight;                                                                                                \
    int32_t fStandardWidth;                                                                                            \
    int32_t fStandardHeight;                                                                                           \
    uint32_t fModified;                                                                                                \
    char16_t fTitle[1024];

// Document windows and modeless dialogs.
struct TDocumentWindowState
{
    SKARV_WINDOW_STATE_HEAD
    TWindowPlacement fPlacement;
};
using TModelessDialogState = TDocumentWindowState;

// Modal dialogs and floating windows.
struct TModalDialogState
{
    SKARV_WINDOW_STATE_HEAD
    TDialogPlacement fPlacement;
};
using TFloatingWindowState = TModalDialogState;

#undef SKARV_WINDOW_STATE_HEAD

// Bytes before the placement, the same in both state forms.
inline constexpr size_t kWindowStateHeadSize = 2076;

struct TEventState
{
    uint32_t fButtons; // bit 0 left, bit 1 right, bit 2 middle
    int32_t fX;
    int32_t fY;
    uint32_t fModifiers;
    uint32_t fClickCount;
    uint64_t fTime; // milliseconds of the library's clock
    uint32_t fReserved[2];
};

struct TCommandEvent
{
    uint32_t fKind;
    uint32_t fCommand;
    uint64_t fModifiers;
    uint64_t fValue;
};

// A press, double click or release. The modifier word is 64 bits wide at
// offset 8, the button at 16 and the window-local position at 20 and 24.
// During a capture a press or double click reaches IMouseCapture::MouseEvent;
// the release of a button reaches IMouseCapture::ButtonEvent as a button event
// of kind 44 (a capture ends on the event of its own button) with a click
// count of 0.
struct TMouseEvent
{
    uint32_t fKind; // 44..49
    uint32_t fClickCount;
    uint64_t fModifiers;
    uint32_t fButton; // 1 left, 2 right, 3 middle
    int32_t fX;       // window-local
    int32_t fY;
    uint32_t fReserved0;
    int32_t fGlobalX;
    int32_t fGlobalY;
    uint64_t fTime; // milliseconds of the library's clock
    uint8_t fReserved[40];
};

// Pointer motion (hover, capture motion, cursor queries): a two-word header and
// the event state, so the position lies at 12 and 16 and the modifiers at 20.
struct TMouseMotionEvent
{
    uint32_t fKind;
    uint32_t fCode;
    TEventState fState;
};

struct TWheelEvent
{
    uint32_t fUnit; // 777: lines
    int32_t fDeltaX;
    int32_t fDeltaY; // positive: away from the user
    uint32_t fReserved1[2];
    int32_t fX;
    int32_t fY;
    uint32_t fReserved2[2];
    uint32_t fModifiers;
};

// The part of a key event that names the key; also the key combination of key-up callbacks.
struct TKeyRecord
{
    uint32_t fCode; // character or special key code
    uint32_t fModifiers;
    uint32_t fKeypad; // 1 for keys of the numeric keypad
    uint32_t fReserved;
};

struct TKeyEvent
{
    uint32_t fKind; // 50 down, 51 up
    uint32_t fRepeat;
    uint64_t fTime;
    TKeyRecord fKey; // 16 bytes in
};

struct TModifierChange
{
    uint32_t fKind; // 53
    uint32_t fPrevious;
    uint32_t fModifiers; // the new modifier word
    uint32_t fReserved;
};

struct TMenuKey
{
    char16_t fText[16];
    uint32_t fMask;
    uint32_t fZero;
    uint32_t fMatchMode; // 1: any modifiers match
};

struct TKeySpec
{
    char16_t fText[16];
    uint32_t fMask;
    uint32_t fZero;
    uint32_t fMatchMode;
    uint32_t fKeypad; // 1: only a key of the numeric keypad matches
};

struct TMenuItem
{
    uint32_t fParentIndex;
    char16_t fText[256];
    uint32_t fFlags;
    TMenuKey fKey;
    uint32_t fCommandId;
    uint64_t fReserved;
};

struct TAlertSpec
{
    uint32_t fKind;
    uint32_t fIcon;
    char16_t fTitle[1024];
    char16_t fMessage[1024];
    char16_t fButton1[1024];
    char16_t fButton2[1024];
    char16_t fButton3[1024];
};

struct TMonitor
{
    TIntRect fRect;
    TIntRect fUsable;
    uint32_t fFlags;
};

struct TScreenInfo
{
    uint32_t fMonitorCount;
    TMonitor fMonitors[32];
    uint32_t fMainMonitor;
};

struct TFileTypeDescription
{
    char16_t fDescription[256];
    char16_t fExtensions[1025]; // ";"-separated, e.g. "wav;aif"
    uint16_t fFlags;            // kFileTypeNamesNumberedFiles, kFileTypeProgramAsksToReplace; 0 for a plain type
    uint32_t fTypeCode;
};

// The name chosen for this type is the base of numbered files the program writes (and asks
// about) itself: the save dialog does not ask before "replacing" the file of that name.
constexpr uint16_t kFileTypeNamesNumberedFiles = 1;
// The program checks the chosen file, and asks before replacing it, itself (naming where a link of
// that name leads): the save dialog does not ask.
constexpr uint16_t kFileTypeProgramAsksToReplace = 2;

struct TRunRecord
{
    char16_t fMakerName[256];
    char16_t fApplicationName[256];
    char16_t fAboutText[256];
    uint8_t fReserved[12304];
};

struct TPixelAccess
{
    int32_t fOriginX;
    int32_t fOriginY;
    uint32_t fWidth;
    uint32_t fHeight;
    uint64_t fBytesPerRow;
    uint16_t* fPixels16;
    uint32_t* fPixels32;
};

#pragma pack(pop)

static_assert(sizeof(TViewState) == 32);
static_assert(sizeof(TWindowPlacement) == 28);
static_assert(sizeof(TDialogPlacement) == 24);
static_assert(sizeof(TDocumentWindowState) == 2104);
static_assert(sizeof(TModalDialogState) == 2100);
static_assert(offsetof(TDocumentWindowState, fPlacement) == kWindowStateHeadSize);
static_assert(offsetof(TModalDialogState, fPlacement) == kWindowStateHeadSize);
static_assert(sizeof(TEventState) == 36);
static_assert(sizeof(TCommandEvent) == 24);
static_assert(sizeof(TMouseEvent) == 88);
static_assert(offsetof(TMouseEvent, fModifiers) == 8 && sizeof(TMouseEvent::fModifiers) == 8 &&
              offsetof(TMouseEvent, fButton) == 16 && offsetof(TMouseEvent, fX) == 20 &&
              offsetof(TMouseEvent, fY) == 24);
static_assert(offsetof(TMouseMotionEvent, fState) + offsetof(TEventState, fX) == 12);
static_assert(offsetof(TWheelEvent, fModifiers) == 36);
static_assert(offsetof(TKeyEvent, fKey) == 16 && sizeof(TKeyRecord) == 16);
static_assert(offsetof(TModifierChange, fModifiers) == 8);
static_assert(sizeof(TMenuKey) == 44 && sizeof(TKeySpec) == 48);
static_assert(sizeof(TMenuItem) == 576);
static_assert(offsetof(TMenuItem, fFlags) == 516 && offsetof(TMenuItem, fCommandId) == 564);
static_assert(sizeof(TAlertSpec) == 10248);
static_assert(sizeof(TMonitor) == 36 && sizeof(TScreenInfo) == 1160);
static_assert(sizeof(TFileTypeDescription) == 2568);
static_assert(offsetof(TFileTypeDescription, fTypeCode) == 2564);
static_assert(sizeof(TRunRecord) == 13840);
static_assert(sizeof(TPixelAccess) == 40);

} // namespace NSSkarv
