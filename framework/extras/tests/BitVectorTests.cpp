/*
 * Checks the stored form of bit vectors byte for byte, and with it the sequence numbers and the
 * trace indentation scope. Written and ReadBack wrap the writer and the reader around memory
 * media, so the tests compare plain byte arrays. Record builds records by hand, which lets the
 * tests feed the reader versions, counts and flags that the writer does not produce.
 */
#include "framework/extras/BitVector.h"

#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include "base/CallScopes.h"
#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace NSTrasko;

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Written(const std::vector<bool>& bits)
{
    COwnedMemoryMedia media(16);
    WriteBitVector(media, bits);
    // The writer has to leave the position just behind its last byte.
    EXPECT_EQ(media.GetPosition(), media.GetSize());
    return TBytes(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

std::vector<bool> ReadBack(const TBytes& bytes, int64_t* endPosition = nullptr)
{
    // The media is given the vector's own bytes, so the vector has to outlive it; endPosition
    // tells the caller how far the reader went.
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    std::vector<bool> bits = ReadBitVector(media);
    if (endPosition != nullptr)
        *endPosition = media.GetPosition();
    return bits;
}

const TBytes kHeader = {'S', 'B', 'O', 'y', 188, 1, 0, 0, 0};

TBytes Record(TBytes version, uint32_t count, TBytes flags)
{
    TBytes bytes = {'S', 'B', 'O', 'y'};
    for (uint8_t byte : version)
        bytes.push_back(byte);
    // The count is stored high byte first: 3 becomes 0, 0, 0, 3.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(count >> shift));
    for (uint8_t byte : flags)
        bytes.push_back(byte);
    return bytes;
}

TEST(BitVector, StoredFormByteForByte)
{
    TBytes empty = kHeader;
    empty.insert(empty.end(), {0, 0, 0, 0});
    EXPECT_EQ(Written({}), empty);

    TBytes three = kHeader;
    three.insert(three.end(), {0, 0, 0, 3, 1, 0, 1});
    EXPECT_EQ(Written({true, false, true}), three);
    int64_t end = 0;
    const TBytes followed = [&] {
        TBytes b = three;
        b.push_back(0x7F);
        return b;
    }();
    EXPECT_EQ(ReadBack(followed, &end), (std::vector<bool>{true, false, true}));
    // 4 tag bytes, 5 version bytes, 4 count bytes and 3 flags make 16, so the reader stops before
    // the extra 0x7F.
    EXPECT_EQ(end, 16);
    EXPECT_EQ(CountSetBits({true, false, true}), 2u);

    std::vector<bool> many(1000);
    for (size_t i = 0; i < many.size(); i += 3)
        many[i] = true;
    EXPECT_EQ(ReadBack(Written(many)), many);
}

TEST(BitVector, AcceptsOnlyTheSameMajorVersion)
{
    EXPECT_EQ(ReadBack(Record({188, 1, 5, 0, 0}, 1, {1})), std::vector<bool>{true});
    EXPECT_THROW(ReadBack(Record({188, 2, 0, 0, 0}, 1, {1})), NSCorvel::XFormatViolation);
}

TEST(BitVector, RefusesMalformedRecords)
{
    struct Case
    {
        const char* fLabel;
        TBytes fBytes;
    };
    TBytes wrongTag = Record({188, 1, 0, 0, 0}, 0, {});
    wrongTag[3] = 'Y';
    const Case cases[] = {
        {"wrong tag", wrongTag},
        {"flag byte 2", Record({188, 1, 0, 0, 0}, 2, {1, 2})},
        {"count beyond the bytes", Record({188, 1, 0, 0, 0}, 4, {1, 0, 1})},
        {"huge count", Record({188, 1, 0, 0, 0}, 0xFFFFFFFF, {1})},
        {"no version marker", Record({0, 1, 0, 0, 0}, 0, {})},
        {"cut in the version", TBytes{'S', 'B', 'O', 'y', 188, 1}},
    };
    for (const Case& c : cases)
        EXPECT_THROW(ReadBack(c.fBytes), NSCorvel::XFormatViolation) << c.fLabel;
    // Input that ends inside the tag, or right after the version where the count should begin, is
    // expected as XRead; the cut inside the version in the table above is an XFormatViolation.
    EXPECT_THROW(ReadBack(TBytes{'S', 'B'}), NSCorvel::XRead);
    EXPECT_THROW(ReadBack(TBytes(kHeader.begin(), kHeader.end())), NSCorvel::XRead);
}

TEST(SequenceNumber, ConsecutiveFromOne)
{
    // The first number of a process is 1: asked in a fresh process, as earlier tests (or an
    // earlier repetition of this one) have drawn numbers in this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process can hand back only its exit code, so the comparison is made there and 0
    // stands for success.
    EXPECT_EXIT(std::exit(CSequenceNumber().GetValue() == 1 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    const CSequenceNumber first;
    const CSequenceNumber second;
    // In this process only the difference can be checked, since the counter may already have
    // advanced.
    EXPECT_EQ(second.GetValue(), first.GetValue() + 1);
}

class CIndentCounter : public NSCorvel::IDebugger
{
public:
    void Trace(const NSCorvel::CSourceLocation&, const char*) override {}
    void OnExceptionThrown(const NSCorvel::CSourceLocation&) override {}
    void OnAssertionFailed(const NSCorvel::CSourceLocation&, const char*) override {}
    void Indent() override { ++fLevel; }
    void Outdent() override { --fLevel; }
    int fLevel{0};
};

TEST(TraceIndent, IndentsTheInstalledDebuggerForItsScope)
{
    {
        const CTraceIndent nothing_installed;
    }
    CIndentCounter debugger;
    // The counter lives on the stack, so the previous debugger has to be put back before the test
    // ends, or the global pointer would dangle.
    NSCorvel::IDebugger* previous = NSCorvel::GetDebugger();
    NSCorvel::SetDebugger(&debugger);
    {
        const CTraceIndent outer;
        const CTraceIndent inner;
        EXPECT_EQ(debugger.fLevel, 2);
    }
    EXPECT_EQ(debugger.fLevel, 0);
    NSCorvel::SetDebugger(previous);
}

} // namespace
