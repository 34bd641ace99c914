// The framework's readers of outside text: a medium read as UTF-8 text, and the sectioned text
// lists (numbered entries in braces) read from it. Failures are exceptions, never a crash,
// a hang or an allocation the input does not justify.
#include "framework/COwnedMemoryMedia.h"
#include "framework/CRawByteReader.h"
#include "framework/SectionedText.h"

#include "fuzz/FuzzStartUp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

using namespace NSTrasko;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    COwnedMemoryMedia media(int64_t(size), data);
    std::u16string text;
    try {
        text = ReadMediaAsText(media);
    } catch (const std::exception&) {
        // Not UTF-8: the list reader still gets the bytes, one unit each.
        text.assign(data, data + size);
    }
    if (text.size() > size)
        std::abort();
    try {
        for (const TNumberedText& entry : ParseSectionedText(text))
            if (entry.text.size() > text.size())
                std::abort();
    } catch (const std::exception&) {}
    return 0;
}
