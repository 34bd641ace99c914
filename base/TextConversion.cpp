/*
 * Converts between UTF-16 text and UTF-8, UTF-32, ASCII, two single-byte code pages, path bytes
 * and Pascal strings, and reads or writes such text at a position in a byte stream. The stream
 * readers share one path: check the count, look for a byte order mark where the encoding has one,
 * fetch the bytes through ReadRun, move the caller's position, then convert. Encoders that need
 * whole characters go through ForEachCodePoint, which raises on unpaired surrogates. Code page
 * conversions use a direct table one way and a reverse table, built on first use, the other way.
 */
#include "base/TextConversion.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/UTF8.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace NSTextPackage {

using namespace NSCorvel;

namespace {

#include "base/CodePageTables.inc"

[[noreturn]] void ThrowBadUnicode(const char* message = "")
{
    ThrowWithObjectType(XFormatViolation(message), "unicode");
}

// The program's own rules where a failure raises; the standard's where bad sequences are replaced.
std::u16string DecodeUTF8(const std::string& text, char16_t replacement)
{
    // A zero replacement is the signal to raise, so U+0000 itself cannot be asked for as a
    // replacement.
    if (replacement != 0)
        return UTF8ToUTF16Replacing(text, replacement, EUTF8Form::kStrict);
    std::u16string out;
    if (!TryUTF8ToUTF16(text, out, EUTF8Form::kLenient))
        ThrowBadUnicode();
    return out;
}

// UTF-32 (or the system wide string, which is UTF-32 here) to UTF-16.
template <typename CodePoints>
std::u16string CodePointsToUnicode(const CodePoints& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (auto c : text) {
        // The cast also turns a negative wchar_t into a very large value, so the one upper bound
        // below rejects both kinds of bad input.
        auto cp = static_cast<uint32_t>(c);
        if (cp > kMaxUnicodeCodePoint)
            ThrowBadUnicode("Character code bigger than max Unicode");
        AppendUTF16(out, cp);
    }
    return out;
}

// Walks UTF-16 as code points; unpaired surrogates raise.
template <typename Emit>
void ForEachCodePoint(const std::u16string& text, Emit emit)
{
    // Hands complete code points to emit in order. Emit has already received the earlier
    // characters when a broken pair raises, so callers collect into a local result that is lost
    // with the exception.
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = text[i];
        if (unit < 0xD800 || unit >= 0xE000) {
            emit(unit);
        } else if (unit < 0xDC00) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                ThrowBadUnicode("Low-surrogate missing! Broken Unicode");
            // Each half carries ten bits: D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 =
            // 0x1F600. The extra step of i then skips the second half, which would otherwise raise
            // as unpaired.
            emit(((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00) + 0x10000);
            ++i;
        } else {
            ThrowBadUnicode("High-surrogate missing! Broken Unicode");
        }
    }
}

std::string EncodeUTF8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    ForEachCodePoint(text, [&](uint32_t cp) { AppendUTF8(out, cp); });
    return out;
}

// The table returned is indexed by byte - 0x80, since the lower half of these pages is plain
// ASCII. A null result means the page is unknown, and the caller must test for it before indexing.
const char16_t* HighHalf(uint32_t codePage)
{
    switch (codePage) {
    case kCodePageANSI:
    case kCodePage1252:
        return kCP1252High;
    case kCodePageMacRoman:
        return kMacRomanHigh;
    default:
        return nullptr;
    }
}

// Code unit to byte for a page's upper half; 0 where the page has no such character. Built
// once per page; the lowest byte wins where a page holds a character twice.
struct TReverseHalf
{
    // One entry for every char16_t value, so a lookup needs no range check. Zero can mean "absent"
    // because the bytes stored here start at 0x80.
    uint8_t fByte[0x10000] = {};
};

const TReverseHalf* ReverseHalf(uint32_t codePage)
{
    static const auto build = [](const char16_t* high) {
        auto table = std::make_unique<TReverseHalf>();
        // Counting down lets a lower byte overwrite a higher one that stands for the same
        // character.
        for (int k = 127; k >= 0; --k)
            table->fByte[high[k]] = static_cast<uint8_t>(0x80 + k);
        return table;
    };
    // Both tables are built on the first call, whichever page is asked for, and live until the
    // program ends. The language makes this initialization run once even when threads arrive
    // together, and callers get plain pointers they must not delete.
    static const std::unique_ptr<TReverseHalf> cp1252 = build(kCP1252High);
    static const std::unique_ptr<TReverseHalf> macRoman = build(kMacRomanHigh);
    switch (codePage) {
    case kCodePageANSI:
    case kCodePage1252:
        return cp1252.get();
    case kCodePageMacRoman:
        return macRoman.get();
    default:
        return nullptr;
    }
}

