/*
 * Checks picture resources on their way from a bitmap ID to the screen. An ID is interned to a
 * serial, the cache files images under that ID, and the fetcher joins the two, decoding a PNG in
 * the form that suits the screen and keeping the result. Film strips then work out frame
 * rectangles and draw parts of such a picture, held directly or named by ID. A strip named by ID
 * needs a drawing environment with a fetcher while it is used. The fetcher tests share one set of
 * test pictures, so a test that changes it has to put it back.
 */
#include "gui/tests/GraphicsTestSupport.h"
#include "gui/tests/TestPictures.h"

#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/BitmapSequences.h"
#include "gui/graphics/CBMPLib.h"
#include "gui/graphics/CLumso.h"
#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/ScanLineWriters.h"

#include "platform/resources/Resources.h"

#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace NSTrasko;
using namespace NSGraphicsTests;

namespace {

uint32_t Pixel32(const CVRAMBitmap& bitmap, uint32_t x, uint32_t y)
{
    // The lock lasts until the function returns, so the pixel is copied out before the row address
    // goes stale and no lock is left over for later drawing.
    CConstLockedVRAMPixels pixels(bitmap);
    return pixels.GetRow32(y)[x];
}

// A writer that records which row operation each row came through.
class CRowRecorder final : public C32ScanLineWriter
{
public:
    void WriteRGBRow(uint32_t y, uint32_t count, const uint8_t* pixels) override
    {
        // Notes the call first and then hands the row to the base writer, so the decoded bitmap
        // can still be checked afterwards.
        fCalls.push_back("rgb " + std::to_string(y) + " " + std::to_string(count));
        C32ScanLineWriter::WriteRGBRow(y, count, pixels);
    }
    void WriteRGBARow(uint32_t y, uint32_t count, const uint8_t* pixels) override
    {
        fCalls.push_back("rgba " + std::to_string(y) + " " + std::to_string(count));
        C32ScanLineWriter::WriteRGBARow(y, count, pixels);
    }
    std::vector<std::string> fCalls;
};

} // namespace

// ---- Bitmap IDs and the cache ----

TEST(BitmapID, SerialsAreInternedForTheRun)
{
    // The check for a serial one higher needs 17 and 18 to be interned one right after the other.
    // Naming another new resource between them, here or earlier in the run, would break it.
    const CBitmapID a = MakePNGBitmapID(17), b = MakePNGBitmapID(17), c = MakePNGBitmapID(18);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.GetSerial(), b.GetSerial());
    EXPECT_NE(a, c);
    EXPECT_EQ(c.GetSerial(), a.GetSerial() + 1); // resources count up
    EXPECT_LT(a.GetSerial(), 0x80000000u);
    // Type, number and name all take part.
    EXPECT_NE(MakeBMPBitmapID(17), a);
    // A name made of digits stays a name and does not match the number 17.
    EXPECT_NE(MakeNamedPNGBitmapID(u"17", u""), a);
    EXPECT_EQ(MakeNamedPNGBitmapID(u"Knob", u"x"), MakeNamedPNGBitmapID(u"Knob", u"x"));
    EXPECT_NE(MakeNamedPNGBitmapID(u"Knob", u"x"), MakeNamedPNGBitmapID(u"Knob", u"y"));
    // An ID carries the resource identifier it names; the picture types are types of their texts,
    // so an identifier built apart from the same text and number is the same picture.
    const TResourceType png(u"PNGF", 0, u""), bmp(u"BMPF", 0, u"");
    EXPECT_EQ(GetPNGResourceType(), png);
    EXPECT_EQ(GetBMPResourceType(), bmp);
    EXPECT_EQ(CBitmapID(TResourceID(png, 17)), a);
    EXPECT_EQ(MakeBMPBitmapID(17).GetResourceID(), TResourceID(bmp, 17));
    EXPECT_EQ(MakeNamedPNGBitmapID(u"Knob", u"x").GetResourceID(), TResourceID(png, u"Knob", u"x"));

    const CBitmapID none, other;
    EXPECT_TRUE(none.IsNone());
    EXPECT_EQ(none, other);
    EXPECT_EQ(none.GetSerial(), 0xFFFFFFFFu);
    EXPECT_EQ(none.GetNumber(), 666u);
    EXPECT_EQ(none.GetValue(), 666u);

    // Numbers have the top bit set; the second value takes no part.
    const CBitmapID n1(5, 1), n2(5, 2);
    EXPECT_TRUE(n1.IsNumeric());
    EXPECT_EQ(n1, n2);
    EXPECT_NE(n1.GetSerial() & 0x80000000u, 0u);
    EXPECT_EQ(n2.GetValue(), 2u);

    // Copies are swapped so that a and n2 stay as references. GetValue is checked as well because
    // equality ignores the second value and would not show it being left behind.
    CBitmapID swapped = a, numeric = n2;
    swapped.Swap(numeric);
    EXPECT_TRUE(swapped.IsNumeric());
    EXPECT_EQ(swapped.GetValue(), 2u);
    EXPECT_EQ(numeric, a);
}

