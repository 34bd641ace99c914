// Random drawing calls with any coordinates on surfaces sized exactly to their
// pixels: the address sanitizer catches any write outside.
#include "platform/brokka/BrokkaImpl.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace NSBrokka;

namespace {

// Hands out the input front to back. Once the bytes run out, Byte() gives 0 without moving on, so
// no caller has to check the length before it reads, and a drawing call begun on the last byte
// still gets all its arguments.
class CInput
{
public:
    CInput(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    bool Empty() const { return fPos >= fSize; }
    uint8_t Byte() { return fPos < fSize ? fData[fPos++] : 0; }
    float Float()
    {
        // Mostly small coordinates, sometimes any bit pattern (huge, NaN, infinite).
        const uint8_t kind = Byte();
        // The short form uses two bytes and gives -96 to 95.25 in steps of 0.75: a second byte of
        // 0xFF is -1, so -0.75. Kinds 200 to 255 take four more bytes as raw bits, first byte
        // highest. After the end of the input the kind is 0 and the result 0.0.
        if (kind < 200)
            return float(int8_t(Byte())) * 0.75f;
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | Byte();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos{0};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made on the first run and shared by all later ones; everything else here is built afresh
    // each run.
    static std::unique_ptr<IBrokka> brokka(NewBrokka("IBrokka", nullptr));
    CInput in(data, size);
    // Each side is 1 to 40, so the surface is never empty.
    const int w = 1 + in.Byte() % 40, h = 1 + in.Byte() % 40;
    std::vector<uint32_t> pixels(size_t(w) * h);
    PixelSurface surface{pixels.data(), w, h, w * 4};
    gdi::HDC dc = gdi::CreateDCOnSurface(surface);
    // The origin moves by -128 to 127 each way, which can put it well outside a surface of at most
    // 40 by 40.
    gdi::SetDCOrigin(dc, int8_t(in.Byte()), int8_t(in.Byte()));
    std::unique_ptr<ICanvas> canvas(brokka->CreateCanvasOnDeviceContext(&dc, nullptr));
    uint8_t palette[1024] = {};
    TSize sourceSize{float(1 + in.Byte() % 9), float(1 + in.Byte() % 9)};
    std::unique_ptr<IBitmap> sources[4] = {
        std::unique_ptr<IBitmap>(brokka->CreateIndexedBitmap(&sourceSize, palette, nullptr)),
        std::unique_ptr<IBitmap>(brokka->Create16BitBitmap(&sourceSize, nullptr)),
        std::unique_ptr<IBitmap>(brokka->Create32BitBitmap(&sourceSize, nullptr)),
        std::unique_ptr<IBitmap>(brokka->CreateRGBABitmap(&sourceSize, nullptr)),
    };
    TPoint origin{in.Float(), in.Float()};
    // This canvas draws into one of the four sources, which cases 2 and 3 can also pick, so a
    // bitmap may be drawn onto itself.
    std::unique_ptr<ICanvas> bitmapCanvas(
        brokka->CreateCanvasOnBitmap(sources[in.Byte() % 4].get(), &origin, nullptr, nullptr));
    TFontRecord font{};
    font.face[0] = u'A';
    font.size = float(in.Byte() % 40);
    int steps = 0;
    // At most 63 steps run, since the count is raised before the test.
    while (!in.Empty() && ++steps < 64) {
        ICanvas* target = (in.Byte() & 1) ? canvas.get() : bitmapCanvas.get();
        const TColor colour{in.Byte(), in.Byte(), in.Byte(), in.Byte()};
        switch (in.Byte() % 9) {
        case 0: {
            TRect r{in.Float(), in.Float(), in.Float(), in.Float()};
            target->FillRects(&r, 1, &colour);
            break;
        }
        case 1: {
            // One line takes two points, hence the count of 1 below.
            TPoint p[2] = {{in.Float(), in.Float()}, {in.Float(), in.Float()}};
            target->DrawLines(p, 1, &colour, in.Float());
            break;
        }
        case 2: {
            TPoint at{in.Float(), in.Float()}, src{in.Float(), in.Float()};
            TSize s{in.Float(), in.Float()};
            brokka->DrawBitmapPart(target, sources[in.Byte() % 4].get(), &at, &src, &s);
            break;
        }
        case 3: {
            TRect r{in.Float(), in.Float(), in.Float(), in.Float()};
            brokka->DrawBitmapInRect(target, sources[in.Byte() % 4].get(), &r);
            break;
        }
        case 4: {
            TRect r{in.Float(), in.Float(), in.Float(), in.Float()};
            target->ClipToRect(&r);
            break;
        }
        case 5:
            // Saves and restores need not pair up: a restore may come first, and saved states may
            // remain at the end.
            if (in.Byte() & 1)
                target->SaveState();
            else
                target->RestoreState();
            break;
        case 6: {
            TTextItem item{in.Float(), in.Float(), u"Wg\u2026"};
            target->DrawTextItems(&item, 1, &font, &colour);
            TRect r{in.Float(), in.Float(), in.Float(), in.Float()};
            target->DrawTextInRect(&r, u"ab cd ef", &font, 224 + in.Byte() % 3, &colour);
            TPoint p{in.Float(), in.Float()};
            target->DrawTextTruncated(&p, u"truncate me", in.Float(), in.Byte() & 1, &font, &colour);
            break;
        }
        case 7: {
            // The sides are independent, so left may exceed right. These calls go to the device
            // context itself, whichever canvas was picked as target.
            gdi::TRect r{int8_t(in.Byte()), int8_t(in.Byte()), int8_t(in.Byte()), int8_t(in.Byte())};
            gdi::DrawEdge(dc, &r, in.Byte() & 0xF, (uint32_t(in.Byte()) << 8) | in.Byte());
            gdi::AlphaFillRect(dc, r, 0x123456, in.Byte());
            break;
        }
        case 8: {
            gdi::HRGN clip =
                gdi::CreateRectRgn(int8_t(in.Byte()), int8_t(in.Byte()), int8_t(in.Byte()), int8_t(in.Byte()));
            // An even byte passes null instead of the region, which is created and deleted either
            // way.
            gdi::SelectClipRgn(dc, (in.Byte() & 1) ? clip : nullptr);
            gdi::DeleteRgn(clip);
            break;
        }
        }
    }
    // Canvases go before what they draw on: this one before the sources, the other before its
    // device context, which is a plain handle and needs the explicit delete.
    bitmapCanvas.reset();
    canvas.reset();
    gdi::DeleteDC(dc);
    return 0;
}
