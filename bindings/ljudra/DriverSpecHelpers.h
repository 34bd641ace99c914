#pragma once
// Lists of driver specifications, the order in which the program offers drivers, display names,
// the fields of a spec's record, and the stored form of a spec through the library.
#include <cstdint>
#include <string>
#include <vector>

#include "bindings/ljudra/LjudraLibrary.h"

namespace NSLjudraUtils {

using TDriverSpecList = std::vector<TDriverSpecPtr>;

TDriverSpecList GetAllDriverSpecs();
// The library's specs after its first (the null driver) that can play.
TDriverSpecList GetSelectableDriverSpecs();
void AddDriverSpecIfMissing(TDriverSpecList& list, const NSLjudra2::IDriverSpec& spec);
// The index of the first element that is the same spec; -1 when none is.
int32_t FindDriverSpec(const NSLjudra2::IDriverSpec& spec, const TDriverSpecList& list);
// The library's first spec of that family and device name; empty when none matches.
TDriverSpecPtr FindDriverSpecByNames(const std::u16string& family, const std::u16string& deviceName);
// Throws std::out_of_range past the end.
TDriverSpecPtr GetDriverSpecAt(uint16_t index, const TDriverSpecList& list);
// The maker's own interfaces first, then family by family ("CoreAudio HAL", "ASIO", "DX",
// "MME", "SM") those that play and record, then those that only play; then the rest. Every
// group keeps its order.
void SortDriverSpecsByFamily(TDriverSpecList& list);

NSLjudra2::CDriverSpecRecord* GetSpecRecord(const NSLjudra2::IDriverSpec& spec, NSLjudra2::CDriverSpecRecord* out);
bool SpecHasFlag0(const NSLjudra2::IDriverSpec& spec);
bool SpecHasFlag1(const NSLjudra2::IDriverSpec& spec);
bool SpecHasFlag2(const NSLjudra2::IDriverSpec& spec);
bool SpecHasFlag3(const NSLjudra2::IDriverSpec& spec);
std::u16string GetSpecFamily(const NSLjudra2::IDriverSpec& spec);
std::u16string GetSpecDeviceName(const NSLjudra2::IDriverSpec& spec);
std::u16string GetSpecThirdText(const NSLjudra2::IDriverSpec& spec);
std::u16string GetSpecMaker(const NSLjudra2::IDriverSpec& spec);
bool IsMakersOwnInterface(const NSLjudra2::IDriverSpec& spec);
// "family device".
std::u16string GetDriverSpecDisplayName(const NSLjudra2::IDriverSpec& spec);
std::vector<std::u16string> GetDriverSpecDisplayNames(const TDriverSpecList& list);
std::vector<std::u16string> FormatNumberList(const std::vector<uint32_t>& numbers);

// The library's stored form of a spec.
std::vector<uint8_t> WriteDriverSpec(const NSLjudra2::IDriverSpec& spec);
// Empty when the library refuses the bytes; never throws for bad bytes.
TDriverSpecPtr ReadDriverSpec(const std::vector<uint8_t>& bytes);

// Appends to a vector of bytes; writes anywhere but the end are refused.
class ByteVectorByteWriter : public NSLjudra2::IByteWriter
{
public:
    explicit ByteVectorByteWriter(std::vector<uint8_t>& target) : fTarget(target) {}
    virtual ~ByteVectorByteWriter() = default;
    uint32_t WriteAt(uint64_t position, uint64_t count, const void* bytes) override;
    uint64_t GetSize() override { return fTarget.size(); }

private:
    std::vector<uint8_t>& fTarget;
};

// Reads inside its own copy of the bytes only.
class ByteVectorByteReader : public NSLjudra2::IByteReader
{
public:
    explicit ByteVectorByteReader(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)) {}
    virtual ~ByteVectorByteReader() = default;
    uint32_t ReadAt(uint64_t position, uint64_t count, void* bytes) override;

private:
    std::vector<uint8_t> fBytes;
};

} // namespace NSLjudraUtils
