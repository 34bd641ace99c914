/*
 * Turns the octal escapes in a mount table field back into bytes, in one pass from left to right.
 */
#include "base/MountTable.h"

namespace NSMountTable {

std::string UnescapeField(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A first digit up to 3 keeps the value within a byte: "\040" gives 4 * 8 = 32, a space.
        // Incomplete escapes are copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace NSMountTable
