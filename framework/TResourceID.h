#pragma once
#include <cstdint>

namespace NSTrasko {

// Identifier of a resource entry: a kind ('SSTR' string lists, 'SALR' alert lists), a list and an entry.
struct TResourceID
{
    uint32_t fKind{0};
    int32_t fList{0};
    int32_t fEntry{0};

    bool operator==(const TResourceID&) const = default;
};

constexpr uint32_t kStringListKind = 0x53535452; // 'SSTR'
constexpr uint32_t kAlertListKind = 0x53414C52;  // 'SALR'

// Entry n of string list m, and of alert list m.
constexpr TResourceID StringResourceID(int32_t list, int32_t entry) { return {kStringListKind, list, entry}; }
constexpr TResourceID AlertResourceID(int32_t list, int32_t entry) { return {kAlertListKind, list, entry}; }

} // namespace NSTrasko
