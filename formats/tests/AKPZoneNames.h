#pragma once
// The sample names an Akai program's zones hold, read from the written file, and as the names of
// the files they stand for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace NSTestSupport {

// Windows-1252 text as UTF-8, for the characters a made name holds ("€" and Latin-1's upper half);
// any other byte of 0x80..0x9F becomes "?".
inline std::string CP1252ToUTF8(const std::string& text)
{
    std::string utf8;
    for (const char c : text) {
        const uint8_t byte = uint8_t(c);
        if (byte == 0x80)
            utf8 += "\xE2\x82\xAC";
        else if (byte >= 0xA0)
            utf8 += {char(0xC0 | (byte >> 6)), char(0x80 | (byte & 0x3F))};
        else if (byte < 0x80)
            utf8 += c;
        else
            utf8 += '?';
    }
    return utf8;
}

// The sample file each keygroup's first zone names (its name as UTF-8, with ".wav"), sorted.
inline std::vector<std::string> ProgramSampleFiles(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    constexpr size_t kFirstKeygroup = 162, kKeygroupSize = 344;
    constexpr size_t kFirstZone = 8 + 24 + 3 * 26 + 18; // after the keygroup's header, kloc, env x3, filt
    std::vector<std::string> names;
    for (size_t at = kFirstKeygroup; at + kKeygroupSize <= bytes.size(); at += kKeygroupSize) {
        const size_t zone = at + kFirstZone;
        if (bytes.compare(at, 4, "kgrp") != 0 || bytes.compare(zone, 4, "zone") != 0)
            break;
        const size_t length = std::min<size_t>(uint8_t(bytes[zone + 9]), 31);
        names.push_back(CP1252ToUTF8(bytes.substr(zone + 10, length)) + ".wav");
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace NSTestSupport
