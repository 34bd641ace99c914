#include "framework/extras/XMLWriter.h"

#include "framework/extras/ExtrasErrors.h"
#include "framework/extras/XMLReader.h"

#include "base/TextConversion.h"

#include <cstdint>

namespace NSTrasko {

namespace {

const char* const kDeclaration = "<?xml version=\"1.0\"?>\r\n";
const char* const kLineEnd = "\r\n";
const char* const kIndentStep = "    ";

bool IsNameStartChar(uint32_t c)
{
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

void CheckXMLText(const std::u16string& text)
{
    for (char16_t c : text) {
        if (!IsXMLChar(c))
            NSExtrasErrors::ThrowInvalidArgument();
    }
}

void CheckWritableName(const std::u16string& name)
{
    if (!IsXMLName(name))
        NSExtrasErrors::ThrowInvalidArgument();
}

void AppendEscaped(std::string& out, const std::string& utf8)
{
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
    if (!elements.empty() && depth >= kMaxXMLNesting)
        NSExtrasErrors::ThrowInvalidArgument();
    for (const auto& element : elements) {
        CheckWritableName(element->GetName());
        out += indent;
        out += '<';
        out += EscapeXMLText(element->GetName());

        const TXMLAttributeList& attributes = element->GetAttributes();
        for (size_t i = 0; i < attributes.size(); ++i) {
            const CXMLAttribute& attribute = *attributes[i];
            CheckWritableName(attribute.GetName());
            for (size_t j = 0; j < i; ++j) {
                if (attributes[j]->GetName() == attribute.GetName())
                    NSExtrasErrors::ThrowInvalidArgument();
            }
            CheckXMLText(attribute.GetValue());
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
            CheckXMLText(text);
            out += kLineEnd;
            if (element->GetAttributeValue(kXMLSpaceAttributeName) != kXMLSpacePreserve) {
                out += indent;
                out += kIndentStep;
            }
            out += EncodeXMLText(text);
        }
        if (!children.empty()) {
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
