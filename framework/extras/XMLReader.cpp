/*
 * Parses UTF-8 XML text into element trees by recursive descent. ParseXMLElementList scans for a
 * '<' and then skips a comment, doctype or processing instruction, ends at the awaited end tag, or
 * calls ReadElement, which reads the start tag and text and calls ParseXMLElementList again for
 * the children. One position and one line counter are passed by reference through the reading
 * functions, so each goes on where the last one stopped and errors carry the current line.
 * Structure is matched on raw bytes; names, values and texts are decoded to UTF-16 once complete.
 */
#include "framework/extras/XMLReader.h"

#include "framework/extras/ExtrasErrors.h"

#include "base/TextConversion.h"
#include "base/TextFormatting.h"

#include <cstring>
#include <memory>

namespace NSTrasko {

using NSExtrasErrors::ThrowXMLError;

namespace {

bool StartsWith(const char* position, const char* end, const char* literal)
{
    const size_t length = std::strlen(literal);
    return size_t(end - position) >= length && std::memcmp(position, literal, length) == 0;
}

bool IsXMLWhitespace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Code points a reference may name: those XML 1.0 allows as characters.
bool IsAllowedCodePoint(uint32_t value)
{
    if (value < 0x20)
        return value == 0x09 || value == 0x0A || value == 0x0D;
    if (value >= 0xD800 && value <= 0xDFFF)
        return false;
    if (value == 0xFFFE || value == 0xFFFF)
        return false;
    return value <= 0x10FFFF;
}

// Starts behind the '#' and reads to the ';'. For the digits x41 the loop computes (0 << 4) | 4 =
// 4 and then (4 << 4) | 1 = 65, which is returned as the letter A.
std::string ReadNumericReference(const char*& position, uint32_t& line, const char* end)
{
    char c = GetXMLChar(position, line, end);
    const bool hex = c == 'x' || c == 'X';
    if (hex)
        c = GetXMLChar(position, line, end);
    std::string digits;
    while (c != ';') {
        digits += c;
        c = GetXMLChar(position, line, end);
    }
    // Eight hexadecimal digits just fill the 32 bits of value, and eight decimal ones stay below
    // 100000000, so neither is cut.
    if (digits.empty() || digits.size() > 8)
        ThrowXMLError(kXMLErrorUnsupportedAmp, std::string(), line);

    uint32_t value = 0;
    if (hex) {
        for (char digit : digits) {
            const int v = HexDigitValue(digit);
            if (v < 0)
                ThrowXMLError(kXMLErrorUnsupportedAmp, std::string(), line);
            value = (value << 4) | uint32_t(v);
        }
    } else {
        int64_t parsed = 0;
        if (!NSTextPackage::TextToInteger(NSTextPackage::ASCIIToUnicode(digits, 0), &parsed))
            ThrowXMLError(kXMLErrorUnsupportedAmp, std::string(), line);
        value = uint32_t(parsed);
    }
    // A reference to zero adds nothing to the text. The test has to come first, as
    // IsAllowedCodePoint would reject 0.
    if (value == 0)
        return std::string();
    if (!IsAllowedCodePoint(value))
        ThrowXMLError(kXMLErrorUnsupportedAmp, std::string(), line);
    return NSTextPackage::UnicodeToUTF8(NSTextPackage::UTF32ToUnicode(std::u32string(1, char32_t(value))), false);
}

void ExpectTail(const char*& position, uint32_t& line, const char* end, const char* tail)
{
    if (ReadXMLChars(position, line, end, std::strlen(tail)) != tail)
        ThrowXMLError(kXMLErrorUnsupportedAmp, std::string(), line);
}

std::u16string Decode(const std::string& utf8) { return NSTextPackage::DecodeUTF8Text(utf8, u'?'); }

void SkipComment(const char*& position, uint32_t& line, const char* end)
{
    // Steps over the exclamation mark and two hyphens. A comment without an end runs to the end of
    // input without an error here; ParseXMLElementList then decides whether an element is still
    // open.
    position += 3;
    while (position < end) {
        const char c = GetXMLChar(position, line, end);
        if (c == '-' && StartsWith(position, end, "->")) {
            position += 2;
            return;
        }
    }
}

void SkipDoctype(const char*& position, uint32_t& line, const char* end)
{
    position += 8;
    bool fromReference = false;
    while (position < end) {
        const char c = *position;
        // Inside brackets a '>' does not end the doctype; the first ']' ends the bracketed part.
        // Input that stops there throws through PeekXMLChar, while outside the brackets the loop
        // just ends.
        if (c == '[') {
            ++position;
            while (PeekXMLChar(position, line, end) != ']')
                ReadXMLCharOrEntity(position, line, end, fromReference);
            ++position;
        } else if (c == '>') {
            ++position;
            return;
        } else {
            ReadXMLCharOrEntity(position, line, end, fromReference);
        }
    }
}

void SkipProcessingInstruction(const char*& position, uint32_t& line, const char* end)
{
    ++position;
    while (position < end) {
        const char c = GetXMLChar(position, line, end);
        if (c == '?' && position < end && *position == '>') {
            ++position;
            return;
        }
    }
}

// Reads one start tag (the '<' already consumed) and, unless it closes itself,
// the element's text and children. Appends the complete element to the list.
void ReadElement(const char*& position, uint32_t& line, const char* end, TXMLElementList& list, uint32_t depth)
{
    // One level of recursion per nesting level: bound it before the stack is.
    if (depth >= kMaxXMLNesting)
        ThrowXMLError(kXMLErrorNestingTooDeep, std::string(), line);
    // Takes the line before the rest of the tag is read, so a tag spread over several lines
    // reports its first.
    auto element = std::make_shared<CXMLElement>(std::u16string(), std::u16string(), line);
    // token gathers characters until a delimiter; the first finished token becomes name, later
    // ones attribute names. For a start tag holding a b="1", the space moves a to name, and the
    // '=' takes b as the attribute.
    std::string token;
    std::string name;
    bool fromReference = false;
    while (position < end) {
        const char c = *position;
        if (IsXMLWhitespace(c)) {
            GetXMLChar(position, line, end);
            if (name.empty()) {
                name = token;
                token.clear();
            } else if (!token.empty()) {
                // After the name a token must be followed directly by '=', so white space behind
                // an attribute name is an error.
                ThrowXMLError(kXMLErrorUnexpectedChar, std::string(1, c), line);
            }
        } else if (c == '/') {
            ++position;
            if (GetXMLChar(position, line, end) != '>')
                ThrowXMLError(kXMLErrorExpectedChar, ">", line);
            if (name.empty())
                name = token;
            if (name.empty())
                ThrowXMLError(kXMLErrorUnexpectedChar, "/", line);
            element->SetName(Decode(name));
            list.push_back(element);
            return;
        } else if (c == '=') {
            ++position;
            if (token.empty())
                ThrowXMLError(kXMLErrorUnexpectedChar, "=", line);
            const std::string attributeName = token;
            const char quote = GetXMLChar(position, line, end);
            if (quote != '"' && quote != '\'')
                ThrowXMLError(kXMLErrorExpectedChar, "\"'", line);
            token.clear();
            std::string value;
            while (position < end) {
                const char v = *position;
                if (v == quote) {
                    ++position;
                    element->AddAttribute(std::make_shared<CXMLAttribute>(Decode(attributeName), Decode(value)));
                    break;
                }
                // Checked on the raw byte, so both characters can still be given as references,
                // which are decoded below.
                if (v == '<' || v == '>')
                    ThrowXMLError(kXMLErrorUnexpectedChar, std::string(1, v), line);
                value += ReadXMLCharOrEntity(position, line, end, fromReference);
            }
        } else if (c == '>') {
            ++position;
            if (name.empty())
                name = token;
            if (name.empty())
                ThrowXMLError(kXMLErrorUnexpectedChar, ">", line);
            const bool preserve = element->GetAttributeValue(kXMLSpaceAttributeName) == kXMLSpacePreserve;
            const std::u16string text = ReadXMLElementText(position, line, end, preserve);
            element->SetName(Decode(name));
            element->SetText(text);
            // The name goes down as raw bytes because the end tag is compared before any decoding.
            // The element joins the list only after its end tag has been found.
            element->AddChildren(ParseXMLElementList(position, line, end, name, depth + 1));
            list.push_back(element);
            return;
        } else {
            token += ReadXMLCharOrEntity(position, line, end, fromReference);
        }
    }
    // A start tag cut off by the end of input adds nothing.
}

} // namespace

char PeekXMLChar(const char* position, uint32_t line, const char* end)
{
    if (position >= end)
        ThrowXMLError(kXMLErrorUnexpectedEnd, std::string(), line);
    return *position;
}

// Counts '\n' alone, so a '\r\n' pair is one line. Code that moves position directly must count a
// line break itself, as ReadXMLElementText does.
char GetXMLChar(const char*& position, uint32_t& line, const char* end)
{
    const char c = PeekXMLChar(position, line, end);
    ++position;
    if (c == '\n')
        ++line;
    return c;
}

std::string PeekXMLChars(const char* position, uint32_t line, const char* end, size_t count)
{
    if (size_t(end - position) < count)
        ThrowXMLError(kXMLErrorUnexpectedEnd, std::string(), line);
    return std::string(position, count);
}

std::string ReadXMLChars(const char*& position, uint32_t& line, const char* end, size_t count)
{
    std::string bytes = PeekXMLChars(position, line, end, count);
    for (size_t i = 0; i < count; ++i)
        GetXMLChar(position, line, end);
    return bytes;
}

// Returns UTF-8 bytes: one for a plain character or named entity, up to four for a numeric
// reference, none for a reference to zero. fromReference is set for numeric references only, and
// lets ReadXMLElementText keep a tab or line break written that way.
std::string ReadXMLCharOrEntity(const char*& position, uint32_t& line, const char* end, bool& fromReference)
{
    fromReference = false;
    const char c = GetXMLChar(position, line, end);
    if (c != '&')
        return std::string(1, c);
    const char d = GetXMLChar(position, line, end);
    switch (d) {
    case 'a': {
        const char e = GetXMLChar(position, line, end);
        if (e == 'm') {
            ExpectTail(position, line, end, "p;");
            return "&";
        }
        if (e == 'p') {
            ExpectTail(position, line, end, "os;");
            return "'";
        }
        break;
    }
    case 'g':
        ExpectTail(position, line, end, "t;");
        return ">";
    case 'l':
        ExpectTail(position, line, end, "t;");
        return "<";
    case 'q':
        ExpectTail(position, line, end, "uot;");
        return "\"";
    case '#': {
        std::string result = ReadNumericReference(position, line, end);
        fromReference = true;
        return result;
    }
    default:
        break;
    }
    ThrowXMLError(kXMLErrorUnsupportedAmp, std::string(), line);
}

std::u16string ReadXMLElementText(const char*& position, uint32_t& line, const char* end, bool preserve)
{
    // One line break right after the start tag is not part of the text, even with preserve.
    if (PeekXMLChar(position, line, end) == '\r')
        ++position;
    if (PeekXMLChar(position, line, end) == '\n') {
        ++position;
        ++line;
    }

    std::string collected;
    // Starts as true so that leading breaks leave no space; later it is true after a space was
    // added for a break, which folds a run into one. The text a, '\n', '\t', b becomes "a b".
    bool pending = true;
    while (position < end) {
        if (*position == '<') {
            // Bytes of a CDATA section are taken as they stand, with no references decoded and no
            // breaks folded; the trimming below still applies to them.
            if (StartsWith(position, end, "<![CDATA[")) {
                position += 9;
                while (position < end) {
                    if (StartsWith(position, end, "]]>")) {
                        position += 3;
                        break;
                    }
                    collected += GetXMLChar(position, line, end);
                }
            }
            break;
        }
        bool fromReference = false;
        const std::string r = ReadXMLCharOrEntity(position, line, end, fromReference);
        if (r == "\t" || r == "\n" || r == "\r") {
            if (!preserve && !fromReference) {
                if (!pending) {
                    collected += ' ';
                    pending = true;
                }
            } else {
                collected += r;
            }
        } else {
            collected += r;
            pending = false;
        }
    }

    std::u16string text = Decode(collected);
    if (!preserve) {
        const size_t last = text.find_last_not_of(u' ');
        text.erase(last == std::u16string::npos ? 0 : last + 1);
        text.erase(0,
                   text.find_first_not_of(u' ') == std::u16string::npos ? text.size() : text.find_first_not_of(u' '));
    }
    // Takes one final line break off, in both modes. The pair is tested first, since otherwise
    // only its '\n' would go and the '\r' stay.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
        text.resize(text.size() - 2);
    else if (!text.empty() && (text.back() == u'\r' || text.back() == u'\n'))
        text.pop_back();
    return text;
}

TXMLElementList ParseXMLElementList(const char*& position, uint32_t& line, const char* end, const std::string& expected,
                                    uint32_t depth)
{
    TXMLElementList list;
    for (;;) {
        if (position >= end) {
            // An empty expected name marks the top level, where the end of input is the regular
            // end; inside an element it means a missing end tag.
            if (expected.empty())
                return list;
            ThrowXMLError(kXMLErrorTagMismatch, expected, line);
        }
        if (GetXMLChar(position, line, end) != '<')
            continue; // text outside elements, or after a parent's first child
        const char next = PeekXMLChar(position, line, end);
        if (next == '!' && size_t(end - position) >= 7 && StartsWith(position, end, "!--")) {
            SkipComment(position, line, end);
        } else if (next == '!' && size_t(end - position) >= 9 && StartsWith(position, end, "!DOCTYPE")) {
            SkipDoctype(position, line, end);
        } else if (next == '?') {
            SkipProcessingInstruction(position, line, end);
        } else if (next == '/') {
            ++position;
            std::string name;
            while (position < end) {
                const char c = GetXMLChar(position, line, end);
                if (c == ' ')
                    ThrowXMLError(kXMLErrorUnexpectedChar, " ", line);
                if (c == '>') {
                    if (name == expected)
                        return list;
                    // The error names the tag that was awaited, not the one found: a closing a
                    // while b is open reports b.
                    ThrowXMLError(kXMLErrorTagMismatch, expected, line);
                }
                name += c;
            }
        } else {
            ReadElement(position, line, end, list, depth);
        }
    }
}

TXMLElementList ParseXMLElements(const char* begin, const char* end)
{
    uint32_t line = 1;
    const char* position = begin;
    return ParseXMLElementList(position, line, end, std::string(), 0);
}

TXMLElementList ParseXMLElements(const std::string& text)
{
    return ParseXMLElements(text.data(), text.data() + text.size());
}

TXMLElementList ParseXMLDocument(const char* begin, const char* end)
{
    uint32_t line = 1;
    const char* position = begin;
    // Nothing may come before the declaration, not even a space or byte order mark. Input under
    // five bytes fails in ReadXMLChars with the unexpected-end error instead.
    if (ReadXMLChars(position, line, end, 5) != "<?xml")
        ThrowXMLError(kXMLErrorFormatTag, std::string(), line);

    std::string content;
    while (position < end) {
        const char c = GetXMLChar(position, line, end);
        if (c == ' ' && content.empty())
            continue;
        if (c == '?') {
            if (GetXMLChar(position, line, end) != '>')
                ThrowXMLError(kXMLErrorExpectedChar, ">", line);
            break;
        }
        content += c;
    }

    const size_t version = content.find("version=");
    // The version may be left out, but when given it must be exactly 1.0 in double quotes. Other
    // fields, such as an encoding, are not looked at.
    if (version != std::string::npos) {
        // Eight characters for version= and one for the quote, so content[version + 8] exists.
        if (content.size() < version + 9)
            ThrowXMLError(kXMLErrorFormatTag, std::string(), line);
        const char quote = content[version + 8];
        const size_t close = content.find(quote, version + 9);
        if (close == std::string::npos || content.compare(version, close + 1 - version, "version=\"1.0\"") != 0)
            ThrowXMLError(kXMLErrorFormatTag, std::string(), line);
    }
    // Goes on with the same position and line, so line numbers count from the start of the
    // document, declaration included.
    return ParseXMLElementList(position, line, end, std::string(), 0);
}

TXMLElementList ParseXMLDocument(const std::string& text)
{
    return ParseXMLDocument(text.data(), text.data() + text.size());
}

} // namespace NSTrasko
