// Reads arbitrary bytes as an XML document and as bare elements; whatever is
// read is written again and read back. Failures must be exceptions: no crash,
// no stack exhaustion from deep nesting, no malformed output.
#include "framework/extras/XMLReader.h"
#include "framework/extras/XMLWriter.h"

#include "base/IExceptionBodyStorage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

using namespace NSTrasko;

namespace {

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
    // What the writer produced always reads back.
    const TXMLElementList again = ParseXMLDocument(written);
    if (again.size() != elements.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSCorvel::SetExceptionBodyStorage(NSCorvel::CreateBuiltInBasicExceptionBodyStorage());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    ReadWriteRead(input, true);
    ReadWriteRead(input, false);
    return 0;
}
