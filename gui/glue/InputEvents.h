#pragma once
// Key specifications, the modifier word and the mouse event record as the program reads them.
#include "platform/skarv/Skarv.h"

#include <cstdint>

namespace NSSkarvUtils {

// The key character with the library's mask for the modifier id (4000..4004), match mode 0.
NSSkarv::TKeySpec MakeKeySpec(NSSkarv::ISkarv* skarv, char16_t key, uint32_t modifierId);
uint32_t GetModifierMask(NSSkarv::ISkarv* skarv, uint32_t modifierId);

// The whole word must equal the modifier's mask: a second modifier held as well makes it false.
bool IsModifierPressed(uint32_t modifierWord, uint32_t modifierId);
inline bool HasModifierBit1(uint32_t word) { return (word & 2u) != 0; }
inline bool HasModifierBit2(uint32_t word) { return (word & 4u) != 0; }
inline bool HasModifierBit3(uint32_t word) { return (word & 8u) != 0; }
inline bool HasAnyModifierBit(uint32_t word) { return (word & 14u) != 0; }

enum : uint32_t { kLeftButton = 1, kRightButton = 2 };

inline bool IsMouseDown(const NSSkarv::TMouseEvent* e) { return e->fKind == NSSkarv::kEventMouseDown; }
inline bool IsMouseDoubleClick(const NSSkarv::TMouseEvent* e) { return e->fKind == NSSkarv::kEventMouseDoubleClick; }
inline bool IsMouseUp(const NSSkarv::TMouseEvent* e) { return e->fKind == NSSkarv::kEventMouseUp; }
inline bool IsLeftButton(const NSSkarv::TMouseEvent* e) { return e->fButton == kLeftButton; }
inline bool IsRightButton(const NSSkarv::TMouseEvent* e) { return e->fButton == kRightButton; }
inline bool IsLeftMouseDown(const NSSkarv::TMouseEvent* e) { return IsMouseDown(e) && IsLeftButton(e); }
inline bool IsLeftMouseDoubleClick(const NSSkarv::TMouseEvent* e) { return IsMouseDoubleClick(e) && IsLeftButton(e); }
inline bool IsLeftMouseDownOrDoubleClick(const NSSkarv::TMouseEvent* e)
{
    return IsLeftMouseDown(e) || IsLeftMouseDoubleClick(e);
}
inline bool IsRightMouseDown(const NSSkarv::TMouseEvent* e) { return IsMouseDown(e) && IsRightButton(e); }

inline bool IsSecondaryMouseDown(const NSSkarv::TMouseEvent* e)
{
    return e->fKind == NSSkarv::kEventSecondaryMouseDown;
}
inline bool IsSecondaryMouseDoubleClick(const NSSkarv::TMouseEvent* e)
{
    return e->fKind == NSSkarv::kEventSecondaryMouseDoubleClick;
}
inline bool IsSecondaryMouseUp(const NSSkarv::TMouseEvent* e) { return e->fKind == NSSkarv::kEventSecondaryMouseUp; }
inline bool IsSecondaryLeftMouseDown(const NSSkarv::TMouseEvent* e)
{
    return IsSecondaryMouseDown(e) && IsLeftButton(e);
}
inline bool IsSecondaryLeftMouseDoubleClick(const NSSkarv::TMouseEvent* e)
{
    return IsSecondaryMouseDoubleClick(e) && IsLeftButton(e);
}
inline bool IsSecondaryLeftMouseDownOrDoubleClick(const NSSkarv::TMouseEvent* e)
{
    return IsSecondaryLeftMouseDown(e) || IsSecondaryLeftMouseDoubleClick(e);
}
inline bool IsSecondaryRightMouseDown(const NSSkarv::TMouseEvent* e)
{
    return IsSecondaryMouseDown(e) && IsRightButton(e);
}

// Cursor ids the program asks the library for; the shapes are the library's.
enum : uint32_t {
    kCursorIdBusy = 1400,
    kCursorIdText = 1401,
    kCursorIdSplitterHorizontal = 1504,
    kCursorIdSplitterVertical = 1505,
};

} // namespace NSSkarvUtils

namespace NSSkarv {

// Integer points: sums, differences and negation; x in the low half when packed.
inline TIntPoint operator-(const TIntPoint& p) { return {-p.x, -p.y}; }
inline TIntPoint operator+(const TIntPoint& a, const TIntPoint& b) { return {a.x + b.x, a.y + b.y}; }
inline TIntPoint operator-(const TIntPoint& a, const TIntPoint& b) { return {a.x - b.x, a.y - b.y}; }
inline TIntPoint& operator+=(TIntPoint& a, const TIntPoint& b) { return a = a + b; }
inline TIntPoint& operator-=(TIntPoint& a, const TIntPoint& b) { return a = a - b; }
inline bool operator==(const TIntPoint& a, const TIntPoint& b) { return a.x == b.x && a.y == b.y; }
inline uint64_t PackPoint(const TIntPoint& p) { return uint64_t(uint32_t(p.x)) | (uint64_t(uint32_t(p.y)) << 32); }
inline bool operator==(const TIntRect& a, const TIntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace NSSkarv
