#pragma once
// The framework's clipboard by four-character data code: the format rule, and direct access
// to the desktop clipboard through the window library, with an optional private wrapping
// (magic 0xC92103FA, length, data; big-endian).
#include "framework/COwnedMemoryMedia.h"

#include <cstdint>
#include <memory>
#include <string>

namespace NSTrasko {

constexpr uint32_t kClipboardFormatWave = 12;
constexpr uint32_t kClipboardFormatUnicodeText = 13;
constexpr uint32_t kPrivateClipboardMagic = 0xC92103FA;
// Clipboard data larger than this is refused when read.
constexpr int64_t kMaxClipboardItemBytes = int64_t(256) << 20;

// 'utxt' gives 13, 'WAVE' 12, any other code the number registered for "TRASKO_" and its
// four characters (the same number on every call).
uint32_t GetClipboardFormatForCode(uint32_t code);
// The name the code's data goes under: "utxt", "WAVE" or "TRASKO_" and the four characters.
// The window library also offers it to other programs under MIME types they know
// ("TRASKO_MIDI" as audio/midi, "WAVE" as audio/x-wav).
std::u16string GetClipboardFormatName(uint32_t code);

class CClipboardItem
{
public:
    CClipboardItem(uint32_t code, const CMedia& data);
    CClipboardItem(const CClipboardItem& other);
    CClipboardItem& operator=(const CClipboardItem& other);

    uint32_t GetCode() const { return fCode; }
    COwnedMemoryMedia& GetMedia() const { return *fMedia; }

private:
    uint32_t fCode;
    std::unique_ptr<COwnedMemoryMedia> fMedia;
};

bool IsClipboardDataAvailable(uint32_t code);
// Empties the clipboard; nothing happens when it cannot be reached.
void ClearClipboard();
// XNotFound when the clipboard holds no data of the code.
CClipboardItem GetClipboardItem(uint32_t code);
// Replaces the clipboard with the media's bytes under the code.
void PutClipboardItem(uint32_t code, CMedia& media);
std::unique_ptr<COwnedMemoryMedia> GetPrivateClipboardData(uint32_t code);
// Wraps the media's bytes from its position on.
void PutPrivateClipboardData(uint32_t code, CMedia& media);
// The data inside a private wrapping, positioned at 0; XFormatViolation when it is malformed.
std::unique_ptr<COwnedMemoryMedia> UnwrapPrivateClipboardData(CMedia& wrapped);

} // namespace NSTrasko
