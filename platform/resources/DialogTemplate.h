#pragma once

// The binary dialog-template form (the extended form and the older one):
// a writer for the resource compiler and a reader that checks every read
// against the data, for the program's dialog parser and its fuzz target.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NSResources {

// A name-or-ordinal field: an ordinal when isOrdinal, else a text (empty = none).
struct TNameOrOrdinal
{
    bool isOrdinal{false};
    uint16_t ordinal{0};
    std::u16string name;
    friend bool operator==(const TNameOrOrdinal&, const TNameOrOrdinal&) = default;
};

struct TDialogItemTemplate
{
    uint32_t helpId{0};
    uint32_t exStyle{0};
    uint32_t style{0};
    int16_t x{0}, y{0}, cx{0}, cy{0};
    uint32_t id{0}; // 16 bits in the older form
    TNameOrOrdinal windowClass;
    TNameOrOrdinal title;
    std::vector<uint8_t> creationData;
    friend bool operator==(const TDialogItemTemplate&, const TDialogItemTemplate&) = default;
};

inline constexpr uint32_t kDialogSetFont = 0x40;
inline constexpr uint32_t kDialogFixedSys = 0x08;

struct TDialogTemplate
{
    bool extended{true};
    uint32_t helpId{0};
    uint32_t exStyle{0};
    uint32_t style{0};
    int16_t x{0}, y{0}, cx{0}, cy{0};
    TNameOrOrdinal menu;
    TNameOrOrdinal windowClass;
    std::u16string title;
    // Font, present when the style asks for one (see HasFont).
    uint16_t pointSize{0};
    uint16_t weight{0};
    uint8_t italic{0};
    uint8_t charset{0};
    std::u16string typeface;
    std::vector<TDialogItemTemplate> items;
    friend bool operator==(const TDialogTemplate&, const TDialogTemplate&) = default;

    bool HasFont() const { return (style & kDialogSetFont) || (extended && (style & kDialogFixedSys)); }
};

std::vector<uint8_t> WriteDialogTemplate(const TDialogTemplate& dialog);

// False with a message for data that ends early or holds impossible values.
bool ReadDialogTemplate(const uint8_t* data, size_t size, TDialogTemplate& dialog, std::string* error);

} // namespace NSResources
