// Reads arbitrary bytes as a stored bit list; a count must never allocate
// more than the bytes present justify. What is read is written and read again.
#include "framework/extras/BitVector.h"

#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include "fuzz/FuzzStartUp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

using namespace NSTrasko;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<bool> bits;
    try {
        CMemoryMedia media(int64_t(size), data);
        bits = ReadBitVector(media);
    } catch (const std::exception&) {
        return 0;
    }
    if (bits.size() > size)
        std::abort();
    COwnedMemoryMedia copy(16);
    WriteBitVector(copy, bits);
    copy.SetPosition(0);
    if (ReadBitVector(copy) != bits)
        std::abort();
    return 0;
}
