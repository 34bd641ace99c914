#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace NSTrasko {

// A resource type, named by its type text ("SSTR", "DLOG", "PNGF"). Two types are equal when
// their texts are, character by character up to the first NUL. The four-character code and the
// file extension a type is built from are not kept.
class TResourceType
{
public:
    TResourceType() = default;
    TResourceType(std::u16string typeText, uint32_t fourCharCode, const std::u16string& extension);

    const std::u16string& GetText() const { return fText; }
    // The text up to its first NUL: what equality and order look at.
    std::u16string_view GetComparedText() const;

    bool operator==(const TResourceType& other) const { return GetComparedText() == other.GetComparedText(); }
    // By the type texts' 16-bit units as unsigned numbers, a proper prefix first.
    bool operator<(const TResourceType& other) const { return GetComparedText() < other.GetComparedText(); }

private:
    std::u16string fText;
};

// Identifier of one of the program's resources: nothing (the empty identifier), a whole resource
// by type and number or by type and name, an entry of a numbered or named list resource, or a
// named resource with a sub-name. Fields a kind does not use hold their "none" values: id -666,
// index 666 (0 for a sub-named identifier), texts empty.
class TResourceID
{
public:
    enum EKind : uint32_t {
        kEmptyKind = 79,
        kNumberedKind = 80,      // type, id
        kNumberedEntryKind = 81, // type, id of the list, index
        kNamedKind = 82,         // type, name, extra text
        kNamedEntryKind = 83,    // type, name, index, extra text
        kSubNamedKind = 84,      // type, name, sub-name, extra text
    };
    static constexpr int16_t kNoID = -666;
    static constexpr uint16_t kNoIndex = 666;

    TResourceID() = default;
    TResourceID(const TResourceType& type, uint16_t id);
    TResourceID(const TResourceType& type, uint16_t listID, uint16_t index);
    TResourceID(const TResourceType& type, std::u16string name, std::u16string extraText);
    TResourceID(const TResourceType& type, std::u16string name, uint16_t index, std::u16string extraText);
    TResourceID(const TResourceType& type, std::u16string name, std::u16string subName, std::u16string extraText);

    uint32_t GetKind() const { return fKind; }
    bool IsEmpty() const { return fKind == kEmptyKind; }
    bool IsNumeric() const { return fKind == kNumberedKind || fKind == kNumberedEntryKind; }
    bool IsNamed() const { return fKind == kNamedKind || fKind == kNamedEntryKind || fKind == kSubNamedKind; }
    bool HasIndex() const { return fKind == kNumberedEntryKind || fKind == kNamedEntryKind; }
    bool HasSubName() const { return fKind == kSubNamedKind; }

    const TResourceType& GetType() const { return fType; }
    int16_t GetID() const { return fID; }
    const std::u16string& GetName() const { return fName; }
    const std::u16string& GetExtraText() const { return fExtraText; }
    uint16_t GetIndex() const { return fIndex; }
    const std::u16string& GetSubName() const { return fSubName; }

    void Swap(TResourceID& other) noexcept;

    // Every field.
    bool operator==(const TResourceID& other) const;
    // Empty first, then numeric before named. Numeric ones by type text, id and (when both carry
    // one) index; named ones by type text, name and (when both are sub-named) sub-name. The extra
    // text and a named identifier's index take no part.
    bool operator<(const TResourceID& other) const;

private:
    uint32_t fKind{kEmptyKind};
    TResourceType fType;
    int16_t fID{kNoID};
    std::u16string fName;
    std::u16string fExtraText;
    uint16_t fIndex{kNoIndex};
    std::u16string fSubName;
};

// The types of the text lists: "SSTR" strings, "SALR" alerts, "SMNU" menus, "SHLP" help texts;
// each built on first use.
const TResourceType& GetStringResourceType();
const TResourceType& GetAlertResourceType();
const TResourceType& GetMenuResourceType();
const TResourceType& GetHelpResourceType();

// Entry n of string list m, of alert list m, of menu list m and of help list m.
TResourceID StringResourceID(uint16_t list, uint16_t entry);
TResourceID AlertResourceID(uint16_t list, uint16_t entry);
TResourceID MenuResourceID(uint16_t list, uint16_t entry);
TResourceID HelpResourceID(uint16_t list, uint16_t entry);
// A whole resource of the type whose four-character code is given ('ICON' 1, 'PNGF' 17).
TResourceID WholeResourceID(uint32_t fourCharCode, int16_t id);

// The key that names the identifier to the window library: the type text, "/", the id and, for
// an entry, "/" and the index ("SSTR/129/4000", "PNGF/17"); empty for the empty identifier.
// Characters above 127 become '?'.
std::string GetResourceKey(const TResourceID& id);

} // namespace NSTrasko
