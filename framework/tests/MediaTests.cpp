/*
 * Exercises the media classes that read and write bytes at 64-bit positions: a borrowed or growing
 * memory buffer, an owned buffer, and windows onto part of another media. Sequential calls such as
 * Read and Write move a position kept in the media, while ReadAt and WriteAt take an explicit
 * offset and leave it alone. The tests pin sizes, positions and exception types, because a failed
 * read must not move the position. Windows translate their offsets to the parent, and CopyMedia
 * runs over two media in chunks, which a counting subclass makes visible.
 */
#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/CPartialMedia.h"

#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <cstring>
#include <vector>

using namespace NSTrasko;

namespace {

// Goes through ReadAt, so a test can compare the whole content and still check the position
// afterwards.
std::vector<uint8_t> Bytes(const CMedia& media)
{
    std::vector<uint8_t> bytes(size_t(media.GetSize()));
    media.ReadAt(0, media.GetSize(), bytes.data());
    return bytes;
}

// Counts the implementation calls a copy makes.
class CCountingMedia : public COwnedMemoryMedia
{
public:
    using COwnedMemoryMedia::COwnedMemoryMedia;
    void ReadAt(int64_t position, int64_t count, void* destination) const override
    {
        // Logged before the base call, so a read that throws is recorded as well.
        reads.push_back(count);
        COwnedMemoryMedia::ReadAt(position, count, destination);
    }
    void WriteAt(int64_t position, int64_t count, const void* source) override
    {
        writes.push_back(count);
        COwnedMemoryMedia::WriteAt(position, count, source);
    }
    // Mutable because ReadAt is const and still has to log its count.
    mutable std::vector<int64_t> reads;
    std::vector<int64_t> writes;
};

} // namespace

TEST(Media, BigEndianHelpersAndPeek)
{
    uint8_t data[] = {0x12, 0x34, 0x00, 0x01, 0x02, 0x03};
    CMemoryMedia media(sizeof data, data);
    EXPECT_EQ(media.PeekUInt8(), 0x12);
    EXPECT_EQ(media.PeekUInt8(), 0x12);
    EXPECT_EQ(media.GetPosition(), 0);
    EXPECT_EQ(media.ReadUInt16BE(), 0x1234);
    EXPECT_EQ(media.GetPosition(), 2);
    // The bytes 00 01 02 03 give 0x00010203, which is 65536 + 515 = 66051.
    EXPECT_EQ(media.ReadUInt32BE(), 66051u);
    EXPECT_EQ(media.GetPosition(), 6);
}

TEST(Media, WritesBigEndianAndExtended)
{
    COwnedMemoryMedia media;
    media.WriteUInt8(0xAB);
    media.WriteUInt16BE(0x1234);
    media.WriteUInt32BE(0x01020304);
    media.WriteExtended80(44100.0);
    // The last ten bytes are the 80-bit float: 0x400E is the exponent 15 plus the bias 16383, and
    // the mantissa starts with 0xAC44, which is 44100 with its top bit set.
    const std::vector<uint8_t> expected = {0xAB, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0x40, 0x0E,
                                           0xAC, 0x44, 0,    0,    0,    0,    0,    0};
    EXPECT_EQ(Bytes(media), expected);
    // The extended value starts after 1 + 2 + 4 bytes.
    media.SetPosition(7);
    EXPECT_DOUBLE_EQ(media.ReadExtended80(), 44100.0);
}

TEST(Media, ReadPastEndThrowsAndKeepsPosition)
{
    uint8_t data[4] = {1, 2, 3, 4};
    CMemoryMedia borrowed(4, data);
    COwnedMemoryMedia owned(4, data);
    CPartialMedia writableWindow(owned, 1);
    // The window starts at byte 1 of a four-byte parent, so its size is 3 where the other two have
    // 4. The limits below are therefore computed from GetSize().
    for (CMedia* media : std::vector<CMedia*>{&borrowed, &owned, &writableWindow}) {
        media->SetPosition(2);
        uint8_t buffer[8];
        // From position 2 this asks for one byte too many: 2 + 3 = 5 against a size of 4, or 2 + 2
        // = 4 against 3.
        EXPECT_THROW(media->Read(media->GetSize() - 1, buffer), NSCorvel::XRead);
        EXPECT_EQ(media->GetPosition(), 2);
        media->SetPosition(-1);
        EXPECT_THROW(media->ReadUInt8(), NSCorvel::XRead);
        EXPECT_EQ(media->GetPosition(), -1);
        // The sum of position and count does not fit in int64_t here, so a range check that simply
        // adds them would overflow.
        EXPECT_THROW(media->ReadAt(INT64_MAX, 2, buffer), NSCorvel::XRead);
        EXPECT_THROW(media->ReadAt(0, -1, buffer), NSCorvel::XRead);
        // The big-endian helpers over a cut value: no bytes taken, the position stays.
        const std::pair<int, std::function<void()>> helpers[] = {
            {2, [&] { media->ReadUInt16BE(); }},
            {4, [&] { media->ReadUInt32BE(); }},
            {10, [&] { media->ReadExtended80(); }},
            {3, [&] { media->SeekAndRead(media->GetSize() - 2, 3, buffer); }},
        };
        for (const auto& [width, read] : helpers) {
            // Leaves one byte less than the helper needs: width 2 in a media of 4 starts at 3.
            // Width 10 would start at -5, so the start is held at 0. For SeekAndRead the start
            // equals its own seek target, size - 2.
            const int64_t start = std::max<int64_t>(0, media->GetSize() - width + 1);
            media->SetPosition(start);
            EXPECT_THROW(read(), NSCorvel::XRead) << width;
            EXPECT_EQ(media->GetPosition(), start) << width;
        }
    }
}