// Counts come from stored data: a long run is read in pieces, so memory grows only with bytes
// the reader really has (it throws at their end).
constexpr int64_t kReadPiece = 1 << 20;

// Returns exactly count bytes or lets the reader's exception through; a count of zero or less
// gives an empty string without touching the reader.
std::string ReadRun(IByteReader& reader, int64_t position, int64_t count)
{
    std::string bytes;
    if (count <= 0)
        return bytes;
    if (count <= kReadPiece) {
        bytes.resize(static_cast<size_t>(count));
        reader.ReadAt(position, count, bytes.data());
        return bytes;
    }
    // A count of 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB. The string grows by one piece just
    // before each read, so a false count fails at the reader's end instead of first claiming
    // memory for the whole count.
    for (int64_t done = 0; done < count;) {
        int64_t piece = count - done < kReadPiece ? count - done : kReadPiece;
        size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(piece));
        reader.ReadAt(position + done, piece, bytes.data() + at);
        done += piece;
    }
    return bytes;
}

// Must run before the position is moved: ReadRun takes a negative count as empty, and adding that
// count would silently move the caller's position backwards.
void CheckCount(int64_t count)
{
    if (count < 0)
        ThrowBadUnicode();
}

} // namespace

std::u16string ASCIIToUnicode(const std::string& text, char16_t replacement)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        // Plain char may be signed, and a byte such as 0xE9 would then be negative and pass the
        // test for ASCII.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 127)
            out.push_back(byte);
        else if (replacement != 0)
            out.push_back(replacement);
        else
            ThrowBadUnicode();
    }
    return out;
}

std::string UnicodeToASCII(const std::u16string& text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text)
        out.push_back(unit <= 127 ? static_cast<char>(unit) : replacement);
    return out;
}

std::u16string UTF8ToUnicode(const std::string& text) { return DecodeUTF8(text, 0); }

std::u16string DecodeUTF8Text(const std::string& text, char16_t replacement)
{
    // Zero would switch DecodeUTF8 to its raising form, so it is turned into a question mark here.
    return DecodeUTF8(text, replacement != 0 ? replacement : u'?');
}

std::string UnicodeToUTF8(const std::u16string& text, bool withMark)
{
    std::string encoded = EncodeUTF8(text);
    return withMark ? "\xEF\xBB\xBF" + encoded : encoded;
}

void WriteUTF8(IByteWriter& writer, int64_t* position, const std::u16string& text, bool withMark)
{
    if (withMark) {
        writer.WriteAt(*position, 3, "\xEF\xBB\xBF");
        *position += 3;
    }
    // The text is encoded completely before its write, so an unpaired surrogate raises with none
    // of the text written. The position moves only after a write returns.
    std::string encoded = EncodeUTF8(text);
    writer.WriteAt(*position, static_cast<int64_t>(encoded.size()), encoded.data());
    *position += static_cast<int64_t>(encoded.size());
}

std::u16string PathToUnicode(const std::string& bytes) { return PathBytesToUTF16(bytes); }

std::string UnicodeToPath(const std::u16string& text)
{
    std::string bytes;
    if (!TryUTF16ToPathBytes(text, bytes))
        ThrowBadUnicode("a surrogate that carries no byte of a path");
    return bytes;
}

std::u16string PathToDisplayText(const std::u16string& path) { return PathDisplayText(path); }

std::string CutUTF8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // The byte at cut is the first one dropped; if it is a continuation byte, the cut is inside a
    // character and moves back to its lead byte. Cutting the bytes 61 C3 A9 to 2 finds A9, steps
    // back to C3 and keeps just 61. The early return above guarantees that text[cut] exists.
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

std::u16string UTF32ToUnicode(const std::u32string& text) { return CodePointsToUnicode(text); }

std::u32string UnicodeToUTF32(const std::u16string& text)
{
    std::u32string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](uint32_t cp) { out.push_back(cp); });
    return out;
}

std::u32string UTF8ToUTF32(const std::string& text)
{
    std::u32string out;
    // The text ends at its first zero byte, and whatever follows that byte is dropped without an
    // exception.
    size_t end = std::min(text.size(), std::strlen(text.c_str()));
    auto data = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < end) {
        uint32_t value = 0;
        // The loop depends on this call to move i past the sequence it decoded.
        if (!DecodeUTF8Sequence(data, end, i, value, EUTF8Form::kLenient))
            ThrowBadUnicode();
        out.push_back(value);
    }
    return out;
}

