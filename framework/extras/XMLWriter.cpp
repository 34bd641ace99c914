/*
 * Turns an element tree into UTF-8 text by recursive descent, checking each name and text before
 * appending it to one output string. Both write functions start a local string and hand it to
 * AppendElements, which calls itself for the children with a longer indent and a greater depth. A
 * refusal is an exception, so the partly built string is dropped and the caller gets the whole
 * text or nothing. Attribute values are always escaped, while an element's text may become a CDATA
 * section instead.
 */
#include "framework/extras/XMLWriter.h"

#include "framework/extras/XMLReader.h"

#include "base/FailureCodes.h"
#include "base/TextConversion.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace NSTrasko {

namespace {

const char* const kDeclaration = "<?xml version=\"1.0\"?>\r\n";
const char* const kLineEnd = "\r\n";
const char* const kIndentStep = "    ";

bool IsNameStartChar(uint32_t c)
{
    // The gaps shut out single characters between accepted ranges: 0xD7 and 0xF7 are the
    // multiplication and division signs, 0x37E is the Greek question mark. Surrogates (0xD800 to
    // 0xDFFF) lie in no range either, so the argument has to be a whole code point, not a UTF-16
    // unit.
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c)
{
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Code points that XML 1.0 allows in content. Unpaired surrogates are left to
// the UTF-8 encoder, which refuses them.
bool IsXMLChar(char16_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// A name or text for a message: printable characters as they are, the others as U+XXXX.
std::string Shown(const std::u16string& text)
{
    std::string out = "\"";
    for (char16_t c : text) {
        // Works on single UTF-16 units, so a character above U+FFFF shows as two codes: U+1F600
        // comes out as U+D83DU+DE00. A lone half must not reach the encoder here, as its refusal
        // would replace the message being built.
        if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            // Two characters, four hex digits and the terminator take seven bytes; a char16_t
            // never needs a fifth digit.
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            out += code;
        } else {
            out += NSTextPackage::UnicodeToUTF8(std::u16string(1, c), false);
        }
    }
    return out + "\"";
}

[[noreturn]] void Refuse(const std::string& what) { NSCorvel::ThrowWithObjectType(std::invalid_argument(what)); }

// where: "the text of element \"a\"", "the value of attribute \"x\" of element \"a\"".
void CheckXMLText(const std::u16string& text, const std::string& where)
{
    for (char16_t c : text) {
        if (!IsXMLChar(c)) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            Refuse(std::string("XML cannot carry the character ") + code + " in " + where);
        }
    }
}

void CheckWritableName(const std::u16string& name, const std::string& what)
{
    if (!IsXMLName(name))
        Refuse("not an XML name: " + what + " " + Shown(name));
}

void AppendEscaped(std::string& out, const std::string& utf8)
{
    // Going byte by byte cannot split a character: the five escaped characters are ASCII, and
    // every byte of a multi-byte UTF-8 sequence is 0x80 or above.
    for (char c : utf8) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
            break;
        }
    }
}

// depth: the nesting level of these siblings; the reader takes no more than kMaxXMLNesting levels.
void AppendElements(std::string& out, const TXMLElementList& elements, const std::string& indent, uint32_t depth)
{
    // The outermost list has depth 0, so levels 0 to 255 are written and a non-empty list at depth
    // 256 is refused.
    if (!elements.empty() && depth >= kMaxXMLNesting)
        Refuse("XML elements nested deeper than " + std::to_string(kMaxXMLNesting) + " levels");
    for (const auto& element : elements) {
        CheckWritableName(element->GetName(), "element");
        const std::string elementName = Shown(element->GetName());
        out += indent;
        out += '<';
        out += EscapeXMLText(element->GetName());

        const TXMLAttributeList& attributes = element->GetAttributes();
        for (size_t i = 0; i < attributes.size(); ++i) {
            const CXMLAttribute& attribute = *attributes[i];
            CheckWritableName(attribute.GetName(), "attribute of element " + elementName + ":");
            // Looks only at the attributes before this one, so each pair is compared once and the
            // second of two equal names is the one refused.
            for (size_t j = 0; j < i; ++j) {
                if (attributes[j]->GetName() == attribute.GetName())
                    Refuse("attribute " + Shown(attribute.GetName()) + " twice in element " + elementName);
            }
            CheckXMLText(attribute.GetValue(),
                         "the value of attribute " + Shown(attribute.GetName()) + " of element " + elementName);
            // Each attribute brings a space on both sides: two attributes stand two spaces apart,
            // and an empty element with attributes has a space before its slash.
            out += ' ';
            out += NSTextPackage::UnicodeToUTF8(attribute.GetName(), false);
            out += "=\"";
            out += EscapeXMLText(attribute.GetValue());
            out += "\" ";
        }

        const std::u16string& text = element->GetText();
        const TXMLElementList& children = element->GetChildren();
        if (text.empty() && children.empty()) {
            out += "/>";
            out += kLineEnd;
            continue;
        }
        out += '>';
        if (!text.empty()) {
            CheckXMLText(text, "the text of element " + elementName);
            out += kLineEnd;
            // Only the indent depends on the attribute; the line ends before and after the text
            // are written in both cases.
            if (element->GetAttributeValue(kXMLSpaceAttributeName) != kXMLSpacePreserve) {
                out += indent;
                out += kIndentStep;
            }
            out += EncodeXMLText(text);
        }
        if (!children.empty()) {
            // Ends the text's line, or the start tag's line when there is no text, so the first
            // child begins on a new line either way.
            out += kLineEnd;
            AppendElements(out, children, indent + kIndentStep, depth + 1);
        } else if (!text.empty()) {
            out += kLineEnd;
        }
        out += indent;
        out += "</";
        out += EscapeXMLText(element->GetName());
        out += '>';
        out += kLineEnd;
    }
}

} // namespace

bool IsXMLName(const std::u16string& name)
{
    // The test needs code points: as UTF-16 units, a name character above U+FFFF would be two
    // surrogates, and both would fail.
    const std::u32string points = NSTextPackage::UnicodeToUTF32(name);
    if (points.empty() || !IsNameStartChar(points[0]))
        return false;
    for (char32_t c : points) {
        if (!IsNameChar(c))
            return false;
    }
    return true;
}

std::string EscapeXMLText(const std::u16string& text)
{
    std::string out;
    AppendEscaped(out, NSTextPackage::UnicodeToUTF8(text, false));
    return out;
}

std::string EncodeXMLText(const std::u16string& text)
{
    // Text with an end-tag opener goes into a section unescaped; if it also holds the section
    // terminator, it falls through to escaping.
    const std::string utf8 = NSTextPackage::UnicodeToUTF8(text, false);
    const bool needsSection = utf8.find("</") != std::string::npos || utf8.find("/>") != std::string::npos;
    // "]]>" would end a section early; the escaped form carries it safely.
    if (needsSection && utf8.find("]]>") == std::string::npos)
        return "<![CDATA[" + utf8 + "]]>";
    std::string out;
    AppendEscaped(out, utf8);
    return out;
}

std::string WriteXMLElements(const TXMLElementList& elements, const std::string& indent)
{
    std::string out;
    AppendElements(out, elements, indent, 0);
    return out;
}

std::string WriteXMLDocument(const TXMLElementList& elements)
{
    std::string out = kDeclaration;
    AppendElements(out, elements, std::string(), 0);
    return out;
}

} // namespace NSTrasko
