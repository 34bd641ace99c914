/*
 * Converts between UTF-8 and UTF-16 and carries file paths through UTF-16 without losing bytes.
 * One decoder reads a sequence at a time and moves the caller's index on; the converters differ in
 * what they do when it fails: stop, substitute or carry the bytes. Path bytes that aren't strict
 * UTF-8 travel as lone low surrogates, which TryUTF16ToPathBytes turns back and PathDisplayText
 * replaces for showing.
 */
#include "base/UTF8.h"

namespace NSTextPackage {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsSurrogate(uint32_t value) { return value >= 0xD800 && value <= 0xDFFF; }

// The smallest value each length may carry in the shortest form.
constexpr uint32_t kShortest[8] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000, 0x80000000u};

// Walks UTF-16 as code points; onUnpaired(unit) decides about a surrogate without its partner.
template <typename Emit, typename Unpaired>
bool ForEachCodePoint(std::u16string_view text, Emit emit, Unpaired onUnpaired)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t unit = text[i];
        if (!IsSurrogate(unit)) {
            emit(unit);
        } else if (unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: 0xD83D 0xDE00 gives (0x3D << 10) + 0x200 + 0x10000 =
            // 0x1F600.
            emit(((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00) + 0x10000);
            ++i;
        } else if (!onUnpaired()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Needs i < size, as the lead byte is read unchecked. i moves on by at least one byte even on
// failure, so callers' loops come to an end; value is written only on success.
bool DecodeUTF8Sequence(const unsigned char* data, size_t size, size_t& i, uint32_t& value, EUTF8Form form)
{
    const unsigned char lead = data[i];
    size_t length;
    uint64_t v;
    if (lead < 0x80) {
        ++i;
        value = lead;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        v = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        v = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        v = lead & 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
        length = 5;
        v = lead & 0x03;
    } else if ((lead & 0xFE) == 0xFC) {
        length = 6;
        v = lead & 0x01;
    } else if (lead == 0xFE) {
        length = 7;
        v = 0;
    } else {
        ++i; // a continuation byte out of place, or 0xFF
        return false;
    }
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= size || !IsContinuation(data[i + k])) {
            // Stops on the byte that broke the sequence, so it is read afresh: E2 82 41 fails
            // after two bytes and the next call returns 0x41.
            i += k;
            return false;
        }
        // The first continuation of the seven-byte form carries only two bits.
        const bool narrow = length == 7 && k == 1;
        v = (v << (narrow ? 2 : 6)) | (data[i + k] & (narrow ? 0x03 : 0x3F));
    }
    // Moved before the range checks, so a complete but refused sequence counts as one failure and
    // gets one replacement.
    i += length;
    if (v > kMaxUnicodeCodePoint)
        return false;
    // The strict form refuses C0 80, which spells 0 in two bytes, and ED A0 80, which spells the
    // surrogate 0xD800; otherwise both are decoded.
    if (form == EUTF8Form::kStrict && (v < kShortest[length] || IsSurrogate(uint32_t(v))))
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// For 0x1F600 the pair is 0xD83D 0xDE00. The low half needs no subtraction because 0x10000 has no
// bits in the lowest ten. A surrogate value passes through as a single unit.
void AppendUTF16(std::u16string& out, uint32_t codePoint)
{
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
    } else {
        out.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    }
}

// Encodes without checking: 0x20AC gives E2 82 AC, and a surrogate value comes out as three bytes
// too. Callers have to keep out what they don't want.
void AppendUTF8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | ((codePoint >> 18) & 0x07)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// On failure out holds the text before the bad sequence. The reservation suffices, as no sequence
// gives more units than it has bytes.
bool TryUTF8ToUTF16(std::string_view text, std::u16string& out, EUTF8Form form)
{
    out.clear();
    out.reserve(text.size());
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        uint32_t value = 0;
        if (!DecodeUTF8Sequence(data, text.size(), i, value, form))
            return false;
        AppendUTF16(out, value);
    }
    return true;
}

std::u16string UTF8ToUTF16Replacing(std::string_view text, char16_t replacement, EUTF8Form form)
{
    std::u16string out;
    out.reserve(text.size() + 1);
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        uint32_t value = 0;
        if (DecodeUTF8Sequence(data, text.size(), i, value, form))
            AppendUTF16(out, value);
        else
            out.push_back(replacement);
    }
    return out;
}

bool TryUTF16ToUTF8(std::u16string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size() * 2);
    return ForEachCodePoint(
        text, [&](uint32_t c) { AppendUTF8(out, c); }, [] { return false; });
}

std::string UTF16ToUTF8Replacing(std::u16string_view text, uint32_t replacement)
{
    std::string out;
    out.reserve(text.size() * 2);
    ForEachCodePoint(
        text, [&](uint32_t c) { AppendUTF8(out, c); },
        [&] {
            AppendUTF8(out, replacement);
            return true;
        });
    return out;
}

namespace {

constexpr char16_t kFirstCarriedByte = 0xDC80;
constexpr char16_t kLastCarriedByte = 0xDCFF;

} // namespace

// Strict decoding makes the way back exact. Decoded loosely, C0 AF would become '/' and return as
// the single byte 2F, and ED B2 80 would become 0xDC80, the unit that stands for a lone byte 80.
std::u16string PathBytesToUTF16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const size_t start = i;
        uint32_t value = 0;
        if (DecodeUTF8Sequence(data, bytes.size(), i, value, EUTF8Form::kStrict)) {
            AppendUTF16(out, value);
            continue;
        }
        // Every byte of an invalid sequence is 0x80 or above: ASCII always decodes.
        for (size_t k = start; k < i; ++k)
            out.push_back(char16_t(0xDC00 + data[k]));
    }
    return out;
}

// Pairs are tested before carried bytes, so a low surrogate after a high one belongs to the pair.
// Alone, 0xDCFF gives back the byte FF. Other lone surrogates stand for no byte and end the
// conversion, with out holding what came before.
bool TryUTF16ToPathBytes(std::u16string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (!IsSurrogate(unit)) {
            AppendUTF8(out, unit);
        } else if (unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUTF8(out, ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00) + 0x10000);
            ++i;
        } else if (unit >= kFirstCarriedByte && unit <= kLastCarriedByte) {
            out.push_back(char(unit - 0xDC00));
        } else {
            return false;
        }
    }
    return true;
}

std::u16string PathDisplayText(std::u16string_view text)
{
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += unit;
            out += text[++i];
        } else if (IsSurrogate(unit)) {
            out += u'\uFFFD';
        } else if (unit == u'\t') {
            out += u"\\t";
        } else if (unit == u'\n') {
            out += u"\\n";
        } else if (unit == u'\r') {
            out += u"\\r";
        } else if (unit < 0x20 || unit == 0x7F) {
            out += u"\\x";
            out += kHex[unit >> 4];
            out += kHex[unit & 15];
        } else if (unit >= 0x80 && unit < 0xA0) {
            out += u"\\u00";
            out += kHex[unit >> 4];
            out += kHex[unit & 15];
        } else {
            out += unit;
        }
    }
    return out;
}

} // namespace NSTextPackage
