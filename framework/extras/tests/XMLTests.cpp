/*
 * Checks the XML element tree, the writer and the reader first separately, then against each
 * other, and last against the external xmllint program. Elements are built in memory or parsed
 * from text, written in one fixed layout and read back, and the trees are compared without line
 * numbers because built elements have none. Reader errors are examined through the fields of the
 * exception body, writer refusals through the exception's message. Generated trees come from
 * generators with fixed seeds, so a run can be repeated.
 */
#include "framework/extras/XMLElement.h"
#include "framework/extras/XMLReader.h"
#include "framework/extras/XMLWriter.h"

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

using namespace NSTrasko;

namespace {

std::shared_ptr<CXMLElement> Element(const std::u16string& name, const std::u16string& text = u"")
{
    return std::make_shared<CXMLElement>(name, text);
}

std::shared_ptr<CXMLAttribute> Attribute(const std::u16string& name, const std::u16string& value)
{
    return std::make_shared<CXMLAttribute>(name, value);
}

struct TXMLFailure
{
    std::string fKind;
    std::string fValue;
    // Stays -1 when nothing failed or the exception carries no integer line, which no expected
    // line in these tests equals.
    int64_t fLine{-1};
    bool fObjectTypeOk{false};
};

// The kind, value and line of the reader's failure; empty kind when it did not fail.
TXMLFailure ReadFailure(const std::string& input, bool document)
{
    // Each kind doubles as the name of a field in the exception body. The reader sets the field of
    // the kind that occurred, and its text is the value of the error.
    static const char* const kKinds[] = {kXMLErrorFormatTag,     kXMLErrorExpectedChar,   kXMLErrorUnexpectedChar,
                                         kXMLErrorUnexpectedEnd, kXMLErrorUnsupportedAmp, kXMLErrorTagMismatch,
                                         kXMLErrorNestingTooDeep};
    TXMLFailure failure;
    // Only format violations are caught. Another exception, such as the invalid argument for a
    // refused name, leaves this function and fails the calling test.
    try {
        if (document)
            ParseXMLDocument(input);
        else
            ParseXMLElements(input);
    } catch (const NSCorvel::XFormatViolation& e) {
        const NSCorvel::CExceptionBodyRef body = NSCorvel::GetBodyOfException(&e);
        failure.fObjectTypeOk = NSCorvel::IsTargetObjectType(body, "xml_format");
        const NSCorvel::CValue line = NSCorvel::GetFieldValue(body, "line_number");
        if (line.IsInteger())
            failure.fLine = line.GetInteger();
        for (const char* kind : kKinds) {
            const NSCorvel::CValue value = NSCorvel::GetFieldValue(body, kind);
            // A kind counts as present even when its text is empty, as for an unsupported
            // reference; a field that is absent does not come back as text.
            if (value.IsText()) {
                failure.fKind = kind;
                failure.fValue = value.GetText();
            }
        }
    }
    return failure;
}

std::u16string FirstText(const std::string& input)
{
    const TXMLElementList list = ParseXMLElements(input);
    // The marker keeps "no element was read" apart from an element with empty text, which is a
    // valid result in the tests below.
    return list.empty() ? u"<none>" : list[0]->GetText();
}

// ---- element tree

TEST(XMLElement, NameCheckRefusesSlashSpaceAndEquals)
{
    struct Case
    {
        std::u16string fName;
        bool fAccepted;
    };
    // The tree itself refuses just the space, the slash and the equals sign. A tab, an empty name
    // or markup characters pass here and are refused later by the writer, so an element that can
    // be built is not always one that can be written.
    const Case cases[] = {{u"a b", false}, {u"a/b", false}, {u"a=b", false},
                          {u"a\tb", true}, {u"", true},     {u"a<&\"b", true}};
    for (const Case& c : cases) {
        bool elementOk = true;
        bool attributeOk = true;
        try {
            CXMLElement e(c.fName, u"");
        } catch (const std::invalid_argument&) {
            elementOk = false;
        }
        try {
            CXMLAttribute a(c.fName, u"v");
        } catch (const std::invalid_argument&) {
            attributeOk = false;
        }
        EXPECT_EQ(elementOk, c.fAccepted);
        EXPECT_EQ(attributeOk, c.fAccepted);
    }
    CXMLElement element(u"old", u"");
    // The check comes before the assignment: a refused name leaves the old one in place.
    EXPECT_THROW(element.SetName(u"x=y"), std::invalid_argument);
    EXPECT_EQ(element.GetName(), u"old");
}

TEST(XMLElement, CopySharesChildrenButNotLists)
{
    CXMLElement original(u"a", u"t", 4);
    auto child = Element(u"c");
    original.AddChildren({child});
    CXMLElement copy(original);
    // The copy has its own attribute and child lists, so an attribute added to it does not show in
    // the original. The children in both lists are the same objects, which is why the text set
    // through the copy below changes the original's child as well.
    copy.AddAttribute(Attribute(u"x", u"1"));
    EXPECT_TRUE(original.GetAttributes().empty());
    copy.GetChildren()[0]->SetText(u"changed");
    EXPECT_EQ(original.GetChildren()[0]->GetText(), u"changed");
    // Elements built without a line number have 0, while those from the reader count from 1.
    EXPECT_EQ(CXMLElement(u"n", u"t").GetLineNumber(), 0u);
}

TEST(XMLElement, AttributeLookupTakesTheFirstAndParsesDecimals)
{
    CXMLElement e(u"a", u"");
    // Adding an attribute does not check for duplicates. Both "k" stay in the list, lookups by
    // name return the first, and the writer is what refuses such an element.
    e.AddAttributes(
        {Attribute(u"k", u"12"), Attribute(u"k", u"99"), Attribute(u"empty", u""), Attribute(u"word", u"abc")});
    EXPECT_EQ(e.GetAttributeValue(u"k"), u"12");
    EXPECT_EQ(e.FindAttribute(u"k"), e.GetAttributes()[0]);
    EXPECT_EQ(e.FindAttribute(u"K"), nullptr);
    // The preset 7 shows that a failed lookup leaves the output untouched, so a caller can put its
    // default there beforehand. Missing, empty and non-numeric values all return false.
    int64_t value = 7;
    EXPECT_TRUE(e.GetAttributeValue(u"k", &value));
    EXPECT_EQ(value, 12);
    for (const char16_t* name : {u"missing", u"empty", u"word"}) {
        value = 7;
        EXPECT_FALSE(e.GetAttributeValue(name, &value));
        EXPECT_EQ(value, 7);
    }
}

TEST(XMLElement, EqualityWithAndWithoutLines)
{
    CXMLElement a(u"a", u"t", 1);
    CXMLElement b(u"a", u"t", 2);
    a.AddChildren({Element(u"c", u"x")});
    b.AddChildren({Element(u"c", u"x")});
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(a.IsEqualIgnoringLines(b));
    b.GetChildren()[0]->AddAttribute(Attribute(u"q", u"1"));
    EXPECT_FALSE(a.IsEqualIgnoringLines(b));
}

// ---- writer

TEST(XMLWriter, WritesTheFixedFormByteForByte)
{
    auto attributes = Element(u"a");
    attributes->AddAttributes({Attribute(u"x", u"1"), Attribute(u"y", u"2")});

    auto deep = Element(u"r");
    auto middle = Element(u"m");
    middle->AddChildren({Element(u"d", u"t")});
    deep->AddChildren({middle});

    auto both = Element(u"a", u"hi");
    both->AddChildren({Element(u"b")});

    // The preserve attribute makes the writer put the text out without indentation, keeping its
    // outer spaces; indentation added there would be read back as part of the text.
    auto preserve = Element(u"p", u"  x ");
    preserve->AddAttribute(Attribute(kXMLSpaceAttributeName, kXMLSpacePreserve));

    auto quoted = Element(u"a");
    quoted->AddAttribute(Attribute(u"v", u"\"'&"));

    struct Case
    {
        TXMLElementList fElements;
        std::string fExpected;
    };
    // Every attribute is written with a space on both sides, hence the two spaces between x and y
    // and the one before the closing. Text goes on its own line, four spaces deeper than its
    // element, and before the children. A single "<" is escaped, while text containing "</" or
    // "/>" is put in a CDATA section. Names and text come out as UTF-8.
    const Case cases[] = {
        {{}, "<?xml version=\"1.0\"?>\r\n"},
        {{attributes}, "<?xml version=\"1.0\"?>\r\n<a x=\"1\"  y=\"2\" />\r\n"},
        {{Element(u"a", u"hi")}, "<?xml version=\"1.0\"?>\r\n<a>\r\n    hi\r\n</a>\r\n"},
        {{Element(u"a", u"x < y")}, "<?xml version=\"1.0\"?>\r\n<a>\r\n    x &lt; y\r\n</a>\r\n"},
        {{Element(u"a", u"a</b")}, "<?xml version=\"1.0\"?>\r\n<a>\r\n    <![CDATA[a</b]]>\r\n</a>\r\n"},
        {{Element(u"a", u"1/>2")}, "<?xml version=\"1.0\"?>\r\n<a>\r\n    <![CDATA[1/>2]]>\r\n</a>\r\n"},
        {{deep},
         "<?xml version=\"1.0\"?>\r\n<r>\r\n    <m>\r\n        <d>\r\n            t\r\n        </d>\r\n"
         "    </m>\r\n</r>\r\n"},
        {{both}, "<?xml version=\"1.0\"?>\r\n<a>\r\n    hi\r\n    <b/>\r\n</a>\r\n"},
        {{preserve}, "<?xml version=\"1.0\"?>\r\n<p xml::space=\"preserve\" >\r\n  x \r\n</p>\r\n"},
        {{quoted}, "<?xml version=\"1.0\"?>\r\n<a v=\"&quot;&apos;&amp;\" />\r\n"},
        {{Element(u"\u00e9l", u"\u20ac")},
         "<?xml version=\"1.0\"?>\r\n<\xc3\xa9l>\r\n    \xe2\x82\xac\r\n</\xc3\xa9l>\r\n"},
        {{Element(u"a"), Element(u"b")}, "<?xml version=\"1.0\"?>\r\n<a/>\r\n<b/>\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteXMLDocument(c.fElements), c.fExpected);
    // The declaration belongs to WriteXMLDocument, so an empty list gives no output here, not even
    // the indentation.
    EXPECT_EQ(WriteXMLElements({}, "  "), "");
}

TEST(XMLWriter, TextHoldingSectionEndIsEscapedInsteadOfCut)
{
    // The "</" would call for a CDATA section, but "]]>" inside it would end the section early and
    // cut the text. Escaping takes precedence, and the ">" becomes "&gt;" too because XML does not
    // allow a bare "]]>" in text.
    EXPECT_EQ(EncodeXMLText(u"a]]></b"), "a]]&gt;&lt;/b");
    EXPECT_EQ(EncodeXMLText(u"x]]>y"), "x]]&gt;y");
    const std::string written = WriteXMLDocument({Element(u"a", u"1]]>2</a>")});
    const TXMLElementList read = ParseXMLDocument(written);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetText(), u"1]]>2</a>");
}

TEST(XMLWriter, RefusesWhatXMLCannotCarry)
{
    // Each of these trees can be built without an exception, because the element and attribute
    // classes check less than the writer does.
    auto duplicate = Element(u"a");
    duplicate->AddAttributes({Attribute(u"x", u"1"), Attribute(u"x", u"2")});
    auto badAttributeName = Element(u"a");
    badAttributeName->AddAttribute(Attribute(u"x\"y", u"1"));
    auto badValue = Element(u"a");
    badValue->AddAttribute(Attribute(u"x", u"\u0001"));
    auto badChild = Element(u"a");
    // The parent is fine and its child has the empty name, which shows that the checks reach
    // nested elements and that the message names the child.
    badChild->AddChildren({Element(u"")});

    // Names carrying markup characters or quotes, for elements and attributes alike.
    std::vector<TXMLElementList> markupNames;
    for (const char16_t* name : {u"a>b", u"a\"b", u"a'b", u"<a", u">", u"a;b"}) {
        // Every name is tried once as an element and once as an attribute of a valid element, so
        // neither of the two checks can be loosened unnoticed.
        markupNames.push_back({Element(name)});
        auto withAttribute = Element(u"a");
        withAttribute->AddAttribute(Attribute(name, u"1"));
        markupNames.push_back({withAttribute});
    }
    for (const TXMLElementList& list : markupNames)
        EXPECT_THROW(WriteXMLDocument(list), std::invalid_argument);

    // Each refusal is the base library's invalid argument saying what was refused, and where.
    const std::pair<TXMLElementList, std::string> refused[] = {
        {{Element(u"")}, "not an XML name: element \"\""},
        {{Element(u"a<b")}, "not an XML name: element \"a<b\""},
        {{Element(u"a&b")}, "not an XML name: element \"a&b\""},
        {{Element(u"a\tb")}, "not an XML name: element \"aU+0009b\""},
        {{Element(u"1a")}, "not an XML name: element \"1a\""},
        {{Element(u"a", u"bell\u0007")}, "XML cannot carry the character U+0007 in the text of element \"a\""},
        {{Element(u"a", u"\uFFFE")}, "XML cannot carry the character U+FFFE in the text of element \"a\""},
        {{duplicate}, "attribute \"x\" twice in element \"a\""},
        {{badAttributeName}, "not an XML name: attribute of element \"a\": \"x\"y\""},
        {{badValue}, "XML cannot carry the character U+0001 in the value of attribute \"x\" of element \"a\""},
        {{badChild}, "not an XML name: element \"\""}};
    // A control character is shown as a code in the message, so the tab in "a\tb" reads as U+0009,
    // while printable characters such as the quote appear as they are.
    for (const auto& [list, message] : refused) {
        SCOPED_TRACE(message);
        try {
            WriteXMLDocument(list);
            ADD_FAILURE() << "written";
        } catch (const std::invalid_argument& caught) {
            EXPECT_EQ(std::string(caught.what()), message);
            EXPECT_TRUE(NSCorvel::GetBodyOfException(&caught).HasBody()) << "not through the base library's throw";
        }
    }
    // The writer writes as deep as the reader reads, and no deeper.
    for (const uint32_t levels : {kMaxXMLNesting, kMaxXMLNesting + 1}) {
        // The root is level 1 and the loop adds one child per further level, so the chain is
        // exactly as many levels deep as asked for.
        auto root = Element(u"n");
        auto leaf = root;
        for (uint32_t level = 1; level < levels; ++level) {
            auto child = Element(u"n");
            leaf->AddChildren({child});
            leaf = child;
        }
        if (levels <= kMaxXMLNesting) {
            // At the limit the document must pass through both writer and reader, which ties their
            // two bounds together: were the reader's lower, this would throw.
            EXPECT_EQ(ParseXMLDocument(WriteXMLDocument({root})).size(), 1u);
        } else {
            try {
                WriteXMLDocument({root});
                ADD_FAILURE() << "written";
            } catch (const std::invalid_argument& caught) {
                EXPECT_EQ(std::string(caught.what()),
                          "XML elements nested deeper than " + std::to_string(kMaxXMLNesting) + " levels");
            }
        }
    }
    // An unpaired surrogate is the UTF-8 encoder's failure.
    EXPECT_THROW(WriteXMLDocument({Element(u"a", std::u16string(1, char16_t(0xD800)))}), NSCorvel::XFormatViolation);
}

// ---- reader

TEST(XMLReader, ReadsTextsAsTheWriterMeansThem)
{
    struct Case
    {
        std::string fInput;
        std::u16string fText;
    };
    // Outer white space is dropped, spaces inside are kept, and a run of tabs and line breaks
    // becomes one space. So "a \t\r\n b" gives three: the two written spaces and one for the run
    // between them. With preserve, only the line break after the opening tag and the one before
    // the closing tag go. A character given by reference escapes this treatment, and &#0;
    // vanishes. Text after a CDATA section or after a child is dropped. An invalid UTF-8 byte
    // becomes a question mark.
    const Case cases[] = {
        {"<a>x&amp;y</a>", u"x&y"},
        {"<a>&#65;&#x41;&#X41;</a>", u"AAA"},
        {"<a>&lt;&gt;&quot;&apos;</a>", u"<>\"'"},
        {"<a>x&#0;y</a>", u"xy"},
        {"<a>a \t\r\n b</a>", u"a   b"},
        {"<a xml::space=\"preserve\">\r\n a \t\r\n b \r\n</a>", u" a \t\r\n b "},
        {"<a>x&#9;\ty</a>", u"x\t y"},
        {"<a>text<![CDATA[x<y]]>more</a>", u"textx<y"},
        {"<a><b/>tail</a>", u""},
        {"<a>\r\n    hi\r\n</a>\r\n", u"hi"},
        {"<!-- c --><?pi x?><a>t<!-- inner --></a>", u"t"},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&#x20AC;</a>", u"\u20ac"},
        {"<a>\xff</a>", u"?"},
        {"<a>caf\xe9 au lait</a>", u"caf? au lait"}, // a broken sequence swallows nothing after it
        {"<a>&#x10FFFF;</a>", u"\U0010FFFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstText(c.fInput), c.fText) << c.fInput;
}

TEST(XMLReader, ReadsStructureAndLines)
{
    // The declaration may list encoding before version, and attribute values may use either kind
    // of quote. In the last element, the attribute without a value is accepted and leaves no
    // attribute behind.
    const TXMLElementList list = ParseXMLDocument("<?xml encoding=\"UTF-8\" version=\"1.0\"?>\r\n<a x='1' "
                                                  "y=\"&lt;2\">\r\n  <b/>\r\n  <c z=\"3\"/>\r\n</a>\r\n<d b>t</d>");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetName(), u"a");
    EXPECT_EQ(list[0]->GetLineNumber(), 2u);
    ASSERT_EQ(list[0]->GetAttributes().size(), 2u);
    EXPECT_EQ(list[0]->GetAttributeValue(u"y"), u"<2");
    ASSERT_EQ(list[0]->GetChildren().size(), 2u);
    EXPECT_EQ(list[0]->GetChildren()[0]->GetLineNumber(), 3u);
    EXPECT_EQ(list[0]->GetChildren()[1]->GetLineNumber(), 4u);
    EXPECT_EQ(list[1]->GetName(), u"d");
    EXPECT_TRUE(list[1]->GetAttributes().empty());
    EXPECT_TRUE(ParseXMLDocument("<?xml version=\"1.0\"?>").empty());
    // A closing tag with nothing open raises no error at the top level; the element before it is
    // still returned.
    EXPECT_TRUE(ParseXMLElements("<a/></>").size() == 1);
}

TEST(XMLReader, ReportsEachErrorKindWithItsLine)
{
    struct Case
    {
        std::string fInput;
        bool fDocument;
        const char* fKind;
        std::string fValue;
        int64_t fLine;
    };
    const Case cases[] = {
        {"<?xml version='1.0'?><a/>", true, kXMLErrorFormatTag, "", 1},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", true, kXMLErrorFormatTag, "", 1},
        {" <?xml version=\"1.0\"?>", true, kXMLErrorFormatTag, "", 1},
        {"<?xml version=\"2.0\"?>", true, kXMLErrorFormatTag, "", 1},
        {"<?xml version=\"1.0\"?x", true, kXMLErrorExpectedChar, ">", 1},
        {"<a x = \"1\"/>", false, kXMLErrorUnexpectedChar, " ", 1},
        {"<a x=1/>", false, kXMLErrorExpectedChar, "\"'", 1},
        {"<a x=\"<\"/>", false, kXMLErrorUnexpectedChar, "<", 1},
        {"<a /x>", false, kXMLErrorExpectedChar, ">", 1},
        {"<a></b>", false, kXMLErrorTagMismatch, "a", 1},
        {"<a>", false, kXMLErrorUnexpectedEnd, "", 1},
        {"<a>\r\n", false, kXMLErrorTagMismatch, "a", 2},
        {"<a></a >", false, kXMLErrorUnexpectedChar, " ", 1},
        {"<a>&nbsp;</a>", false, kXMLErrorUnsupportedAmp, "", 1},
        {"<a>&#x123456789;</a>", false, kXMLErrorUnsupportedAmp, "", 1},
        {"<a>&#;</a>", false, kXMLErrorUnsupportedAmp, "", 1},
        {"<a>&#xG;</a>", false, kXMLErrorUnsupportedAmp, "", 1},
        {"<a>\n\n&bad;</a>", false, kXMLErrorUnsupportedAmp, "", 3},
        {"<a>\n<b>\n<c x=1/>", false, kXMLErrorExpectedChar, "\"'", 3},
        // References to what is no character at all.
        {"<a>&#x110000;</a>", false, kXMLErrorUnsupportedAmp, "", 1},
        {"<a>&#xD800;</a>", false, kXMLErrorUnsupportedAmp, "", 1},
        {"<a>&#56320;</a>", false, kXMLErrorUnsupportedAmp, "", 1},
        {"<a>&#1;</a>", false, kXMLErrorUnsupportedAmp, "", 1},
        {"<a>&#xFFFF;</a>", false, kXMLErrorUnsupportedAmp, "", 1},
        {"<a>&#-5;</a>", false, kXMLErrorUnsupportedAmp, "", 1},
    };
    for (const Case& c : cases) {
        const TXMLFailure failure = ReadFailure(c.fInput, c.fDocument);
        // An input that was accepted by mistake gives an empty kind and fails here, so no row can
        // pass without an exception.
        EXPECT_EQ(failure.fKind, c.fKind) << c.fInput;
        EXPECT_EQ(failure.fValue, c.fValue) << c.fInput;
        EXPECT_EQ(failure.fLine, c.fLine) << c.fInput;
        EXPECT_TRUE(failure.fObjectTypeOk) << c.fInput;
    }
}

TEST(XMLReader, NameFromAReferenceToSlashIsRefused)
{
    // References are decoded within names as well: &#47; is a slash and &#61; an equals sign. The
    // finished name then meets the same refusal as one passed to a constructor, so the exception
    // is an invalid argument and not a format violation.
    EXPECT_THROW(ParseXMLElements("<a&#47;b/>"), std::invalid_argument);
    EXPECT_THROW(ParseXMLElements("<a x&#61;y=\"1\"/>"), std::invalid_argument);
}

TEST(XMLReader, BoundsTheNestingDepth)
{
    const auto nested = [](uint32_t depth) {
        std::string text;
        for (uint32_t i = 0; i < depth; ++i)
            text += "<a>";
        for (uint32_t i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    // The limit itself is still allowed; one level more is the first to be refused.
    const TXMLElementList deepest = ParseXMLElements(nested(kMaxXMLNesting));
    ASSERT_EQ(deepest.size(), 1u);
    EXPECT_EQ(ReadFailure(nested(kMaxXMLNesting + 1), false).fKind, kXMLErrorNestingTooDeep);
    // Far deeper than any stack would allow without the bound.
    EXPECT_EQ(ReadFailure(std::string(1000000, '<') + "a>", false).fKind, kXMLErrorUnexpectedEnd);
    // The elements are never closed, so the expected kind also shows that depth is checked while
    // descending, before the reader notices that the input ends.
    std::string opened;
    for (int i = 0; i < 200000; ++i)
        opened += "<a>";
    EXPECT_EQ(ReadFailure(opened, false).fKind, kXMLErrorNestingTooDeep);
}

// ---- round trips and the independent check

std::u16string RandomWord(std::mt19937& random, bool name)
{
    // The name pieces contain no digit, space or markup, so any sequence of them is a name that
    // the writer accepts.
    static const char16_t* const kNamePieces[] = {u"a", u"b", u"X", u"_", u"\u00e9", u"\u4e2d", u"z"};
    // The text pieces can combine into "]]>", "</" and "/>", which makes the writer choose between
    // escaping and CDATA. Tabs and line breaks are left out because they come back as spaces and
    // the trees would then differ.
    static const char16_t* const kTextPieces[] = {u"a", u"b", u" ", u"<", u">",      u"&",      u"\"",        u"'",
                                                  u"/", u"=", u"]", u"x", u"\u00e9", u"\u20ac", u"\U0001F600"};
    std::u16string word;
    const int length = 1 + int(random() % 8);
    for (int i = 0; i < length; ++i)
        word += name ? kNamePieces[random() % std::size(kNamePieces)] : kTextPieces[random() % std::size(kTextPieces)];
    // The form reads back only without outer spaces.
    while (!word.empty() && word.front() == u' ')
        word.erase(0, 1);
    while (!word.empty() && word.back() == u' ')
        word.pop_back();
    return word;
}

std::shared_ptr<CXMLElement> RandomTree(std::mt19937& random, int depth)
{
    auto element = Element(RandomWord(random, true), random() % 2 ? RandomWord(random, false) : u"");
    // Gives 0 to 2 attributes. The index is appended to each name as a digit, and since no piece
    // is a digit, two equal words still become different names, such as "a0" and "a1"; the writer
    // would refuse a duplicate.
    const int attributes = int(random() % 3);
    for (int i = 0; i < attributes; ++i)
        element->AddAttribute(Attribute(RandomWord(random, true) + char16_t(u'0' + i), RandomWord(random, false)));
    // The depth falls by one per level and at 0 there are no children, which ends the recursion.
    // Depth 4 allows five levels with at most three children each, so 1+3+9+27+81 = 121 elements
    // at most.
    const int children = depth > 0 ? int(random() % 4) : 0;
    for (int i = 0; i < children; ++i)
        element->AddChildren({RandomTree(random, depth - 1)});
    return element;
}

std::string TempPath(const std::string& name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/" + name;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the writer's "\r\n" unchanged on platforms that translate line ends.
    // Leaving the function closes the file, so the bytes are written before xmllint opens it.
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

// xmllint's exit status for the file: 0 when it is well-formed.
int RunXmllint(const std::string& path)
{
    // The single quotes let the path contain spaces, provided it has no single quote itself. The
    // output is discarded because the callers look at the status alone.
    const std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
    // The callers compare this with 0 and nothing else, since the form of a nonzero status depends
    // on the platform. If xmllint is not installed the status is nonzero too, and the test fails
    // instead of passing unchecked.
    return std::system(command.c_str());
}

TEST(XMLRoundTrip, ReaderAndWriterAgreeOnGeneratedTrees)
{
    std::mt19937 random(20261213);
    for (int i = 0; i < 300; ++i) {
        // Two top-level elements are more than XML permits in a document, but this reader and
        // writer accept them, and their order has to survive as well.
        const TXMLElementList tree = {RandomTree(random, 4), RandomTree(random, 2)};
        const std::string written = WriteXMLDocument(tree);
        const TXMLElementList read = ParseXMLDocument(written);
        ASSERT_EQ(read.size(), tree.size());
        for (size_t k = 0; k < tree.size(); ++k)
            ASSERT_TRUE(read[k]->IsEqualIgnoringLines(*tree[k])) << written;
        // Equal trees must also give equal bytes, so a second pass changes nothing.
        ASSERT_EQ(WriteXMLDocument(read), written);
    }
}

TEST(XMLRoundTrip, ReadWriteReadIsStable)
{
    // These inputs are not in the writer's layout, so the first output is not compared with them.
    // What must hold is that the tree survives one write and read, and that the output repeats
    // itself from then on.
    const char* const inputs[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- settings -->\n<prefs a='1' b=\"x &amp; y\">\n"
        "  <item  id=\"&#x41;\">  first   item </item>\n  <empty/>\n  <code><![CDATA[if (a</b) x();]]></code>\n"
        "  <nested><deeper><deepest k='&lt;&gt;'>t</deepest></deeper></nested>\n</prefs>\n<second>&#8364;</second>",
        "<?xml version=\"1.0\"?><a>]]&gt; and &lt;/a&gt;</a>",
        "<?xml version=\"1.0\"?><a x=\"&quot;&apos;\"><b>1/&gt;2</b></a>",
    };
    for (const char* input : inputs) {
        const TXMLElementList first = ParseXMLDocument(input);
        const std::string written = WriteXMLDocument(first);
        const TXMLElementList second = ParseXMLDocument(written);
        ASSERT_EQ(second.size(), first.size()) << input;
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_TRUE(second[i]->IsEqualIgnoringLines(*first[i])) << written;
        EXPECT_EQ(WriteXMLDocument(second), written);
    }
    const TXMLElementList prefs = ParseXMLDocument(inputs[0]);
    // The spaces around the text are gone, while the three between the words stay.
    EXPECT_EQ(prefs[0]->GetChildren()[0]->GetText(), u"first   item");
    // The section markers are not part of the text. Because it contains "</", the writer puts it
    // in a CDATA section again.
    EXPECT_EQ(prefs[0]->GetChildren()[2]->GetText(), u"if (a</b) x();");
}

TEST(XMLRoundTrip, InnerLineBreaksAndTabsBecomeOneSpace)
{
    // The three characters "\r\n\t" are one run and give one space, and so does the single tab.
    // Text without the preserve attribute therefore does not keep its line structure.
    const TXMLElementList read = ParseXMLDocument(WriteXMLDocument({Element(u"a", u"x\r\n\ty\tz")}));
    EXPECT_EQ(read[0]->GetText(), u"x y z");
}

TEST(XMLRoundTrip, XmllintAcceptsWhatTheWriterProduces)
{
    std::mt19937 random(7);
    // The surrounding root is written by hand because xmllint accepts only one root element, while
    // the list of generated trees has many.
    std::string wrapped = "<?xml version=\"1.0\"?>\r\n<all>\r\n";
    for (int i = 0; i < 60; ++i) {
        // One tree per file, unlike the round trip above: a second top-level element would make
        // the file malformed for xmllint.
        const TXMLElementList tree = {RandomTree(random, 4)};
        const std::string path = TempPath("writer-" + std::to_string(i) + ".xml");
        WriteFile(path, WriteXMLDocument(tree));
        EXPECT_EQ(RunXmllint(path), 0) << path;
        // The same tree is also collected for the combined file, indented by one step since it
        // sits inside the root there.
        wrapped += WriteXMLElements(tree, "    ");
    }
    // Several top-level elements and texts that need escaping, inside one root.
    auto preserve = Element(u"p", u"  keep ");
    preserve->AddAttribute(Attribute(kXMLSpaceAttributeName, kXMLSpacePreserve));
    // Together these cover the writer's ways with text: "]]></b>" and the markup characters are
    // escaped, "a</b" goes into a CDATA section, and the preserved text keeps its outer spaces.
    wrapped += WriteXMLElements({Element(u"a", u"]]></b>"), Element(u"b", u"a</b"), Element(u"c", u"<&>\"'"), preserve},
                                "    ");
    wrapped += "</all>\r\n";
    const std::string path = TempPath("writer-wrapped.xml");
    WriteFile(path, wrapped);
    EXPECT_EQ(RunXmllint(path), 0);
    // The check itself refuses what is malformed.
    WriteFile(TempPath("malformed.xml"), "<?xml version=\"1.0\"?>\r\n<a>\r\n    <![CDATA[x]]>y]]>\r\n</a>\r\n<b/>");
    // The file breaks two rules, a bare "]]>" in text and a second root element. Without this
    // check, a command that returned 0 for everything would make the expectations above
    // meaningless.
    EXPECT_NE(RunXmllint(TempPath("malformed.xml")), 0);
}

} // namespace
