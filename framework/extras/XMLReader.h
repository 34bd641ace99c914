#pragma once

// A hand-written, single-pass reader of a small XML subset: elements,
// attributes in either quote, text with the predefined entities and numeric
// references, CDATA sections; comments, processing instructions and DOCTYPE
// declarations are skipped (no entity is ever defined or expanded). Errors are
// XFormatViolation with object type "xml_format", "line_number" and one field
// naming the kind (the kXMLError... keys below).

#include "framework/extras/XMLElement.h"

#include <cstdint>
#include <string>

namespace NSTrasko {

inline constexpr const char* kXMLErrorFormatTag = "xml_format_tag_error";
inline constexpr const char* kXMLErrorExpectedChar = "expected_char_error";
inline constexpr const char* kXMLErrorUnexpectedChar = "unexpected_char_error";
inline constexpr const char* kXMLErrorUnexpectedEnd = "unexpected_end_of_file_error";
inline constexpr const char* kXMLErrorUnsupportedAmp = "unsupported_amp_error";
inline constexpr const char* kXMLErrorTagMismatch = "tag_mismatch_error";
// Elements nested deeper than kMaxXMLNesting; the value is empty.
inline constexpr const char* kXMLErrorNestingTooDeep = "nesting_too_deep_error";
inline constexpr uint32_t kMaxXMLNesting = 256;

// A document that starts with an XML declaration.
TXMLElementList ParseXMLDocument(const char* begin, const char* end);
TXMLElementList ParseXMLDocument(const std::string& text);
// The same without the declaration.
TXMLElementList ParseXMLElements(const char* begin, const char* end);
TXMLElementList ParseXMLElements(const std::string& text);

// The siblings up to the end tag named expected (empty: to the end of input).
// depth is the nesting level of these siblings.
TXMLElementList ParseXMLElementList(const char*& position, uint32_t& line, const char* end, const std::string& expected,
                                    uint32_t depth = 0);
std::u16string ReadXMLElementText(const char*& position, uint32_t& line, const char* end, bool preserve);
// One byte, or one decoded reference as UTF-8 (fromReference set for numeric ones).
std::string ReadXMLCharOrEntity(const char*& position, uint32_t& line, const char* end, bool& fromReference);

char PeekXMLChar(const char* position, uint32_t line, const char* end);
char GetXMLChar(const char*& position, uint32_t& line, const char* end);
// The next count bytes, not consumed.
std::string PeekXMLChars(const char* position, uint32_t line, const char* end, size_t count);
// The next count bytes, consumed (line feeds counted).
std::string ReadXMLChars(const char*& position, uint32_t& line, const char* end, size_t count);

} // namespace NSTrasko
