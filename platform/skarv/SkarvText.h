#pragma once

// Text helpers shared by the library's parts: UTF-8 and UTF-16, bounded
// buffers, the text-list lookup and file URLs.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/FileURL.h"

namespace NSSkarvImpl {

std::u16string ToU16(const std::string& utf8);
std::string ToUtf8(const std::u16string& text);
std::u16string FromBuffer(const char16_t* text, size_t capacity);
void CopyToBuffer(char16_t* buffer, size_t capacity, const std::u16string& text);
// Looks an entry up in a text resource list ("N[-Win|-Mac] {text}", read by
// the resource store's reader), preferring the "-Win" form: 12000 with the
// text, 12004 when there is no such entry, 12005 for a list the reader refuses.
uint32_t FindListEntry(const uint8_t* data, uint64_t size, int64_t entry, std::u16string& text);

// A resource key "TYPE/list[/entry]": a four-character type and decimal numbers.
bool ParseResourceKey(const char* key, std::string& type, int64_t& list, int64_t& entry, bool& hasEntry);

// File URLs in the form base/FileURL.h gives them: made from an absolute path; checked
// (bounded, absolute) and decoded. A path's bytes are any but zero, control characters too.
constexpr size_t kMaxFilePathBytes = NSFileURL::kMaxFilePathBytes;
constexpr size_t kMaxFileUrlBytes = NSFileURL::kMaxFileURLBytes;
std::string MakeFileUrl(const std::string& path);
bool CheckFileUrl(const std::string& url, std::string* path);

} // namespace NSSkarvImpl
