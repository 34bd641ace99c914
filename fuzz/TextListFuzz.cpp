/*
 * Feeds arbitrary bytes to the text list parser; any result it returns is accepted.
 */
#include "platform/resources/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<NSResources::TTextEntry> entries;
    std::string why;
    NSResources::ParseTextList(data, size, entries, &why);
    return 0;
}
