#include "formats/export/SliceFileNames.h"

#include <algorithm>
#include <cstdio>

namespace NSTavorin {

std::u16string MakeSliceFileName(const std::u16string& base, uint32_t index, uint32_t maxLength)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03u", std::min<uint32_t>(index, 99998) + 1);
    std::u16string suffix(1, u' ');
    suffix.append(digits, digits + std::char_traits<char>::length(digits));
    if (suffix.size() >= maxLength / 2)
        suffix.erase(0, 1);
    const size_t room = maxLength > suffix.size() ? maxLength - suffix.size() : 0;
    return base.substr(0, std::min(base.size(), room)) + suffix;
}

} // namespace NSTavorin