std::string UTF32ToUTF8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char32_t cp : text) {
        if (cp >= 0x400000)
            ThrowBadUnicode("Character code bigger than max Unicode");
        AppendUTF8(out, cp);
    }
    return out;
}

// Looks at no more than four bytes and leaves moving the position to the caller, who adds
// markLength. With nothing available it reads nothing and reports unmarked text.
ETextEncoding DetectByteOrderMark(IByteReader& reader, int64_t position, int64_t available, int64_t* markLength)
{
    unsigned char b[4] = {0, 0, 0, 0};
    int64_t n = available < 4 ? available : 4;
    if (n > 0)
        reader.ReadAt(position, n, b);
    struct TMark
    {
        int64_t fLength;
        unsigned char fBytes[4];
        ETextEncoding fEncoding;
    };
    // Order matters: the UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so the
    // longer one has to be tried first.
    static const TMark kMarks[] = {
        {4, {0xFF, 0xFE, 0x00, 0x00}, kTextEncoding_UTF32LE}, {4, {0x00, 0x00, 0xFE, 0xFF}, kTextEncoding_UTF32BE},
        {3, {0xEF, 0xBB, 0xBF, 0}, kTextEncoding_UTF8},       {2, {0xFE, 0xFF, 0, 0}, kTextEncoding_UTF16BE},
        {2, {0xFF, 0xFE, 0, 0}, kTextEncoding_UTF16LE},
    };
    for (const TMark& mark : kMarks) {
        // The length test keeps the zero padding of b from counting as data: a stream of just FF
        // FE leaves b as FF FE 00 00, which would otherwise match UTF-32LE.
        if (n >= mark.fLength && std::memcmp(b, mark.fBytes, static_cast<size_t>(mark.fLength)) == 0) {
            *markLength = mark.fLength;
            return mark.fEncoding;
        }
    }
    *markLength = 0;
    return kTextEncoding_Unmarked;
}

// Here count covers the mark as well: with a count of 10 and a UTF-8 mark, 3 bytes are skipped and
// 7 decoded. The position is moved before decoding, so text that raises as invalid still leaves it
// behind the whole run.
std::u16string ReadUTF8Text(IByteReader& reader, int64_t* position, int64_t count, char16_t replacement)
{
    CheckCount(count);
    if (count == 0)
        return {};
    int64_t markLength = 0;
    ETextEncoding encoding = DetectByteOrderMark(reader, *position, count, &markLength);
    if (encoding != kTextEncoding_UTF8 && encoding != kTextEncoding_Unmarked)
        ThrowBadUnicode();
    *position += markLength;
    std::string bytes = ReadRun(reader, *position, count - markLength);
    *position += count - markLength;
    return DecodeUTF8(bytes, replacement);
}

std::u16string ReadUTF8Text(IByteReader& reader, int64_t* position, int64_t count)
{
    return ReadUTF8Text(reader, position, count, 0);
}

// Text without a mark is taken as little-endian. Surrogates are not checked here, so unpaired ones
// reach the caller as they are.
std::u16string ReadUTF16Text(IByteReader& reader, int64_t* position, int64_t count)
{
    CheckCount(count);
    if (count == 0)
        return {};
    int64_t markLength = 0;
    ETextEncoding encoding = DetectByteOrderMark(reader, *position, count, &markLength);
    if (encoding != kTextEncoding_UTF16BE && encoding != kTextEncoding_UTF16LE && encoding != kTextEncoding_Unmarked)
        ThrowBadUnicode();
    *position += markLength;
    std::string bytes = ReadRun(reader, *position, count - markLength);
    *position += count - markLength;
    bool bigEndian = encoding == kTextEncoding_UTF16BE;
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // An odd last byte makes no unit and is dropped, though the position has already moved past
    // it.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto b0 = static_cast<unsigned char>(bytes[i]);
        auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        // Big-endian 00 41 and little-endian 41 00 both give 0x0041.
        out.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0)));
    }
    return out;
}

std::u16string ReadASCIIText(IByteReader& reader, int64_t* position, int64_t count, char16_t replacement)
{
    // No mark is looked for in the single-byte encodings, so all count bytes are converted as
    // text.
    CheckCount(count);
    std::string bytes = ReadRun(reader, *position, count);
    *position += count;
    return ASCIIToUnicode(bytes, replacement);
}

