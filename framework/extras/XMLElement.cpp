/*
 * Holds the checks, copying, lookup and comparison behind the element tree. Names are checked when
 * an object is made or renamed, so the characters that end a name in the reader cannot get into
 * one. Assignment copies first and swaps after, and comparison walks two trees in step.
 */
#include "framework/extras/XMLElement.h"

#include "framework/extras/ExtrasErrors.h"

#include "base/TextFormatting.h"

#include <utility>

namespace NSTrasko {

// An empty name passes, and the reader relies on that: it makes an element with no name and calls
// SetName once the start tag is read.
void CheckXMLName(const std::u16string& name)
{
    for (char16_t forbidden : {u'/', u' ', u'='}) {
        if (name.find(forbidden) != std::u16string::npos)
            NSExtrasErrors::ThrowInvalidArgument();
    }
}

CXMLAttribute::CXMLAttribute(const std::u16string& name, const std::u16string& value) : fName(name), fValue(value)
{
    CheckXMLName(fName);
}

CXMLAttribute& CXMLAttribute::operator=(const CXMLAttribute& other)
{
    CXMLAttribute copy(other);
    Swap(copy);
    return *this;
}

void CXMLAttribute::Swap(CXMLAttribute& other) noexcept
{
    fName.swap(other.fName);
    fValue.swap(other.fValue);
}

bool CXMLAttribute::operator==(const CXMLAttribute& other) const
{
    return fName == other.fName && fValue == other.fValue;
}

CXMLElement::CXMLElement(const std::u16string& name, const std::u16string& text) : CXMLElement(name, text, 0) {}

CXMLElement::CXMLElement(const std::u16string& name, const std::u16string& text, uint32_t lineNumber)
    : fName(name), fText(text), fLineNumber(lineNumber)
{
    CheckXMLName(fName);
}

CXMLElement& CXMLElement::operator=(const CXMLElement& other)
{
    CXMLElement copy(other);
    Swap(copy);
    return *this;
}

void CXMLElement::Swap(CXMLElement& other) noexcept
{
    fName.swap(other.fName);
    fText.swap(other.fText);
    std::swap(fLineNumber, other.fLineNumber);
    fAttributes.swap(other.fAttributes);
    fChildren.swap(other.fChildren);
}

void CXMLElement::SetName(const std::u16string& name)
{
    CheckXMLName(name);
    fName = name;
}

void CXMLElement::AddAttributes(const TXMLAttributeList& attributes)
{
    fAttributes.insert(fAttributes.end(), attributes.begin(), attributes.end());
}

void CXMLElement::AddChildren(const TXMLElementList& children)
{
    fChildren.insert(fChildren.end(), children.begin(), children.end());
}

std::shared_ptr<CXMLAttribute> CXMLElement::FindAttribute(const std::u16string& name) const
{
    for (const auto& attribute : fAttributes) {
        if (attribute->GetName() == name)
            return attribute;
    }
    return {};
}

std::u16string CXMLElement::GetAttributeValue(const std::u16string& name) const
{
    // A missing attribute and one with an empty value give the same result; use FindAttribute to
    // tell them apart.
    const auto attribute = FindAttribute(name);
    return attribute ? attribute->GetValue() : std::u16string();
}

bool CXMLElement::GetAttributeValue(const std::u16string& name, int64_t* value) const
{
    const auto attribute = FindAttribute(name);
    if (!attribute || attribute->GetValue().empty())
        return false;
    // Parsed into a local, so a failed conversion cannot leave a partial result in the caller's
    // variable.
    int64_t parsed = 0;
    if (!NSTextPackage::TextToInteger(attribute->GetValue(), &parsed))
        return false;
    *value = parsed;
    return true;
}

bool CXMLElement::IsEqual(const CXMLElement& other) const { return IsEqual(other, true); }

bool CXMLElement::IsEqualIgnoringLines(const CXMLElement& other) const { return IsEqual(other, false); }

bool CXMLElement::IsEqual(const CXMLElement& other, bool compareLines) const
{
    if (fName != other.fName || fText != other.fText)
        return false;
    if (compareLines && fLineNumber != other.fLineNumber)
        return false;
    if (fAttributes.size() != other.fAttributes.size() || fChildren.size() != other.fChildren.size())
        return false;
    // Compared by position: the same attributes in another order make the elements unequal. The
    // size check above keeps the index valid in both lists.
    for (size_t i = 0; i < fAttributes.size(); ++i) {
        if (!(*fAttributes[i] == *other.fAttributes[i]))
            return false;
    }
    for (size_t i = 0; i < fChildren.size(); ++i) {
        // Compares the content, not the pointers, and passes compareLines down, so one flag holds
        // for the whole subtree.
        if (!fChildren[i]->IsEqual(*other.fChildren[i], compareLines))
            return false;
    }
    return true;
}

} // namespace NSTrasko