// Writes one byte at end - 1 so that exactly end bytes are needed, then checks the new capacity.
// Going from 100 to 1000 yields 1450, which leaves spare room, while an end equal to the capacity
// leaves it unchanged. The size follows the data and not the capacity.
TEST(Media, MemoryMediaGrowthRule)
{
    struct Case
    {
        int64_t capacity;
        int64_t end;
        int64_t grown;
    };
    const Case cases[] = {{0, 1, 100}, {100, 1000, 1450}, {1000, 1001, 1250}, {100, 100, 100}};
    for (const Case& c : cases) {
        CMemoryMedia media(c.capacity);
        const uint8_t byte = 7;
        media.SeekAndWrite(c.end - 1, 1, &byte);
        EXPECT_EQ(media.GetCapacity(), c.grown) << c.capacity << " -> " << c.end;
        EXPECT_EQ(media.GetSize(), c.end);
    }
}

TEST(Media, GapsReadAsZero)
{
    const uint8_t three[] = {1, 2, 3};
    COwnedMemoryMedia owned;
    // Bytes 0 to 9 were never written, so they must read as zero, and the size is 10 + 3 = 13.
    owned.SeekAndWrite(10, 3, three);
    CMemoryMedia memory(0);
    memory.SeekAndWrite(10, 3, three);
    for (CMedia* media : std::vector<CMedia*>{&owned, &memory}) {
        EXPECT_EQ(media->GetSize(), 13);
        EXPECT_EQ(Bytes(*media), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}));
    }
}

// The two classes differ here: a write of zero bytes at 50 extends CMemoryMedia to 50, but
// COwnedMemoryMedia stays at 10. The null source is acceptable because no byte is taken from it.
TEST(Media, EmptyWriteBeyondSize)
{
    std::vector<uint8_t> ten(10, 1);
    CMemoryMedia memory(0);
    memory.Write(10, ten.data());
    memory.SeekAndWrite(50, 0, nullptr);
    EXPECT_EQ(memory.GetSize(), 50);
    COwnedMemoryMedia owned(10, ten.data());
    owned.SeekAndWrite(50, 0, nullptr);
    EXPECT_EQ(owned.GetSize(), 10);
}

TEST(Media, BorrowedBufferNeverGrows)
{
    uint8_t data[4] = {1, 2, 3, 4};
    CMemoryMedia media(4, data);
    const uint8_t nine = 9;
    // The last byte is still inside the caller's array, so the write lands in data itself. One
    // position further would need a larger buffer, which a borrowed one cannot provide.
    media.SeekAndWrite(3, 1, &nine);
    EXPECT_EQ(data[3], 9);
    EXPECT_THROW(media.SeekAndWrite(4, 1, &nine), NSCorvel::XIllegalCallSequence);
    EXPECT_EQ(media.GetBuffer(), data);
    EXPECT_EQ(media.GetSize(), 4);

    const uint8_t constant[2] = {5, 6};
    // A pointer to const makes the media read-only, so even a write within its range is refused.
    CMemoryMedia readOnly(2, constant);
    EXPECT_EQ(readOnly.ReadUInt8(), 5);
    EXPECT_THROW(readOnly.SeekAndWrite(0, 1, &nine), NSCorvel::XIllegalCallSequence);
    EXPECT_EQ(constant[0], 5);
}

