// Reads arbitrary bytes as an XML document and as bare elements; whatever is
// read is written again and read back. Failures must be exceptions: no crash,
// no stack exhaustion from deep nesting, no malformed output.
#include "framework/extras/XMLReader.h"
#include "framework/extras/XMLWriter.h"

#include "fuzz/FuzzStartUp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

using namespace NSTrasko;

namespace {

// Texts the fixed form cannot keep: inner tabs and line breaks become spaces
// when read back, and preserved text gains the indentation of its end tag.
bool ReadsBackChanged(const TXMLElementList& elements)
{
    for (const auto& element : elements) {
        if (element->GetText().find_first_of(u"\t\r\n") != std::u16string::npos)
            return true;
        if (element->GetAttributeValue(kXMLSpaceAttributeName) == kXMLSpacePreserve)
            return true;
        if (ReadsBackChanged(element->GetChildren()))
            return true;
    }
    return false;
}

void ReadWriteRead(const std::string& input, bool document)
{
    TXMLElementList elements;
    try {
        elements = document ? ParseXMLDocument(input) : ParseXMLElements(input);
    } catch (const std::exception&) {
        return;
    }
    std::string written;
    try {
        written = WriteXMLDocument(elements);
    } catch (const std::exception&) {
        return; // a tree XML cannot carry is refused, never written
    }
    // What the writer produced always reads back, and apart from the texts the
    // form cannot keep, into the same tree.
    const TXMLElementList again = ParseXMLDocument(written);
    if (again.size() != elements.size())
        std::abort();
    if (ReadsBackChanged(elements))
        return;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (!again[i]->IsEqualIgnoringLines(*elements[i]))
            std::abort();
    }
    if (WriteXMLDocument(again) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    ReadWriteRead(input, true);
    ReadWriteRead(input, false);
    return 0;
}
