#pragma once

#include "framework/TextHelpers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NSTrasko {

enum ETextSection : uint32_t {
    kTextSection_All = 9642,
    kTextSection_Mac = 9643,
    kTextSection_Win = 9644,
};

// Parses numbered entries such as 1200 {Open File} and 1201-Win {Exit}, one
// per line, with "//" comments and blank lines between them. Entries for
// this platform (no suffix, or "Win") are returned in text order.
std::vector<TNumberedText> ParseSectionedText(const std::u16string& text);

void ParseSectionedTextEntry(CTextCursor& cursor, uint16_t& number, ETextSection& section, std::u16string& text);

} // namespace NSTrasko