TEST(BitmapCache, PutFindAndForget)
{
    CBitmapCache cache;
    const CBitmapID id = MakePNGBitmapID(40);
    // A serial 1009 further on shares the bucket.
    CBitmapID neighbour = MakePNGBitmapID(41);
    // Each new number takes the next serial, so if none was named before, 41 lies 1 past 40 and
    // the loop ends at 1049, which lies 1009 past. The test for an exact match works because
    // serials rise in steps of one.
    for (int16_t n = 42; neighbour.GetSerial() != id.GetSerial() + CBitmapCache::kBucketCount; ++n)
        neighbour = MakePNGBitmapID(n);

    EXPECT_EQ(cache.Find(id), nullptr);
    EXPECT_EQ(cache.Forget(id), 0u); // never fetched
    auto first = CVRAMBitmap::Create32(1, 1);
    // The address is noted before the move, since first is empty once the cache has taken the
    // image.
    CABCImage* firstImage = first.get();
    cache.Put(std::move(first), id);
    cache.Put(CVRAMBitmap::Create32(2, 2), neighbour);
    EXPECT_EQ(cache.Find(id), firstImage);
    EXPECT_EQ(cache.Find(neighbour)->GetSize(), CIntSize(2, 2));
    EXPECT_EQ(cache.GetCount(), 2u);

    // Putting again replaces the image; a null one answers null.
    cache.Put(nullptr, id);
    // A null image still occupies its entry: the count stays at 2 and Forget answers 1. A null
    // from Find therefore does not prove that the ID is absent.
    EXPECT_EQ(cache.Find(id), nullptr);
    EXPECT_EQ(cache.GetCount(), 2u);
    EXPECT_EQ(cache.Forget(id), 1u);
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(cache.Find(neighbour)->GetSize(), CIntSize(2, 2));
    EXPECT_EQ(cache.Forget(neighbour), 1u);
    EXPECT_EQ(cache.Forget(neighbour), 0u);
}

// ---- The PNG codec and the application's fetcher ----

TEST(PNGCodec, RowsGoThroughTheOperationOfTheirFormat)
{
    struct Case
    {
        const char* what;
        Bytes png;
        const char* firstCall;
        uint32_t lastPixel;
    };
    const Case cases[] = {
        {"rgb", WritePNG(3, 2, false, kRGB), "rgb 0 3", 0xFF808080u},
        {"rgba", WritePNG(3, 2, true, WithAlpha(7)), "rgba 0 3", 0x07808080u},
    };
    for (const Case& c : cases) {
        // From the middle of a medium: the library's position 0 is the medium's position.
        Bytes bytes(13, 0xEE);
        bytes.insert(bytes.end(), c.png.begin(), c.png.end());
        CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        // The 13 filler bytes are no PNG signature, so a decoder that went back to the start of
        // the medium would fail here.
        media.SetPosition(13);
        CRowRecorder writer;
        GetPNGLib().Decode(media, writer);
        ASSERT_EQ(writer.fCalls.size(), 2u) << c.what;
        EXPECT_EQ(writer.fCalls[0], c.firstCall) << c.what;
        const auto bitmap = writer.TakeTarget();
        EXPECT_EQ(Pixel32(*bitmap, 0, 0) & 0xFFFFFF, 0xFF0000u) << c.what;
        EXPECT_EQ(Pixel32(*bitmap, 2, 0) & 0xFFFFFF, 0x0000FFu) << c.what;
        EXPECT_EQ(Pixel32(*bitmap, 2, 1), c.lastPixel) << c.what;
    }

    // A damaged picture throws and hands no bitmap over.
    Bytes damaged = WritePNG(3, 2, false, kRGB);
    // The closing IEND chunk of a PNG takes 12 bytes, so cutting 20 also damages the chunk before
    // it.
    damaged.resize(damaged.size() - 20);
    CMemoryMedia media(int64_t(damaged.size()), damaged.data());
    CRowRecorder writer;
    EXPECT_THROW(GetPNGLib().Decode(media, writer), std::exception);
    EXPECT_TRUE(writer.fCalls.empty());
}

