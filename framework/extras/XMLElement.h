#pragma once

// A document as a list of small element trees: each element has one text and
// an ordered list of children; attributes keep their order. Elements and
// attributes are shared, so one child may sit in several lists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSTrasko {

class CXMLAttribute;
class CXMLElement;

using TXMLAttributeList = std::vector<std::shared_ptr<CXMLAttribute>>;
using TXMLElementList = std::vector<std::shared_ptr<CXMLElement>>;

// The attribute that keeps an element's text as it stands.
inline const std::u16string kXMLSpaceAttributeName = u"xml::space";
inline const std::u16string kXMLSpacePreserve = u"preserve";

class CXMLAttribute
{
public:
    // Throws invalid_argument for a name holding '/', ' ' or '='.
    CXMLAttribute(const std::u16string& name, const std::u16string& value);
    CXMLAttribute(const CXMLAttribute& other) = default;
    CXMLAttribute& operator=(const CXMLAttribute& other);

    void Swap(CXMLAttribute& other) noexcept;
    const std::u16string& GetName() const { return fName; }
    const std::u16string& GetValue() const { return fValue; }
    bool operator==(const CXMLAttribute& other) const;

private:
    std::u16string fName;
    std::u16string fValue;
};

class CXMLElement
{
public:
    CXMLElement(const std::u16string& name, const std::u16string& text);
    CXMLElement(const std::u16string& name, const std::u16string& text, uint32_t lineNumber);
    // Copies the lists of pointers: attributes and children stay shared.
    CXMLElement(const CXMLElement& other) = default;
    CXMLElement& operator=(const CXMLElement& other);

    void Swap(CXMLElement& other) noexcept;

    const std::u16string& GetName() const { return fName; }
    const std::u16string& GetText() const { return fText; }
    uint32_t GetLineNumber() const { return fLineNumber; }
    TXMLAttributeList& GetAttributes() { return fAttributes; }
    const TXMLAttributeList& GetAttributes() const { return fAttributes; }
    TXMLElementList& GetChildren() { return fChildren; }
    const TXMLElementList& GetChildren() const { return fChildren; }

    // Keeps the old name when the new one fails the check.
    void SetName(const std::u16string& name);
    void SetText(const std::u16string& text) { fText = text; }

    void AddAttribute(const std::shared_ptr<CXMLAttribute>& attribute) { fAttributes.push_back(attribute); }
    void AddAttributes(const TXMLAttributeList& attributes);
    void AddChildren(const TXMLElementList& children);

    // The first attribute of that name (exact comparison), or none.
    std::shared_ptr<CXMLAttribute> FindAttribute(const std::u16string& name) const;
    std::u16string GetAttributeValue(const std::u16string& name) const;
    // True and the value only for a present, non-empty decimal value; the output is
    // untouched otherwise.
    bool GetAttributeValue(const std::u16string& name, int64_t* value) const;

    bool IsEqual(const CXMLElement& other) const;
    bool IsEqualIgnoringLines(const CXMLElement& other) const;

private:
    bool IsEqual(const CXMLElement& other, bool compareLines) const;

    std::u16string fName;
    std::u16string fText;
    uint32_t fLineNumber{0};
    TXMLAttributeList fAttributes;
    TXMLElementList fChildren;
};

// Throws the base library's invalid-argument failure for a name holding '/', ' ' or '='.
void CheckXMLName(const std::u16string& name);

} // namespace NSTrasko
