#pragma once

// Strict UTF-8 for the text formats this library reads: overlong forms, surrogates and values
// past U+10FFFF count as malformed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace NSResources {

// Appends the sequence at s[i] (of size bytes) as UTF-16 and moves i past it; false for malformed input.
bool AppendUtf8(const uint8_t* s, size_t size, size_t& i, std::u16string& out);
// The whole text as UTF-16 in out; false for malformed input.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);

} // namespace NSResources
