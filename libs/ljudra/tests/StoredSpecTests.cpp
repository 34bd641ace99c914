// Driver specifications: the stored form byte by byte, the readers' bounds, and matching a
// stored spec to the registered drivers.
#include "TestSupport.h"

#include "libs/ljudra/DriverSpec.h"

#include <cstring>

using namespace NSLjudraTest;
using namespace NSLjudra2;

namespace {

// One byte vector behind both host stream interfaces, so what the writer stored can be handed
// straight to the reader. Failures are reported as returned codes, not exceptions, which leaves
// the code under test to turn them into exceptions.
class CMemoryStream : public IByteWriter, public IByteReader
{
public:
    uint32_t WriteAt(uint64_t position, uint64_t count, const void* bytes) override
    {
        if (fFailWrites) {
            return 100042;
        }
        // Writing past the end grows the vector, and a gap before the position is filled with
        // zeros. Writing inside it replaces bytes and keeps the size.
        if (fBytes.size() < position + count) {
            fBytes.resize(position + count);
        }
        std::memcpy(fBytes.data() + position, bytes, count);
        return kLjudraSuccess;
    }
    uint64_t GetSize() override { return fBytes.size(); }
    uint32_t ReadAt(uint64_t position, uint64_t count, void* bytes) override
    {
        // Recorded before the bounds check, so a request that is refused still counts. That is how
        // the tests notice a reader that trusts a huge count.
        fLargestRead = std::max(fLargestRead, count);
        // The position is tested first so that the subtraction cannot wrap, and subtracting avoids
        // a sum that could overflow for a huge count. With 8 bytes stored and position 4, a count
        // of 4 passes and 5 is refused.
        if (position > fBytes.size() || count > fBytes.size() - position) {
            return kLjudraReadFailure;
        }
        std::memcpy(bytes, fBytes.data() + position, count);
        return kLjudraSuccess;
    }

