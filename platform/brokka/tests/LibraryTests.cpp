// Through the shared library's one export.
#include "platform/brokka/Brokka.h"

#include <gtest/gtest.h>

#include <memory>

using namespace NSBrokka;

TEST(BrokkaLibrary, CreateDrawAndRead)
{
    uint32_t code = 0;
    // unique_ptr takes ownership of the object that the export returns as a bare pointer.
    std::unique_ptr<IBrokka> brokka(Brokka_Create("IBrokka", &code));
    ASSERT_EQ(code, kBrokkaOK);
    ASSERT_TRUE(brokka);
    EXPECT_EQ(Brokka_Create("IBrokka2", &code), nullptr);
    EXPECT_EQ(code, kBrokkaInvalidArgument);

    TSize size{4, 4};
    std::unique_ptr<IBitmap> bitmap(brokka->CreateRGBABitmap(&size, &code));
    TPoint origin{};
    std::unique_ptr<ICanvas> canvas(brokka->CreateCanvasOnBitmap(bitmap.get(), &origin, nullptr, &code));
    TRect r{1, 1, 3, 3};
    TColor c{1, 2, 3, 255};
    EXPECT_EQ(canvas->FillRects(&r, 1, &c), kBrokkaOK);
    // Locals are destroyed in reverse order, so the lock goes before the canvas, the bitmap and
    // brokka.
    std::unique_ptr<IPixelLock> lock(bitmap->LockForReading(&code));
    const uint32_t* p = nullptr;
    ASSERT_EQ(lock->GetConstPixels32(&p), kBrokkaOK);
    EXPECT_EQ(p[0], 0u);
    // Index 5 is row 1, column 1 of the 4-wide bitmap (1 * 4 + 1), the rectangle's first pixel;
    // index 0 lies outside it.
    EXPECT_EQ(p[5], 0xFF010203u);
}
