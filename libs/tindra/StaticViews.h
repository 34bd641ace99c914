/*
 * Declares the records, interfaces and functions through which a host makes and drives these
 * views. The host fills a fixed-size record, passes it to a creation function and gets an
 * interface back; from then on whole records go in through SetState and come out through GetState.
 * The static_asserts pin the byte layout of the records, so a field change that shifts a checked
 * offset or size stops the build.
 */
#pragma once

// Views the library draws without input: static text, static icon,
// separator line and group box.

#include <cstddef>

#include "libs/tindra/Tindra.h"

namespace NSTindra {

// Static text alignments, font styles and overflow rules.
enum : uint32_t { kAlignLeft = 7, kAlignRight = 8, kAlignCentre = 9 };
// Both bold values are drawn alike, with weight 700; both normal ones keep the weight of the
// default font.
enum : uint32_t { kTextNormal = 334, kTextNormal2 = 335, kTextBold = 336, kTextBold2 = 337 };
// Wrapping may use several lines, the two ellipsis rules hold the text to one. The path rule falls
// back to the end ellipsis for a text without a slash or backslash.
enum : uint32_t { kOverflowWrap = 97, kOverflowEndEllipsis = 98, kOverflowPathEllipsis = 99 };
// Separator kinds: an etched line and a toolbar separator.
enum : uint32_t { kSeparatorPlain = 422, kSeparatorToolbar = 423 };

// The strings lie inside the record, so it can be copied as it is and there is nothing to free.
struct SStaticTextState
{
    SFrame frame;
    char16_t text[1024]; // line breaks as U+2029
    uint32_t alignment;
    uint32_t fontStyle;
    uint32_t overflow;
    uint32_t enabled; // exactly 1
    char16_t toolTip[1024];
};
// The frame takes 16 bytes and the text 2048, which puts alignment at 2064. Three fields of 4
// bytes later enabled is at 2076, and the tooltip from 2080 ends at 4128.
static_assert(sizeof(SStaticTextState) == 4128);
static_assert(offsetof(SStaticTextState, alignment) == 2064);
static_assert(offsetof(SStaticTextState, enabled) == 2076);
static_assert(offsetof(SStaticTextState, toolTip) == 2080);

class IStaticTextView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    // The uint32_t results report how a call went; the data comes back through the pointers.
    virtual uint32_t SetState(const SStaticTextState* state) = 0;
    virtual uint32_t GetState(SStaticTextState* state) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual ~IStaticTextView() = default;
};

struct SStaticIconState
{
    SFrame frame;
    // Creation and SetState clone this icon for the view. GetState writes the view's own icon here
    // as a bare pointer.
    NSSkarv::IIcon* icon;
    uint32_t selected;  // exactly 1
    uint32_t scaleIcon; // exactly 1
    uint32_t enabled;   // exactly 1
    char16_t toolTip[1024];
    // Brings the record to 2088, a multiple of the 8 that the pointer's alignment asks for. The
    // bytes would exist anyway; as a named field they are cleared along with the rest.
    uint32_t padding;
};
// These numbers rest on 8-byte pointers: 16 for the frame and 8 for the icon put selected at 24.
static_assert(sizeof(SStaticIconState) == 2088);
static_assert(offsetof(SStaticIconState, selected) == 24);
static_assert(offsetof(SStaticIconState, enabled) == 32);
static_assert(offsetof(SStaticIconState, toolTip) == 36);

class IStaticIconView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SStaticIconState* state) = 0;
    virtual uint32_t GetState(SStaticIconState* state) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual ~IStaticIconView() = default;
};

struct SSeparatorLineState
{
    SFrame frame;
    uint32_t enabled; // exactly 1
};
static_assert(sizeof(SSeparatorLineState) == 20);

class ISeparatorLineView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SSeparatorLineState* state) = 0;
    virtual uint32_t GetState(SSeparatorLineState* state) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual ~ISeparatorLineView() = default;
};

struct SGroupBoxState
{
    SFrame frame;
    char16_t title[256];
    uint32_t variant; // kept and compared only
    uint32_t enabled; // exactly 1
};
// 16 for the frame and 256 * 2 for the title make 528, and two fields of 4 bytes end at 536.
static_assert(sizeof(SGroupBoxState) == 536);
static_assert(offsetof(SGroupBoxState, variant) == 528);

class IGroupBoxView : public CTindraOwned
{
public:
    virtual bool IsValid() = 0;
    virtual uint32_t SetState(const SGroupBoxState* state) = 0;
    virtual uint32_t GetState(SGroupBoxState* state) = 0;
    // The area for content, in the same coordinates as the frame of the box.
    virtual uint32_t GetContentRect(SFrame* rect) = 0;
    virtual uint32_t GetView(NSSkarv::IView** view) = 0;
    virtual uint32_t GetContentView(NSSkarv::IView** view) = 0;
    virtual uint32_t GetLayoutable(ILayoutable** layoutable) = 0;
    virtual ~IGroupBoxView() = default;
};

} // namespace NSTindra

namespace NSViewPackage {

NSTindra::IStaticTextView* CreateStaticTextGlue(NSSkarv::IView* parent, const NSTindra::SStaticTextState* state,
                                                uint32_t sizeStyle, const char* name);
// Throws on a null state, as the creation functions do on a null parent or state.
NSTindra::SSize GetStaticTextSize(const NSTindra::SStaticTextState* state, uint32_t sizeStyle);
NSTindra::IStaticIconView* CreateStaticIconGlue(NSSkarv::IView* parent, const NSTindra::SStaticIconState* state,
                                                uint32_t sizeStyle, const char* name);
NSTindra::SSize GetStaticIconSize(const NSTindra::SSize* iconSize, uint32_t sizeStyle);
NSTindra::ISeparatorLineView* CreateSeparatorLineGlue(NSSkarv::IView* parent,
                                                      const NSTindra::SSeparatorLineState* state, uint32_t firstKind,
                                                      uint32_t kind, const char* name);
// Gives 0 for a kind it does not know.
uint32_t GetSeparatorLineThickness(uint32_t kind);
NSTindra::IGroupBoxView* CreateGroupBoxGlue(NSSkarv::IView* parent, const NSTindra::SGroupBoxState* state,
                                            uint32_t sizeStyle, const char* name);

} // namespace NSViewPackage
