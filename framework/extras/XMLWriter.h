#pragma once

// Writes element trees as UTF-8 XML in one fixed form: CR LF line ends, four
// spaces per level, text on a line of its own, empty elements as "<a/>".
// Trees that XML cannot carry (a name that is not an XML name, a character
// that XML 1.0 forbids, one attribute name twice, nesting deeper than the
// reader reads) are refused rather than written malformed: the base library's
// std::invalid_argument whose message says what was refused and where.

#include "framework/extras/XMLElement.h"

#include <string>

namespace NSTrasko {

// The declaration line, then the elements at no indentation.
std::string WriteXMLDocument(const TXMLElementList& elements);
std::string WriteXMLElements(const TXMLElementList& elements, const std::string& indent);

// UTF-8 with the five predefined entities.
std::string EscapeXMLText(const std::u16string& text);
// An element's text: a CDATA section when it holds "</" or "/>" (and no "]]>"),
// else the escaped form.
std::string EncodeXMLText(const std::u16string& text);

// XML 1.0 names (fifth edition rules).
bool IsXMLName(const std::u16string& name);

} // namespace NSTrasko