TEST(Media, ReadOnlyWindowBounds)
{
    std::vector<uint8_t> data(30);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    COwnedMemoryMedia parent(int64_t(data.size()), data.data());
    // The cast to const selects the read-only window with a fixed length. It covers parent bytes
    // 10 to 19, so offset 8 reads the value 18, and four bytes from there fail although the parent
    // has more data.
    CPartialMedia window(static_cast<const CMedia&>(parent), 10, 10);
    uint8_t buffer[4] = {};
    window.ReadAt(8, 2, buffer);
    EXPECT_EQ(buffer[0], 18);
    EXPECT_THROW(window.ReadAt(8, 4, buffer), NSCorvel::XRead);
    EXPECT_THROW(window.WriteAt(0, 1, buffer), NSCorvel::XIllegalCallSequence);
    EXPECT_EQ(parent.GetPosition(), 0);

    // A window inside a window never reads past the outer one.
    CPartialMedia inner(static_cast<const CMedia&>(window), 5, 10);
    EXPECT_THROW(inner.ReadAt(5, 1, buffer), NSCorvel::XRead);
    inner.ReadAt(4, 1, buffer);
    EXPECT_EQ(buffer[0], 19);
}

TEST(Media, WritableWindowSizeFollowsParent)
{
    COwnedMemoryMedia parent;
    std::vector<uint8_t> bytes(70, 5);
    parent.Write(50, bytes.data());
    // Without a length the window runs to the end of the parent, whatever its size is at the time:
    // 50 - 20 = 30 now, and 70 - 20 = 50 after the parent has grown.
    CPartialMedia window(parent, 20);
    EXPECT_EQ(window.GetSize(), 30);
    parent.Write(20, bytes.data());
    EXPECT_EQ(parent.GetSize(), 70);
    EXPECT_EQ(window.GetSize(), 50);
}

TEST(Media, WindowPositionAndSync)
{
    COwnedMemoryMedia root;
    std::vector<uint8_t> bytes(100, 0);
    root.Write(100, bytes.data());
    root.SetPosition(5);
    // A new window takes over the parent's position relative to its own start, 5 - 20 = -15, so a
    // negative position is legal until something is read.
    CPartialMedia early(static_cast<const CMedia&>(root), 20, 10);
    EXPECT_EQ(early.GetPosition(), -15);

    root.SetPosition(0);
    CPartialMedia outer(root, 10);
    CPartialMedia inner(outer, 12);
    inner.SetPosition(30);
    // With false only the direct parent moves, to 12 + 30 = 42. With true the change goes on up to
    // the root, 10 + 42 = 52.
    inner.SyncParentPosition(false);
    EXPECT_EQ(outer.GetPosition(), 42);
    EXPECT_EQ(root.GetPosition(), 0);
    inner.SyncParentPosition(true);
    EXPECT_EQ(root.GetPosition(), 52);
}

TEST(Media, CopyMediaInChunks)
{
    std::vector<uint8_t> bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    CCountingMedia source(int64_t(bytes.size()), bytes.data());
    CCountingMedia destination;
    // The last argument is the chunk size: 20000 splits into 8192 + 8192 + 3616.
    CopyMedia(destination, 20000, source, 8192);
    EXPECT_EQ(source.reads, (std::vector<int64_t>{8192, 8192, 3616}));
    EXPECT_EQ(destination.writes, (std::vector<int64_t>{8192, 8192, 3616}));
    EXPECT_EQ(source.GetPosition(), 20000);
    EXPECT_EQ(destination.GetPosition(), 20000);
    EXPECT_EQ(Bytes(destination), bytes);

    source.SetPosition(3);
    source.reads.clear();
    CopyMedia(destination, 0, source, 8192);
    EXPECT_TRUE(source.reads.empty());
    EXPECT_EQ(source.GetPosition(), 3);
    EXPECT_EQ(destination.GetPosition(), 20000);

    // A failing read leaves both positions where they were.
    source.SetPosition(19990);
    // Ten bytes are left, so a first chunk of 8 fits and the second does not. The positions must
    // hold even though the failure comes in the middle of the copy.
    EXPECT_THROW(CopyMedia(destination, 20, source, 8), NSCorvel::XRead);
    EXPECT_EQ(source.GetPosition(), 19990);
    EXPECT_EQ(destination.GetPosition(), 20000);
}

TEST(Media, CopyConstructionKeepsPositions)
{
    std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9};
    COwnedMemoryMedia source(int64_t(bytes.size()), bytes.data());
    source.SetPosition(7);
    COwnedMemoryMedia copy(source);
    EXPECT_EQ(copy.GetPosition(), 7);
    EXPECT_EQ(source.GetPosition(), 7);
    EXPECT_EQ(Bytes(copy), bytes);
    // The cast presents the source as a plain CMedia. The result owns its buffer and still takes
    // over the position.
    CMemoryMedia memoryCopy(static_cast<const CMedia&>(source));
    EXPECT_EQ(memoryCopy.GetPosition(), 7);
    EXPECT_EQ(memoryCopy.GetOwnership(), uint32_t(CMemoryMedia::kOwnership_Owned));
    EXPECT_EQ(Bytes(memoryCopy), bytes);
}
