// The file library's other readers of outside data: file URLs (from the file dialogs and stored
// references), stored volume specs and the mount table. Any bytes give an answer or an
// exception; nothing crashes, hangs or reads past the input.
#include "libs/arkel/ArkelImplPosix.h"
#include "libs/arkel/FileFunctionsPosix.h"

#include "fuzz/FuzzStartUp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

struct CMemoryReader final : NSArkel::IByteReader
{
    const uint8_t* fData;
    size_t fSize;
    CMemoryReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    int Read(int64_t position, int64_t count, void* buffer) override
    {
        if (position < 0 || count < 0 || uint64_t(position) + uint64_t(count) > fSize)
            return NSArkel::kArkelReadFailure;
        std::memcpy(buffer, fData + position, size_t(count));
        return NSArkel::kArkelSuccess;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSFuzz::StartUpOnce();
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    const NSArkelInternals::CArkelImpl arkel;
    try {
        switch (selector % 3) {
        case 0: {
            char16_t leaf[NSArkel::kNameBufferUnits];
            const std::u16string folder =
                arkel.InterpretURL(std::string(reinterpret_cast<const char*>(data), size), leaf);
            if (!NSArkelInternals::IsValidDirPath(folder))
                std::abort();
            break;
        }
        case 1: {
            CMemoryReader reader(data, size);
            int64_t position = 0;
            arkel.LoadVolumeSpec(&reader, &position);
            if (position < 0 || uint64_t(position) > size)
                std::abort();
            break;
        }
        default:
            for (const NSArkelInternals::TMountEntry& entry :
                 NSArkelInternals::ParseMountTable(std::string(reinterpret_cast<const char*>(data), size)))
                if (entry.fMountPoint.empty() || entry.fMountPoint[0] != '/')
                    std::abort();
            break;
        }
    } catch (const std::exception&) {}
    return 0;
}
