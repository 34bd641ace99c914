// Driver-spec helpers over specs made in the test: ordering, membership, display names and the
// byte-vector reader and writer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "bindings/ljudra/DriverSpecHelpers.h"

using namespace NSLjudraUtils;
using NSLjudra2::CDriverSpecRecord;
using NSLjudra2::IDriverSpec;
using NSLjudra2::kLjudraInvalidArgument;
using NSLjudra2::kLjudraSuccess;

namespace {

// A spec with a record of the test's choosing; equal when the records are.
class CTestSpec : public IDriverSpec
{
public:
    CTestSpec(const std::u16string& family, const std::u16string& device, uint32_t flag0, uint32_t flag1,
              const std::u16string& maker = u"")
    {
        // copy() adds no terminator, so the zeros written here end each text, and the limit of 255
        // units cuts longer ones. The unused rest must be zero as well, because IsEqual compares
        // whole records byte by byte.
        std::memset(&fRecord, 0, sizeof(fRecord));
        family.copy(fRecord.fFamily, 255);
        device.copy(fRecord.fDevice, 255);
        maker.copy(fRecord.fMaker, 255);
        fRecord.fFlags[0] = flag0;
        fRecord.fFlags[1] = flag1;
    }
    uint32_t GetRecord(CDriverSpecRecord* out) const override
    {
        *out = fRecord;
        return kLjudraSuccess;
    }
    // Fetches the other record through the interface, so other need not be a CTestSpec, but it
    // must not be null. The return value only reports success; the answer is the 1 or 0 in *equal.
    uint32_t IsEqual(const IDriverSpec* other, uint32_t* equal) const override
    {
        CDriverSpecRecord record;
        other->GetRecord(&record);
        *equal = std::memcmp(&record, &fRecord, sizeof(record)) == 0 ? 1 : 0;
        return kLjudraSuccess;
    }
    IDriverSpec* Clone(uint32_t* code) const override
    {
        *code = kLjudraSuccess;
        // The copy carries the whole record and belongs to the caller.
        return new CTestSpec(*this);
    }
    uint32_t IsValid() const override { return kLjudraSuccess; }

private:
    CDriverSpecRecord fRecord;
};

// Each call makes a new object, so two specs with the same contents are equal by IsEqual but
// differ as pointers.
TDriverSpecPtr Spec(const std::u16string& family, const std::u16string& device, uint32_t flag0, uint32_t flag1,
                    const std::u16string& maker = u"")
{
    return std::make_shared<CTestSpec>(family, device, flag0, flag1, maker);
}

TEST(DriverSpecHelpers, TheMakersOwnInterfacesComeFirstThenFamilyByFamily)
{
    const auto mme = Spec(u"MME", u"Speakers", 1, 1);
    const auto asio = Spec(u"ASIO", u"Other", 1, 1);
    const auto dx = Spec(u"DX", u"Primary", 1, 0);
    const auto kelvast = Spec(u"ASIO", u"Kelvast", 1, 1);
    const auto silentDx = Spec(u"DX", u"Silent", 0, 0);
    const auto maker = Spec(u"MME", u"Card", 1, 0, u"BRANNVIK");
    const auto unknown = Spec(u"Jack", u"Out", 1, 1);
    const auto mmePlaysOnly = Spec(u"mme", u"Phones", 1, 0);
    TDriverSpecList list = {mme, silentDx, asio, unknown, dx, mmePlaysOnly, kelvast, maker};
    SortDriverSpecsByFamily(list);
    // Lists compare by pointer, so sorting must move the given specs and not replace them. The
    // maker's own two lead, one known by its device name and one by its maker text. Then come
    // ASIO, DX and MME, with "mme" counted as MME. The DX spec with both flags 0 drops behind
    // them, next to the unknown family.
    EXPECT_EQ(list, (TDriverSpecList{kelvast, maker, asio, dx, mme, mmePlaysOnly, silentDx, unknown}));
    TDriverSpecList empty;
    SortDriverSpecsByFamily(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(DriverSpecHelpers, MembershipNamesAndFlags)
{
    const auto a = Spec(u"MME", u"A", 1, 0), b = Spec(u"DX", u"", 1, 0), c = Spec(u"ASIO", u"C", 1, 1);
    TDriverSpecList list = {a, b, c};
    // The spec searched for is a new object, so finding it at index 2 shows that contents decide
    // and not the pointer.
    EXPECT_EQ(FindDriverSpec(*Spec(u"ASIO", u"C", 1, 1), list), 2);
    EXPECT_EQ(FindDriverSpec(*Spec(u"ASIO", u"D", 1, 1), list), -1);
    AddDriverSpecIfMissing(list, *Spec(u"DX", u"", 1, 0));
    EXPECT_EQ(list, (TDriverSpecList{a, b, c}));
    AddDriverSpecIfMissing(list, *Spec(u"Off", u"No Sound", 1, 1));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(GetDriverSpecAt(3, list)->IsValid(), kLjudraSuccess);
    // Index 4 equals the list's size, one past its last entry.
    EXPECT_THROW(GetDriverSpecAt(4, list), std::out_of_range);

    // Family and device are joined by a space, which stays even when the device name is empty,
    // hence "DX ".
    EXPECT_EQ(GetDriverSpecDisplayNames({a, b}), (std::vector<std::u16string>{u"MME A", u"DX "}));
    EXPECT_TRUE(SpecHasFlag1(*c));
    // The constructor sets just fFlags[0] and fFlags[1], and for such a spec this has to be false.
    EXPECT_FALSE(SpecHasFlag2(*c));
    EXPECT_EQ(GetSpecFamily(*c), u"ASIO");
    EXPECT_EQ(GetSpecDeviceName(*c), u"C");
    // Letter case doesn't matter for the device name. The maker text in the next check has one
    // letter more than the one in the sorting test and must not match, so a common beginning is
    // not enough.
    EXPECT_TRUE(IsMakersOwnInterface(*Spec(u"ASIO", u"kelvast", 1, 1)));
    EXPECT_FALSE(IsMakersOwnInterface(*Spec(u"Off", u"No Sound", 1, 1, u"Brannviks")));
}

TEST(DriverSpecHelpers, TheByteVectorWriterOnlyAppendsAndTheReaderStaysInside)
{
    std::vector<uint8_t> bytes;
    ByteVectorByteWriter writer(bytes);
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(writer.WriteAt(0, 4, data), kLjudraSuccess);
    // The vector holds four bytes by now, so only offset 4 would append; offset 2 would overwrite
    // and is refused.
    EXPECT_EQ(writer.WriteAt(2, 4, data), kLjudraInvalidArgument);
    EXPECT_EQ(writer.WriteAt(4, 2, nullptr), kLjudraInvalidArgument);
    // A write of no bytes at the end succeeds and leaves the size at 4.
    EXPECT_EQ(writer.WriteAt(4, 0, data), kLjudraSuccess);
    EXPECT_EQ(writer.WriteAt(4, 4, data), kLjudraSuccess);
    EXPECT_EQ(writer.GetSize(), 8u);
    bytes.push_back(9);

    ByteVectorByteReader reader(bytes);
    uint8_t out[4] = {};
    EXPECT_EQ(reader.ReadAt(6, 4, out), kLjudraInvalidArgument); // 6 + 4 > 9
    // 5 + 4 is exactly the size of 9, so the last byte read is the 9 added above.
    EXPECT_EQ(reader.ReadAt(5, 4, out), kLjudraSuccess);
    EXPECT_EQ(out[3], 9);
    // In 64 bits the largest offset plus 2 wraps round to 1, so a check on the plain sum would let
    // this read through.
    EXPECT_EQ(reader.ReadAt(~uint64_t{0}, 2, out), kLjudraInvalidArgument);
    // Reading nothing at the very end is allowed.
    EXPECT_EQ(reader.ReadAt(9, 0, out), kLjudraSuccess);
    EXPECT_EQ(reader.ReadAt(0, 1, nullptr), kLjudraInvalidArgument);
}

} // namespace
