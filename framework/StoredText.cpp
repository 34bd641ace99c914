/*
 * Moves 16-bit texts to and from a CMedia, each as a big-endian length followed by its bytes.
 * WriteText uses code page 1252 when the text survives the round trip and UTF-8 otherwise;
 * ReadText tells the two forms apart by the first 32-bit word. The UTF-8-only pair writes neither
 * mark nor version, so each reader must be matched with its own writer. Nothing is kept between
 * calls but the position of the media.
 */
#include "framework/StoredText.h"

#include "framework/CMedia.h"
#include "framework/CVersionNumber.h"
#include "framework/FrameworkErrors.h"

#include "base/TextConversion.h"

#include <vector>

namespace NSTrasko {

namespace {

constexpr uint32_t kUTF8TextMark = 0xFFFFFFFF;
constexpr uint32_t kMaxUTF8TextOnlyBytes = 16383;
constexpr char16_t kParagraphSeparator = 0x2029;

// Reads count bytes and keeps them up to the first zero byte.
std::string ReadTextBytes(CMedia& media, uint32_t count)
{
    // The extra zero byte ends the string built below even when the count bytes hold no zero
    // themselves.
    std::vector<char> bytes(size_t(count) + 1, 0);
    if (count > 0)
        media.Read(count, bytes.data());
    return std::string(bytes.data());
}

void CheckRemaining(CMedia& media, uint32_t count)
{
    // The signed 64-bit comparison holds for the whole range of count. ReadText calls this before
    // the buffer is allocated, so a damaged length throws instead of asking for up to 4 GB.
    const int64_t remaining = media.GetSize() - media.GetPosition();
    if (int64_t(count) > remaining)
        NSFrameworkErrors::ThrowFormatViolation("stored text longer than what remains");
}

// CR, CR LF and LF each become one paragraph separator.
std::u16string WithParagraphSeparators(const std::u16string& text)
{
    std::u16string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'\r') {
            result.push_back(kParagraphSeparator);
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (unit == u'\n') {
            result.push_back(kParagraphSeparator);
        } else {
            result.push_back(unit);
        }
    }
    return result;
}

} // namespace

void WriteText(CMedia& media, const std::u16string& text)
{
    const std::string cp1252 = NSTextPackage::UnicodeToCP1252(text, '?');
    // A text the code page cannot hold comes back changed and falls through to UTF-8, while a
    // genuine '?' still compares equal.
    if (NSTextPackage::CP1252ToUnicode(cp1252) == text) {
        media.WriteUInt32BE(uint32_t(cp1252.size()));
        if (!cp1252.empty())
            media.Write(int64_t(cp1252.size()), cp1252.data());
        return;
    }
    const std::string utf8 = NSTextPackage::UnicodeToUTF8(text, false);
    media.WriteUInt32BE(kUTF8TextMark);
    kTextEncodingVersion.WriteTo(media);
    media.WriteUInt32BE(uint32_t(utf8.size()));
    // Needs no check for empty: an empty text equals its round trip and has already returned.
    media.Write(int64_t(utf8.size()), utf8.data());
}

std::u16string ReadText(CMedia& media)
{
    const uint32_t length = media.ReadUInt32BE();
    if (length == kUTF8TextMark) {
        const CVersionNumber version(media);
        if (!version.HasSameMajor(kTextEncodingVersion))
            NSFrameworkErrors::ThrowUnsupportedFormat();
        const uint32_t count = media.ReadUInt32BE();
        CheckRemaining(media, count);
        if (count == 0)
            return std::u16string();
        return NSTextPackage::UTF8ToUnicode(ReadTextBytes(media, count));
    }
    CheckRemaining(media, length);
    // Line ends are converted in this branch only; UTF-8 text keeps those it was stored with. The
    // separator is not in code page 1252, so a text converted here is written as UTF-8 next time.
    return WithParagraphSeparators(NSTextPackage::CP1252ToUnicode(ReadTextBytes(media, length)));
}

void WriteUTF8TextToMedia(CMedia& media, const std::u16string& text)
{
    const std::string utf8 = NSTextPackage::UnicodeToUTF8(text, false);
    media.WriteUInt32BE(uint32_t(utf8.size()));
    if (!utf8.empty())
        media.Write(int64_t(utf8.size()), utf8.data());
}

std::u16string ReadUTF8TextFromMedia(CMedia& media)
{
    const uint32_t count = media.ReadUInt32BE();
    // The limit counts bytes, not characters: 16383 passes, 16384 throws.
    if (count > kMaxUTF8TextOnlyBytes)
        NSFrameworkErrors::ThrowFormatViolation("stored text too long");
    if (count == 0)
        return std::u16string();
    return NSTextPackage::UTF8ToUnicode(ReadTextBytes(media, count));
}

uint32_t ReadBigEndianUInt32(CMedia& media) { return media.ReadUInt32BE(); }

void WriteBigEndianUInt32(CMedia& media, uint32_t value) { media.WriteUInt32BE(value); }

} // namespace NSTrasko