TEST(PNGCodec, PixelWriterRefusesAnUnknownFormat)
{
    C32ScanLineWriter writer;
    CPNGScanLineWriterPixelWriter sink(writer);
    // The unknown format passes BeginImage and is refused when the first row arrives, so a caller
    // has to look at both codes.
    EXPECT_EQ(sink.BeginImage(2, 1, 656), NSLumso::kLumsoOK);
    // Eight bytes cover two pixels of up to four bytes, so the row is long enough for either known
    // layout.
    const uint8_t row[8] = {};
    EXPECT_NE(sink.WriteScanLine(0, row), NSLumso::kLumsoOK);
    // A bitmap beyond the pixel library's means is answered as a code, not thrown.
    C32ScanLineWriter huge;
    CPNGScanLineWriterPixelWriter hugeSink(huge);
    EXPECT_NE(hugeSink.BeginImage(0xFFFFFFFFu, 0xFFFFFFFFu, NSLumso::kPixelFormatRGB), NSLumso::kLumsoOK);
}

TEST(BitmapFetcher, DecodesEachPictureOnceForTheScreen)
{
    CTestPictures& pictures = Pictures();
    struct Case
    {
        const char* what;
        CBitmapID id;
        uint32_t screenDepth;
        uint32_t bitsPerPixel;
        bool alpha;
    };
    // An opaque picture follows the depth of the screen, 32, 16 or 8 bits. A single alpha of 254
    // is enough to keep 32 bits with alpha, even for a 16-bit screen.
    const Case cases[] = {
        {"opaque on 32 bits", MakePNGBitmapID(9101), 32, 32, false},
        {"opaque on 16 bits", MakePNGBitmapID(9101), 16, 16, false},
        {"alpha 255 everywhere", MakeNamedPNGBitmapID(u"Opaque", u""), 16, 16, false},
        {"one alpha 254", MakePNGBitmapID(9102), 16, 32, true},
        {"opaque on 8 bits", MakePNGBitmapID(9101), 8, 8, false},
    };
    for (const Case& c : cases) {
        // The cache looks images up by ID without the screen, so a shared fetcher would answer the
        // 16-bit case for 9101 with the 32-bit image of the case before.
        CBitmapCacheFetcher fetcher;
        const CScreenDescription screen(c.screenDepth);
        CABCImage* image = fetcher.FetchBitmap(screen, c.id);
        ASSERT_NE(image, nullptr) << c.what;
        const CBitmapInfo& info = static_cast<CVRAMBitmap*>(image)->GetInfo();
        EXPECT_EQ(info.fBitsPerPixel, c.bitsPerPixel) << c.what;
        EXPECT_EQ(info.fHasAlpha, c.alpha) << c.what;
        EXPECT_EQ(image->GetSize(), CIntSize(3, 2)) << c.what;
        // Equal IDs share the entry.
        EXPECT_EQ(fetcher.FetchBitmap(screen, CBitmapID(c.id)), image) << c.what;
        EXPECT_EQ(fetcher.GetCache().GetCount(), 1u) << c.what;
    }

    CBitmapCacheFetcher fetcher;
    const CScreenDescription screen(32u);
    // A picture of another type yields null, every time, and is looked up again.
    EXPECT_EQ(fetcher.FetchBitmap(screen, MakeBMPBitmapID(9101)), nullptr);
    EXPECT_EQ(fetcher.FetchBitmap(screen, MakeBMPBitmapID(9101)), nullptr);
    // No bitmap, and numbers, are not resources.
    for (const CBitmapID& id : {CBitmapID(), CBitmapID(3, 0)}) {
        // The exception is caught by hand so that its text can be compared. An exception of
        // another type leaves the test and fails it.
        try {
            fetcher.FetchBitmap(screen, id);
            ADD_FAILURE() << id.GetSerial();
        } catch (const NSCorvel::XNotFound& e) {
            EXPECT_STREQ(e.what(), "Unknown bitmap ID type");
        }
    }
    // A missing resource fails and leaves nothing behind.
    const uint64_t count = fetcher.GetCache().GetCount();
    EXPECT_THROW(fetcher.FetchBitmap(screen, MakePNGBitmapID(9199)), std::runtime_error);
    EXPECT_EQ(fetcher.GetCache().GetCount(), count);

    // Forgetting makes the next fetch decode the resource again, from what it holds now.
    const CBitmapID id = MakePNGBitmapID(9101);
    ASSERT_EQ(fetcher.FetchBitmap(screen, id)->GetSize(), CIntSize(3, 2));
    const Bytes bigger = WritePNG(1, 4, false, Bytes(12, 9));
    // The entry is changed in place and points into bigger, which dies with this test, so the
    // saved entry must go back at the end. An ASSERT between the change and the restore would
    // return early and leave later tests with a dangling address.
    NSResources::TResource saved = pictures.fResources[0];
    pictures.fResources[0].data = bigger.data();
    pictures.fResources[0].size = bigger.size();
    EXPECT_EQ(fetcher.FetchBitmap(screen, id)->GetSize(), CIntSize(3, 2)); // still cached
    fetcher.ForgetBitmap(id);
    EXPECT_EQ(fetcher.FetchBitmap(screen, id)->GetSize(), CIntSize(1, 4));
    pictures.fResources[0] = saved;
}

