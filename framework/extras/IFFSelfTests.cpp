/*
 * Runs a round trip over nested IFF chunks: Test1 has WriteIFFSelfTestTree write a form with three
 * lists into a memory media, rewinds it, and looks up and reads the chunks through nested readers.
 * A static object registers the suite at start-up, through GetIFFSelfTestSuite. The identifiers
 * below are shared by the writing and the reading half, so a change to the tree has to be made in
 * both.
 */
#include "framework/FourCharCode.h"
#include "framework/extras/IFFSelfTest.h"

#include "framework/CIFFReader2.h"
#include "framework/CIFFWriter2.h"
#include "framework/COwnedMemoryMedia.h"

#include <cstdint>
#include <vector>

namespace NSTrasko {

namespace {

constexpr uint32_t kTuta = MakeFourCharCode("Tuta");
constexpr uint32_t kLst1 = MakeFourCharCode("Lst1");
constexpr uint32_t kLst2 = MakeFourCharCode("Lst2");
constexpr uint32_t kLst3 = MakeFourCharCode("Lst3");
constexpr uint32_t kCnk1 = MakeFourCharCode("Cnk1");
constexpr uint32_t kCnk2 = MakeFourCharCode("Cnk2");
constexpr uint32_t kCnk3 = MakeFourCharCode("Cnk3");
constexpr uint32_t kCnk4 = MakeFourCharCode("Cnk4");

// Passes when nothing throws; what the finds answer and the bytes read are not compared.
void Test1(CIFFTests*)
{
    COwnedMemoryMedia media(10);
    WriteIFFSelfTestTree(media);
    // The reader has to start at the tree's first byte, not where the writer left the media.
    media.SetPosition(0);

    CIFFReader2 reader(media, kIFFByteOrder_BigEndian);
    CIFFChunkInfo form;
    reader.FindForm(kTuta, form);
    CIFFReader2 formReader(reader, form);

    CIFFChunkInfo list;
    formReader.FindList(kLst1, list);
    {
        CIFFReader2 listReader(formReader, list);
        std::vector<uint8_t> buffer;
        for (uint32_t id : {kCnk1, kCnk2, kCnk3}) {
            CIFFChunkInfo chunk;
            listReader.FindChunk(id, chunk);
            buffer.resize(size_t(chunk.GetContentSize()));
            listReader.ReadChunkContent(chunk, buffer.data());
        }
    }

    formReader.FindList(kLst2, list);

    formReader.FindList(kLst3, list);
    CIFFReader2 listReader(formReader, list);
    CIFFChunkInfo chunk;
    listReader.FindChunk(kCnk4, chunk);
    std::vector<uint8_t> buffer(size_t(chunk.GetContentSize()));
    listReader.ReadChunkContent(chunk, buffer.data());
}

class CIFFSelfTestSuite : public NSTestPackage::CTestSuite
{
public:
    CIFFSelfTestSuite() : CTestSuite("Trasko IFF Code") { AddTest<CIFFTests>("Test 1", &Test1, false); }
};

struct CIFFSelfTestRegistration
{
    CIFFSelfTestRegistration() { NSTestPackage::RegisterTestSuite(&GetIFFSelfTestSuite()); }
};

const CIFFSelfTestRegistration gRegistration;

} // namespace

NSTestPackage::CTestSuite& GetIFFSelfTestSuite()
{
    // Made on the first call, so the registration above gets a finished suite whatever the order
    // of static initialisation.
    static CIFFSelfTestSuite suite;
    return suite;
}

void WriteIFFSelfTestTree(CMedia& media)
{
    CIFFWriter2 writer(media, kIFFByteOrder_BigEndian);
    const CIFFChunkInfo form = writer.BeginForm(kTuta);
    {
        CIFFWriter2 formWriter(writer, form);

        const CIFFChunkInfo list1 = formWriter.BeginList(kLst1);
        // EndChunk needs the content length, which here is the sum of what the WriteChunk calls
        // return.
        int64_t length = 0;
        {
            CIFFWriter2 listWriter(formWriter, list1);
            const uint8_t bytes1[] = {1, 2};
            const uint8_t bytes2[] = {3, 4, 5};
            const uint8_t bytes3[] = {6, 7, 8, 9};
            length += listWriter.WriteChunk(kCnk1, sizeof bytes1, bytes1);
            length += listWriter.WriteChunk(kCnk2, sizeof bytes2, bytes2);
            length += listWriter.WriteChunk(kCnk3, sizeof bytes3, bytes3);
        }
        formWriter.EndChunk(list1, length);

        const CIFFChunkInfo list2 = formWriter.BeginList(kLst2);
        formWriter.EndChunk(list2, 0);

        const CIFFChunkInfo list3 = formWriter.BeginList(kLst3);
        const uint8_t bytes4[] = {10, 11, 12, 13, 14};
        formWriter.EndChunk(list3, formWriter.WriteChunk(kCnk4, sizeof bytes4, bytes4));

        // Counts everything behind the form's header up to the media's end, so nothing may follow
        // the tree in the media. With a start of 0 and 96 bytes in all, that is 96 less the header
        // size.
        writer.EndChunk(form, media.GetSize() - form.GetStart() - form.GetHeaderSize());
    }
}

} // namespace NSTrasko
