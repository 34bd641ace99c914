#pragma once
#include <cstdint>
#include <string>

namespace NSTrasko {

// Identifier of one of the program's resources: a four-character type ('SSTR' string lists,
// 'SALR' alert lists, 'SMNU' menu lists, 'SHLP' help lists, 'DLOG', 'PNGF', ...), a number
// and, for an entry of a list resource, the entry; kWholeResource names the whole resource.
// A zero type is the empty identifier.
struct TResourceID
{
    static constexpr int32_t kWholeResource = -1;

    uint32_t fKind{0};
    int32_t fList{0};
    int32_t fEntry{kWholeResource};

    bool operator==(const TResourceID&) const = default;
    // Empty first, then by type text, number and entry (an entry after the whole resource).
    bool operator<(const TResourceID& other) const;

    bool IsEmpty() const { return fKind == 0; }
    bool HasIndex() const { return fKind != 0 && fEntry != kWholeResource; }
};

constexpr uint32_t kStringListKind = 0x53535452; // 'SSTR'
constexpr uint32_t kAlertListKind = 0x53414C52;  // 'SALR'
constexpr uint32_t kMenuListKind = 0x534D4E55;   // 'SMNU'
constexpr uint32_t kHelpListKind = 0x53484C50;   // 'SHLP'

// Entry n of string list m, of alert list m, of menu list m and of help list m.
constexpr TResourceID StringResourceID(int32_t list, int32_t entry) { return {kStringListKind, list, entry}; }
constexpr TResourceID AlertResourceID(int32_t list, int32_t entry) { return {kAlertListKind, list, entry}; }
constexpr TResourceID MenuResourceID(int32_t list, int32_t entry) { return {kMenuListKind, list, entry}; }
constexpr TResourceID HelpResourceID(int32_t list, int32_t entry) { return {kHelpListKind, list, entry}; }
// A whole resource of a type ('DLOG' 1116, 'PNGF' 17).
constexpr TResourceID WholeResourceID(uint32_t type, int32_t id) { return {type, id, TResourceID::kWholeResource}; }

// The key that names the identifier to the window library: "SSTR/129/4000", "PNGF/17"; empty
// for the empty identifier. Type bytes outside printable ASCII become '?'.
std::string GetResourceKey(const TResourceID& id);

} // namespace NSTrasko