// ---- Film strips ----

TEST(FilmStrips, FrameGeometry)
{
    const CBitmapID id;
    struct Case
    {
        const char* what;
        std::shared_ptr<CABCBitmapSequence> sequence;
        float stripWidth, stripHeight;
        uint32_t frame;
        CRect expected;
    };
    // Side by side, 10 frames in 99 leave 9 separators, so a frame is (99 - 9) / 10 = 9 wide and
    // frame 9 starts at 90. The plain vertical strip spreads its frames to the very end: (100 -
    // 22) / 3 = 26, so frame 3 starts at 78, and a single frame starts at 0. The working one steps
    // by 100 / 4 = 25. With gaps of 2, three gaps give 94 / 4, cut to 23, and four give 92 / 4 =
    // 23; both step by 25.
    const Case cases[] = {
        {"side by side, first", std::make_shared<CBitmapSequence>(id, 10), 99, 12, 0, CRect(0, 0, 9, 12)},
        {"side by side, last", std::make_shared<CBitmapSequence>(id, 10), 99, 12, 9, CRect(90, 0, 99, 12)},
        {"film strip", std::make_shared<CFilmStrip>(id, 5, 5, 7, 20, 30), 0, 0, 2, CRect(5, 99, 25, 129)},
        {"vertical", std::make_shared<CVerticalFilmStrip>(id, 4, 22), 40, 100, 3, CRect(0, 78, 40, 100)},
        {"working vertical", std::make_shared<CWorkingVerticalFilmStrip>(id, 4, 22), 40, 100, 3, CRect(0, 75, 40, 97)},
        {"vertical with 1 frame", std::make_shared<CVerticalFilmStrip>(id, 1, 22), 40, 100, 0, CRect(0, 0, 40, 22)},
        {"vertical with gaps", std::make_shared<CVerticalBitmapSequence>(id, 4, 2, false), 40, 100, 3,
         CRect(0, 75, 40, 98)},
        {"vertical with a last gap", std::make_shared<CVerticalBitmapSequence>(id, 4, 2, true), 40, 100, 1,
         CRect(0, 25, 40, 48)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sequence->GetFrameRect(c.stripWidth, c.stripHeight, c.frame), c.expected) << c.what;

    auto strip = std::make_shared<CVRAMBitmap>(*CVRAMBitmap::Create32(99, 12));
    EXPECT_EQ(CBitmapSequence(strip, 10).GetFrameSize(), CPoint(9, 12));
    EXPECT_EQ(CFilmStrip(id, 3, 0, 0, 20, 30).GetFrameSize(), CPoint(20, 30));
    EXPECT_TRUE(CBitmapSequence(strip, 10) == CBitmapSequence(strip, 10));
    // Both the strip and the frame count take part in equality, and a strip held as a picture
    // differs from one named by ID.
    EXPECT_FALSE(CBitmapSequence(strip, 10) == CBitmapSequence(strip, 9));
    EXPECT_FALSE(CBitmapSequence(strip, 10) == CBitmapSequence(MakePNGBitmapID(9101), 10));
}

TEST(FilmStrips, DrawFrameDrawsTheFramePart)
{
    // Three 2 x 2 frames side by side with separators: red, green, blue.
    auto strip = std::shared_ptr<CVRAMBitmap>(CVRAMBitmap::CreateRGBA(8, 2));
    {
        CLockedVRAMPixels pixels(*strip);
        const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
        // Three frames of 2 and two separators make 8 columns. Columns 2 and 5 are black, and x /
        // 3 picks the colour of the others.
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                pixels.GetRow32(y)[x] = x % 3 == 2 ? 0xFF000000u : colours[x / 3];
    }
    const CBitmapSequence sequence(strip, 3);
    struct Case
    {
        uint32_t frame;
        uint8_t alpha;
        uint32_t expected; // at (1, 1) and (2, 2) of a white window
    };
    // Alpha 128 over white leaves 127 of 255 in green and blue while red stays full; alpha 0
    // leaves the window as it was.
    const Case cases[] = {
        {1, 255, ARGB(0, 255, 0)},
        {2, 255, ARGB(0, 0, 255)},
        {0, 0, ARGB(255, 255, 255)},
        {0, 128, ARGB(255, 127, 127)},
    };
    for (const Case& c : cases) {
        CTestSurface surface(6, 6);
        CTestDrawTools tools(surface);
        CScreenDrawing drawing(&tools);
        CDrawContext context(&tools);
        sequence.DrawFrame(context, 1, 1, c.frame, c.alpha);
        EXPECT_EQ(surface.At(1, 1), c.expected) << c.frame << " " << int(c.alpha);
        EXPECT_EQ(surface.At(2, 2), c.expected) << c.frame << " " << int(c.alpha);
        EXPECT_EQ(surface.At(3, 1), ARGB(255, 255, 255)) << "only the frame is drawn";
    }
}

TEST(FilmStrips, StripsByIDComeThroughTheEnvironment)
{
    Pictures();
    CBitmapCacheFetcher fetcher;
    // The environment is given the address of the fetcher, so it is destroyed before the fetcher
    // goes out of scope, and after the inner block has ended the drawing objects.
    CreateDrawingEnvironment(&fetcher);
    const CVerticalBitmapSequence sequence(MakePNGBitmapID(9101), 2, 0, true);
    EXPECT_EQ(sequence.GetStripSize(), CIntSize(3, 2));
    EXPECT_EQ(sequence.GetFrameSize(), CPoint(3, 1));
    CTestSurface surface(4, 4);
    CTestDrawTools tools(surface);
    {
        CScreenDrawing drawing(&tools);
        CDrawContext context(&tools);
        sequence.DrawFrame(context, 0, 0, 1, 255);
    }
    DestroyDrawingEnvironment();
    // Two frames without gaps in a picture 2 high are 1 high each, so frame 1 is the lower row of
    // the picture, drawn here at the top of the window.
    EXPECT_EQ(surface.At(0, 0), ARGB(255, 255, 255));
    EXPECT_EQ(surface.At(1, 0), ARGB(0, 0, 0));
    EXPECT_EQ(surface.At(2, 0), ARGB(128, 128, 128));
    EXPECT_EQ(surface.At(0, 1), ARGB(255, 255, 255)); // the window's own white
}