    std::vector<uint8_t> fBytes;
    bool fFailWrites{false};
    uint64_t fLargestRead{0};
};

// Lowest byte first whatever the machine's own order: 0x9911FF73 becomes 73 FF 11 99.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// The count in front is in bytes and includes the two-byte NUL. "Off" gives 2 * 3 + 2 = 8,
// followed by 4F 00 66 00 66 00 00 00.
void PutText16(std::vector<uint8_t>& out, const std::u16string& text)
{
    PutU32(out, static_cast<uint32_t>(2 * text.size() + 2));
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

// The older form has one byte per character, and its count includes the NUL: "MME" is stored as 4
// followed by four bytes.
void PutText8(std::vector<uint8_t>& out, const std::string& text)
{
    PutU32(out, static_cast<uint32_t>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The stored form built by hand, as an independent check of the writer.
std::vector<uint8_t> StoredForm(const std::vector<std::u16string>& texts, const std::vector<uint32_t>& values)
{
    // The layout is the marker, the counted texts (key, family, device, version, maker) and then
    // the 32-bit values. Nothing here checks lengths or ranges, so the tests can also build forms
    // that the reader must refuse.
    std::vector<uint8_t> out;
    PutU32(out, 0x9911FF73);
    for (const auto& text : texts) {
        PutText16(out, text);
    }
    for (uint32_t v : values) {
        PutU32(out, v);
    }
    return out;
}

// Reads from a stream of its own and returns null when the reader throws. The code is written on
// failure alone, so the caller has to initialise it; without a position argument the reading
// starts at 0.
std::unique_ptr<IDriverSpec> Read(const std::vector<uint8_t>& bytes, uint32_t* code, uint64_t* position = nullptr)
{
    CMemoryStream stream;
    stream.fBytes = bytes;
    uint64_t start = 0;
    uint64_t& pos = position != nullptr ? *position : start;
    try {
        return std::unique_ptr<IDriverSpec>(ReadStoredDriverSpec(stream, pos));
    } catch (...) {
        *code = LjudraResultFromException();
        return nullptr;
    }
}

// The null driver is the first entry of the registry. The spec is returned by value and is used
// after the registry user made here has gone.
CDriverSpecImpl NullSpec()
{
    NSTrasko::CSoundDriverRegistryUser user;
    return MakeDriverSpec(user.Registry().GetDrivers().front()->GetInfo());
}

} // namespace

using StoredSpec = CLjudraFixture;

TEST_F(StoredSpec, NullDriverSpecWritesTheExpectedBytesAndReadsBackEqual)
{
    const CDriverSpecImpl spec = NullSpec();
    CMemoryStream stream;
    // The three filler bytes show that the writer honours the position it is given and does not
    // start at 0.
    stream.fBytes.assign(3, 0xEE); // written at a position other than 0
    uint64_t position = 3;
    WriteStoredDriverSpec(spec, stream, position);
    const std::vector<uint8_t> expected =
        StoredForm({u"Trasko Null Driver", u"Off", u"No Sound", u"1", u"Brannviks"}, {1, 1, 0, 0, 0});
    EXPECT_EQ(std::vector<uint8_t>(stream.fBytes.begin() + 3, stream.fBytes.end()), expected);
    // The position is passed by reference and ends just after the last byte. This form takes 4
    // bytes for the marker, 108 for the counted texts and 20 for the five values, 132 in all, so
    // it ends at 135.
    EXPECT_EQ(position, 3 + expected.size());
    EXPECT_EQ(stream.fBytes[3], 0x73);
    EXPECT_EQ(stream.fBytes[6], 0x99);

    uint64_t readPosition = 3;
    std::unique_ptr<IDriverSpec> back(ReadStoredDriverSpec(stream, readPosition));
    EXPECT_EQ(readPosition, position);
    uint32_t equal = 0;
    ASSERT_EQ(back->IsEqual(&spec, &equal), kLjudraSuccess);
    EXPECT_EQ(equal, 1u);
    CDriverSpecRecord a, b;
    back->GetRecord(&a);
    spec.GetRecord(&b);
    // Comparing bytes also covers what follows the NUL in the text arrays, so GetRecord has to
    // give the same contents there for both specs, not just equal strings.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);

    // Writing the read spec again gives the same bytes.
    CMemoryStream again;
    uint64_t againPosition = 0;
    // The writer takes the concrete class, so the cast relies on the reader having made a
    // CDriverSpecImpl.
    WriteStoredDriverSpec(*static_cast<CDriverSpecImpl*>(back.get()), again, againPosition);
    EXPECT_EQ(again.fBytes, expected);
}

TEST_F(StoredSpec, OldEightBitFormReadsLikeTheUnicodeForm)
{
    std::vector<uint8_t> old;
    // This marker differs from the newer one in its lowest byte alone, and it tells the reader to
    // expect texts of one byte per character.
    PutU32(old, 0x9911FF71);
    for (const std::string& text :
         {std::string("key"), std::string("MME"), std::string("Caf\xE9 \x80"), std::string("2.1"), std::string("")}) {
        PutText8(old, text);
    }
    for (uint32_t v : {1u, 0u, 0u, 0u, 0u}) {
        PutU32(old, v);
    }
    uint32_t code = kLjudraSuccess;
    auto spec = Read(old, &code);
    ASSERT_NE(spec, nullptr) << code;
    CDriverSpecRecord record;
    spec->GetRecord(&record);
    // Byte 0xE9 becomes é and byte 0x80 the euro sign, as in Windows code page 1252. Plain Latin-1
    // would turn 0x80 into a control character, so widening each byte is not enough.
    EXPECT_EQ(std::u16string(record.fDevice), u"Caf\u00E9 \u20AC");
    EXPECT_EQ(std::u16string(record.fFamily), u"MME");
}

TEST_F(StoredSpec, BadStoredSpecsFailWithFormatViolationBeforeAllocating)
{
    // The two sides of the length limit: 255 characters make a count of 512 bytes with the NUL and
    // are accepted, while 256 make 514 and are refused.
    const std::u16string text255(255, u'a');
    const std::u16string text256(256, u'a');
    struct Case
    {
        const char* fName;
        std::vector<uint8_t> fBytes;
        uint32_t fCode;
    };
    std::vector<uint8_t> badMagic = StoredForm({u"k", u"Off", u"d", u"v", u"m"}, {1, 1, 0, 0, 0});
    // 0x72 lies between the markers of the two known forms, so a reader that accepted a range of
    // values would let it through.
    badMagic[0] = 0x72;
    std::vector<uint8_t> hugeKey;
    PutU32(hugeKey, 0x9911FF73);
    // The count is even, so the odd-count check does not stop it; the reader has to refuse it for
    // its size, before it asks the stream for that much.
    PutU32(hugeKey, 0xFFFFFFF0);
    std::vector<uint8_t> oddCount;
    PutU32(oddCount, 0x9911FF73);
    // Three bytes cannot be a whole number of 16-bit characters.
    PutU32(oddCount, 3);
    oddCount.insert(oddCount.end(), {'k', 0, 0});
    std::vector<uint8_t> noNul;
    PutU32(noNul, 0x9911FF73);
    // The count is even and small, but its single character is not a NUL, so the text has no end.
    PutU32(noNul, 2);
    noNul.insert(noNul.end(), {'k', 0});
    std::vector<uint8_t> truncated = StoredForm({u"k", u"Off", u"d", u"v", u"m"}, {1, 1, 0, 0, 0});
    // Half of the last value is missing. The fields before it are well formed, so the error comes
    // from the stream's refusal and is a read failure, not a format violation.
    truncated.resize(truncated.size() - 2);
    const Case cases[] = {
        {"bad magic", badMagic, kLjudraFormatViolation},
        {"text of 255", StoredForm({u"k", text255, u"d", u"v", u"m"}, {1, 1, 0, 0, 0}), kLjudraSuccess},
        {"text of 256", StoredForm({u"k", u"f", text256, u"v", u"m"}, {1, 1, 0, 0, 0}), kLjudraFormatViolation},
        {"reserved 1", StoredForm({u"k", u"f", u"d", u"v", u"m"}, {1, 1, 1, 0, 0}), kLjudraSuccess},
        {"reserved 2", StoredForm({u"k", u"f", u"d", u"v", u"m"}, {1, 1, 2, 0, 0}), kLjudraFormatViolation},
        {"flag 2", StoredForm({u"k", u"f", u"d", u"v", u"m"}, {2, 1, 0, 0, 0}), kLjudraFormatViolation},
        {"huge key count", hugeKey, kLjudraFormatViolation},
        {"odd count", oddCount, kLjudraFormatViolation},
        {"no NUL", noNul, kLjudraFormatViolation},
        {"truncated", truncated, kLjudraReadFailure},
    };
    for (const Case& c : cases) {
        CMemoryStream stream;
        stream.fBytes = c.fBytes;
        uint64_t position = 0;
        uint32_t code = kLjudraSuccess;
        try {
            // The reader returns an object that the caller owns. When it throws there is nothing
            // to delete, and the code is taken in the handler.
            delete ReadStoredDriverSpec(stream, position);
        } catch (...) {
            code = LjudraResultFromException();
        }
        EXPECT_EQ(code, c.fCode) << c.fName;
        // Bounds the largest single request, refused ones included. The huge key count would break
        // it if the reader passed that count on to the stream.
        EXPECT_LE(stream.fLargestRead, 65536u) << c.fName;
    }
}

TEST_F(StoredSpec, HostStreamCodesComeBackUnchanged)
{
    const CDriverSpecImpl spec = NullSpec();
    CMemoryStream stream;
    // The stream returns 100042 from its first write. The writer has to carry that number through
    // an exception, and the translation in the handler must give back the same number, not a
    // general write failure.
    stream.fFailWrites = true;
    uint64_t position = 0;
    uint32_t code = kLjudraSuccess;
    try {
        WriteStoredDriverSpec(spec, stream, position);
    } catch (...) {
        code = LjudraResultFromException();
    }
    EXPECT_EQ(code, 100042u);
}

TEST_F(StoredSpec, SecondPassFindsADriverWhoseKeyChanged)
{
    // These pointers are used for identity: each case compares the driver found with one of them.
    CTestRegisteredDriver* a = nullptr;
    CTestRegisteredDriver* b = nullptr;
    CTestRegisteredDriver* c = nullptr;
    auto first = AddTestDriver(a, u"Test 0: Speakers", u"Speakers");
    auto second = AddTestDriver(b, u"Test 1: Speakers", u"Speakers");
    auto third = AddTestDriver(c, u"Test 2: Headphones", u"Headphones");

    // The key is given to the spec separately, so a case can pair a key that matches nothing with
    // a record that does, or the reverse.
    auto recordOf = [](const std::u16string& family, const std::u16string& device, const std::u16string& version,
                       uint32_t plays) {
        NSTrasko::CRegisteredSoundDriverInfo info{u"",        family, device, version, u"Maker",
                                                  plays != 0, false,  false,  false};
        return MakeDriverSpecRecord(info);
    };
    struct Case
    {
        const char* fName;
        std::u16string fKey;
        CDriverSpecRecord fRecord;
        CTestRegisteredDriver* fExpected;
    };
    // An equal key wins even when the other texts differ. Without one, family, device and
    // direction must agree while the version is ignored, and the driver registered first wins a
    // tie. The full-width H (U+FF28) matches a plain H, but upper and lower case stay distinct, so
    // "test" does not find "Test".
    const Case cases[] = {
        {"same key", u"Test 2: Headphones", recordOf(u"Other", u"Other", u"9", 0), c},
        {"moved, version differs: the earlier of two", u"Test 7: Speakers", recordOf(u"Test", u"Speakers", u"5.0", 1),
         a},
        {"full-width device text", u"gone", recordOf(u"Test", u"\uFF28eadphones", u"1.0", 1), c},
        {"case differs", u"gone", recordOf(u"test", u"Speakers", u"1.0", 1), nullptr},
        {"direction differs", u"gone", recordOf(u"Test", u"Speakers", u"1.0", 0), nullptr},
    };
    for (const Case& k : cases) {
        CDriverSpecImpl spec(k.fKey, k.fRecord);
        uint32_t code = 0;
        auto found = FindRegisteredDriver(&spec, &code);
        if (k.fExpected == nullptr) {
            // Finding nothing is an ordinary answer: a null result with kLjudraNotFound, not an
            // exception. The caller tells it from a null spec, tried after the loop, by the code.
            EXPECT_EQ(code, kLjudraNotFound) << k.fName;
            EXPECT_EQ(found, nullptr) << k.fName;
        } else {
            EXPECT_EQ(code, kLjudraSuccess) << k.fName;
            EXPECT_EQ(found.get(), k.fExpected) << k.fName;
        }
    }
    uint32_t code = 0;
    EXPECT_EQ(FindRegisteredDriver(nullptr, &code), nullptr);
    EXPECT_EQ(code, kLjudraInvalidArgument);
}

TEST_F(StoredSpec, EmptyStringVectorHasNoData)
{
    CStringVector empty({});
    EXPECT_EQ(empty.GetCount(), 0u);
    // With a count of 0 the data pointer is null, so a caller must go by the count before it reads
    // an element.
    EXPECT_EQ(empty.GetData(), nullptr);
    CStringVector two({u"Left", u"Right"});
    ASSERT_EQ(two.GetCount(), 2u);
    EXPECT_EQ(std::u16string(two.GetData()[1]), u"Right");
}
