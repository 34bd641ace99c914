#include "framework/TResourceID.h"

#include <tuple>

namespace NSTrasko {

namespace {

std::string TypeText(uint32_t type)
{
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(type >> (24 - 8 * i));
        if (c >= 0x20 && c < 0x7F)
            text[size_t(i)] = char(c);
    }
    return text;
}

} // namespace

bool TResourceID::operator<(const TResourceID& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() && !other.IsEmpty();
    // Big-endian codes compare as their type texts do.
    return std::tie(fKind, fList, fEntry) < std::tie(other.fKind, other.fList, other.fEntry);
}

std::string GetResourceKey(const TResourceID& id)
{
    if (id.IsEmpty())
        return {};
    std::string key = TypeText(id.fKind);
    key += '/';
    key += std::to_string(id.fList);
    if (id.HasIndex()) {
        key += '/';
        key += std::to_string(uint16_t(id.fEntry));
    }
    return key;
}

} // namespace NSTrasko
