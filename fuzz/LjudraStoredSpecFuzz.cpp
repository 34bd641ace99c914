// The audio library's reader of outside data: stored driver specifications from the
// preferences file.
#include "libs/ljudra/DriverSpec.h"
#include "libs/ljudra/LjudraFailure.h"

#include <cstring>

namespace {

// Borrows the input, which must outlive it; a read that does not fit whole copies nothing.
class CBytes : public NSLjudra2::IByteReader
{
public:
    CBytes(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    uint32_t ReadAt(uint64_t position, uint64_t count, void* bytes) override
    {
        // The position is tested first so that the subtraction cannot wrap. With 10 bytes,
        // position 8 and count 3 fail, as only 2 are left.
        if (position > fSize || count > fSize - position) {
            return NSLjudra2::kLjudraReadFailure;
        }
        std::memcpy(bytes, fData + position, count);
        return NSLjudra2::kLjudraSuccess;
    }

private:
    const uint8_t* fData;
    size_t fSize;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression makes the installation run once, on the first input, before the reader
    // is used.
    static const bool installed = (NSLjudra2::InstallExceptionStorage(), true);
    (void)installed;
    NSLjudra2::CLjudraCallScope scope;
    CBytes reader(data, size);
    uint64_t position = 0;
    try {
        NSLjudra2::CDriverSpecImpl* spec = NSLjudra2::ReadStoredDriverSpec(reader, position);
        NSLjudra2::CDriverSpecRecord record;
        spec->GetRecord(&record);
        delete spec;
    } catch (...) {
        (void)NSLjudra2::LjudraResultFromException();
    }
    return 0;
}