std::u16string ReadCP1252Text(IByteReader& reader, int64_t* position, int64_t count)
{
    CheckCount(count);
    std::string bytes = ReadRun(reader, *position, count);
    *position += count;
    return CP1252ToUnicode(bytes);
}

std::u16string ReadMacRomanText(IByteReader& reader, int64_t* position, int64_t count)
{
    CheckCount(count);
    std::string bytes = ReadRun(reader, *position, count);
    *position += count;
    return MacRomanToUnicode(bytes);
}

std::u16string CodePageToUnicode(const std::string& text, uint32_t codePage)
{
    // Empty text returns before the page is looked up, so an unknown page raises only when there
    // is something to convert.
    if (text.empty())
        return {};
    const char16_t* high = HighHalf(codePage);
    if (high == nullptr)
        ThrowWithObjectType(std::exception(), "unicode");
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x80 ? char16_t(byte) : high[byte - 0x80]);
    }
    return out;
}

std::string UnicodeToCodePage(const std::u16string& text, char replacement, uint32_t codePage)
{
    if (text.empty())
        return {};
    const TReverseHalf* reverse = ReverseHalf(codePage);
    if (reverse == nullptr)
        ThrowWithObjectType(std::logic_error(""), "unicode");
    char fallback = replacement != 0 ? replacement : '?';
    // Each unit gives at most one byte, so the text's length is enough room; n counts the bytes
    // really used and the string is cut to it at the end.
    std::string out(text.size(), '\0');
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit < 0x80) {
            out[n++] = static_cast<char>(unit);
            continue;
        }
        const uint8_t byte = reverse->fByte[unit];
        if (byte != 0) {
            out[n++] = static_cast<char>(byte);
        } else {
            // A pair such as D83D DE00 becomes one fallback byte here, where UnicodeToASCII gives
            // two. A lone surrogate also takes one, and nothing raises.
            out[n++] = fallback;
            // A surrogate pair is one character.
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
                ++i;
        }
    }
    out.resize(n);
    return out;
}

std::u16string ANSIToUnicode(const std::string& text) { return CodePageToUnicode(text, kCodePageANSI); }
std::string UnicodeToANSI(const std::u16string& text, char replacement)
{
    return UnicodeToCodePage(text, replacement, kCodePageANSI);
}
std::u16string CP1252ToUnicode(const std::string& text) { return CodePageToUnicode(text, kCodePage1252); }
std::string UnicodeToCP1252(const std::u16string& text, char replacement)
{
    return UnicodeToCodePage(text, replacement, kCodePage1252);
}
std::u16string MacRomanToUnicode(const std::string& text) { return CodePageToUnicode(text, kCodePageMacRoman); }
std::string UnicodeToMacRoman(const std::u16string& text, char replacement)
{
    return UnicodeToCodePage(text, replacement, kCodePageMacRoman);
}

std::u16string FromWideString(const std::wstring& text) { return CodePointsToUnicode(text); }

// Differs from UnicodeToUTF32 in that broken pairs do not raise: only a high half directly
// followed by a low half is joined.
std::wstring ToWideString(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            out.push_back(static_cast<wchar_t>(((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00) + 0x10000));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(unit)); // lone surrogates are kept as they are
        }
    }
    return out;
}

void StringToPascal(const std::string& text, unsigned char* destination)
{
    // The length must fit in one byte, so longer text is cut at 255 bytes without notice, even
    // inside a multi-byte character. Bytes of the destination after the text are left untouched.
    size_t length = text.size() < 255 ? text.size() : 255;
    destination[0] = static_cast<unsigned char>(length);
    std::memcpy(destination + 1, text.data(), length);
}

std::string PascalToString(const unsigned char* pascal)
{
    // The length comes from the first byte, not from a terminator, so zero bytes inside the text
    // are kept and the buffer must hold as many bytes as that first byte says.
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

bool RemovePrefix(std::u16string& text, const std::u16string& prefix)
{
    // No length test is needed, because compare stops at the end of a shorter text and then
    // reports a difference.
    if (prefix.empty() || text.compare(0, prefix.size(), prefix) != 0)
        return false;
    text.erase(0, prefix.size());
    return true;
}

bool RemoveSuffix(std::u16string& text, const std::u16string& suffix)
{
    // The size test must come before the compare: with text shorter than the suffix, the unsigned
    // subtraction would wrap to a huge position and compare would throw.
    if (suffix.empty() || text.size() < suffix.size() ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    text.erase(text.size() - suffix.size());
    return true;
}

} // namespace NSTextPackage
