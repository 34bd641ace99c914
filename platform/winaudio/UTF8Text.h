// UTF-8 names from outside (the system's device names, the ASIO driver list) as UTF-16.
#pragma once

#include <string>

namespace NSWinAudio {

// Each malformed or cut-off sequence, encoded surrogate or value above U+10FFFF becomes '?'.
std::u16string DecodeUTF8Name(const std::string& text);

} // namespace NSWinAudio
