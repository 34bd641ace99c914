/*
 * The chunk and container helpers return finished bytes, so a tree is built from the inside out:
 * leaves first, then the containers around them, each size taken from content already made.
 */
#pragma once
// Little-endian RIFF trees built byte by byte for reader tests: plain chunks (odd sizes padded),
// LIST containers and the RIFF form, independent of the writers under test.
#include <cstdint>
#include <string>
#include <vector>

using TRiffBytes = std::vector<uint8_t>;

inline void AppendLE(TRiffBytes& bytes, uint64_t value, int count)
{
    // Bytes past the eighth are written as zero, because shifting a 64-bit value by 64 or more is
    // undefined.
    for (int i = 0; i < count; ++i)
        bytes.push_back(i < 8 ? uint8_t(value >> (8 * i)) : 0);
}

inline TRiffBytes RiffChunk(const char* id, const TRiffBytes& content)
{
    TRiffBytes bytes(id, id + 4);
    AppendLE(bytes, content.size(), 4);
    bytes.insert(bytes.end(), content.begin(), content.end());
    // The pad byte is not counted in the size field: 3 content bytes give size 3 and 12 bytes in
    // all.
    if (content.size() % 2)
        bytes.push_back(0);
    return bytes;
}

inline TRiffBytes RiffContainer(const char* id, const char* type, const std::vector<TRiffBytes>& children)
{
    TRiffBytes content(type, type + 4);
    for (const TRiffBytes& child : children)
        content.insert(content.end(), child.begin(), child.end());
    TRiffBytes bytes(id, id + 4);
    // The size includes the 4 type bytes, so an empty container has size 4.
    AppendLE(bytes, content.size(), 4);
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

inline TRiffBytes RiffList(const char* type, const std::vector<TRiffBytes>& children)
{
    return RiffContainer("LIST", type, children);
}

inline TRiffBytes RiffForm(const char* type, const std::vector<TRiffBytes>& children)
{
    return RiffContainer("RIFF", type, children);
}

inline TRiffBytes TextBytes(const std::string& text, bool zero = true)
{
    TRiffBytes bytes(text.begin(), text.end());
    if (zero)
        bytes.push_back(0);
    return bytes;
}
