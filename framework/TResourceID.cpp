/*
 * Builds resource identifiers, orders them and turns them into text keys. The constructor chosen
 * sets the kind, and comparison and key building branch on it to decide which fields count.
 * Equality looks at more fields than order does: two named identifiers that differ only in extra
 * text are unequal, yet neither is less, so an ordered container treats them as one key. The
 * builders at the end combine a list type shared by all callers with the numbers they are given.
 */
#include "framework/TResourceID.h"

#include "framework/FourCharCode.h"

#include <utility>

namespace NSTrasko {

// ---------------------------------------------------------------- TResourceType

TResourceType::TResourceType(std::u16string typeText, uint32_t, const std::u16string&) : fText(std::move(typeText)) {}

// Without a NUL, find gives npos and substr returns the whole text. The view points into fText, so
// it must not outlive the type or a change to it.
std::u16string_view TResourceType::GetComparedText() const
{
    const std::u16string_view text(fText);
    return text.substr(0, text.find(u'\0'));
}

// ---------------------------------------------------------------- TResourceID

TResourceID::TResourceID(const TResourceType& type, uint16_t id) : fKind(kNumberedKind), fType(type), fID(int16_t(id))
{}

// The id is stored signed, so 65535 becomes -1 and GetID returns it that way.
TResourceID::TResourceID(const TResourceType& type, uint16_t listID, uint16_t index)
    : fKind(kNumberedEntryKind), fType(type), fID(int16_t(listID)), fIndex(index)
{}

TResourceID::TResourceID(const TResourceType& type, std::u16string name, std::u16string extraText)
    : fKind(kNamedKind), fType(type), fName(std::move(name)), fExtraText(std::move(extraText))
{}

TResourceID::TResourceID(const TResourceType& type, std::u16string name, uint16_t index, std::u16string extraText)
    : fKind(kNamedEntryKind), fType(type), fName(std::move(name)), fExtraText(std::move(extraText)), fIndex(index)
{}

// Equality compares fIndex for every kind, so all sub-named identifiers must hold the same value
// there; this constructor sets 0 rather than leaving kNoIndex.
TResourceID::TResourceID(const TResourceType& type, std::u16string name, std::u16string subName,
                         std::u16string extraText)
    : fKind(kSubNamedKind), fType(type), fName(std::move(name)), fExtraText(std::move(extraText)), fIndex(0),
      fSubName(std::move(subName))
{}

void TResourceID::Swap(TResourceID& other) noexcept
{
    std::swap(fKind, other.fKind);
    std::swap(fType, other.fType);
    std::swap(fID, other.fID);
    fName.swap(other.fName);
    fExtraText.swap(other.fExtraText);
    std::swap(fIndex, other.fIndex);
    fSubName.swap(other.fSubName);
}

bool TResourceID::operator==(const TResourceID& other) const
{
    return fKind == other.fKind && fType == other.fType && fID == other.fID && fName == other.fName &&
           fExtraText == other.fExtraText && fIndex == other.fIndex && fSubName == other.fSubName;
}

bool TResourceID::operator<(const TResourceID& other) const
{
    // Two empty identifiers give false, since a strict order may not put an element before its
    // equal.
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() && !other.IsEmpty();
    if (IsNumeric() != other.IsNumeric())
        return IsNumeric();
    if (!(fType == other.fType))
        return fType < other.fType;
    if (IsNumeric()) {
        // Ids compare as signed numbers: one built from 65535 is -1 and comes before 0.
        if (fID != other.fID)
            return fID < other.fID;
        return HasIndex() && other.HasIndex() && fIndex < other.fIndex;
    }
    if (fName != other.fName)
        return fName < other.fName;
    return HasSubName() && other.HasSubName() && fSubName < other.fSubName;
}

// ---------------------------------------------------------------- builders

const TResourceType& GetStringResourceType()
{
    // A local static is built once, even when several threads make the first call, and the
    // reference stays valid until the program ends. The other three type getters work the same
    // way.
    static const TResourceType type(u"SSTR", 0x53535452, u".txt");
    return type;
}

const TResourceType& GetAlertResourceType()
{
    static const TResourceType type(u"SALR", 0x53414C52, u".txt");
    return type;
}

const TResourceType& GetMenuResourceType()
{
    static const TResourceType type(u"SMNU", 0x534D4E55, u".txt");
    return type;
}

const TResourceType& GetHelpResourceType()
{
    static const TResourceType type(u"SHLP", 0x53484C50, u".txt");
    return type;
}

// Two numbers after the type select the list-entry constructor, so these four builders give
// identifiers that carry an index.
TResourceID StringResourceID(uint16_t list, uint16_t entry) { return {GetStringResourceType(), list, entry}; }
TResourceID AlertResourceID(uint16_t list, uint16_t entry) { return {GetAlertResourceType(), list, entry}; }
TResourceID MenuResourceID(uint16_t list, uint16_t entry) { return {GetMenuResourceType(), list, entry}; }
TResourceID HelpResourceID(uint16_t list, uint16_t entry) { return {GetHelpResourceType(), list, entry}; }

TResourceID WholeResourceID(uint32_t fourCharCode, int16_t id)
{
    // The braces reject an implicit signed-to-unsigned conversion, hence the cast. The constructor
    // converts back, so -1 passes through as 65535 and is stored as -1.
    return {TResourceType(FourCharCodeToText(fourCharCode), fourCharCode, u""), uint16_t(id)};
}

std::string GetResourceKey(const TResourceID& id)
{
    if (id.IsEmpty())
        return {};
    std::string key;
    // The key uses the compared text, so types that are equal yield the same key whatever follows
    // a NUL.
    for (char16_t c : id.GetType().GetComparedText())
        key += c > 127 ? '?' : char(c);
    key += '/';
    key += std::to_string(id.GetID());
    if (id.HasIndex()) {
        key += '/';
        key += std::to_string(id.GetIndex());
    }
    return key;
}

} // namespace NSTrasko
