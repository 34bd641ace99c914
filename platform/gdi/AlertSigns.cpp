#include "platform/gdi/AlertSigns.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/Gdi.h"

namespace gdi {

namespace {

// Each pixel is sampled 4 x 4 times: its colour is blended in by the share of samples inside.
constexpr int32_t kSamples = 4;

// The program's flat palette: a darker line of the same hue edges each sign against the face.
constexpr uint32_t kStopRed = 0xE5483B;
constexpr uint32_t kStopEdge = 0xA8281F;
constexpr uint32_t kNoteBlue = 0x3B7AFF;
constexpr uint32_t kNoteEdge = 0x2452C4;
constexpr uint32_t kWarnAmber = 0xF2B233;
constexpr uint32_t kWarnEdge = 0xB57D0E;
constexpr uint32_t kSymbolWhite = 0xFFFFFF;
constexpr uint32_t kSymbolInk = 0x2B3440;

struct TPoint
{
    double x, y;
};

double DistanceToSegment(TPoint p, TPoint a, TPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Even-odd rule over the polygon's edges.
bool InsidePolygon(TPoint p, const TPoint* points, size_t count)
{
    bool inside = false;
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const TPoint a = points[i], b = points[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

// The polygon grown by radius: its corners come out round.
bool InsideRoundedPolygon(TPoint p, const TPoint* points, size_t count, double radius)
{
    if (InsidePolygon(p, points, count))
        return true;
    for (size_t i = 0, j = count - 1; i < count; j = i++)
        if (DistanceToSegment(p, points[i], points[j]) <= radius)
            return true;
    return false;
}

// Paints layers into a picture of side x side pixels whose shapes are given in the 32 x 32 square
// of kAlertSignSize units.
class CIconPainter
{
public:
    CIconPainter(std::vector<uint32_t>& pixels, int32_t side)
        : fTarget{reinterpret_cast<uint8_t*>(pixels.data()), side, side, int64_t(side) * 4, 32, true}, fSide(side)
    {}

    // Blends colour (0xRRGGBB) over every pixel of the picture by the share of its samples for
    // which inside(x, y) holds.
    template <class TInside>
    void Fill(uint32_t colour, TInside inside) const
    {
        const double unit = double(kAlertSignSize) / fSide;
        const TRGBA rgba{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 255};
        for (int32_t y = 0; y < fSide; ++y)
            for (int32_t x = 0; x < fSide; ++x) {
                int32_t hits = 0;
                for (int32_t sy = 0; sy < kSamples; ++sy)
                    for (int32_t sx = 0; sx < kSamples; ++sx)
                        hits += inside(TPoint{(x + (sx + 0.5) / kSamples) * unit, (y + (sy + 0.5) / kSamples) * unit})
                                    ? 1
                                    : 0;
                if (hits)
                    BlendPixel(fTarget, x, y, rgba,
                               uint32_t(hits * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
            }
    }

private:
    TPixelTarget fTarget;
    int32_t fSide;
};

constexpr TPoint kCentre{16, 16};

// A regular octagon with flat sides facing up, down, left and right, apothem from the centre.
bool InsideOctagon(TPoint p, double apothem)
{
    constexpr double kDiagonal = 0.70710678118654752;
    const double dx = std::abs(p.x - kCentre.x), dy = std::abs(p.y - kCentre.y);
    return dx <= apothem && dy <= apothem && (dx + dy) * kDiagonal <= apothem;
}

bool InsideCircle(TPoint p, TPoint centre, double radius)
{
    return std::hypot(p.x - centre.x, p.y - centre.y) <= radius;
}

bool OnStroke(TPoint p, TPoint a, TPoint b, double width) { return DistanceToSegment(p, a, b) <= width / 2; }

void DrawStop(const CIconPainter& painter)
{
    painter.Fill(kStopEdge, [](TPoint p) { return InsideOctagon(p, 15.5); });
    painter.Fill(kStopRed, [](TPoint p) { return InsideOctagon(p, 14.5); });
    painter.Fill(kSymbolWhite, [](TPoint p) {
        return OnStroke(p, {10.5, 10.5}, {21.5, 21.5}, 3.6) || OnStroke(p, {21.5, 10.5}, {10.5, 21.5}, 3.6);
    });
}

void DrawNote(const CIconPainter& painter)
{
    painter.Fill(kNoteEdge, [](TPoint p) { return InsideCircle(p, kCentre, 15.5); });
    painter.Fill(kNoteBlue, [](TPoint p) { return InsideCircle(p, kCentre, 14.5); });
    painter.Fill(kSymbolWhite, [](TPoint p) {
        return InsideCircle(p, {16, 9.5}, 2.3) || OnStroke(p, {16, 15}, {16, 23.5}, 4.0);
    });
}

void DrawWarn(const CIconPainter& painter)
{
    // The triangle's corners before they are rounded.
    static const TPoint kTriangle[] = {{16, 3.5}, {29.5, 27.5}, {2.5, 27.5}};
    painter.Fill(kWarnEdge, [](TPoint p) { return InsideRoundedPolygon(p, kTriangle, 3, 2.5); });
    painter.Fill(kWarnAmber, [](TPoint p) { return InsideRoundedPolygon(p, kTriangle, 3, 1.5); });
    painter.Fill(kSymbolInk, [](TPoint p) {
        return OnStroke(p, {16, 10.5}, {16, 18}, 3.4) || InsideCircle(p, {16, 23.5}, 1.9);
    });
}

} // namespace

std::vector<uint32_t> AlertSignPicture(EAlertSign sign, int32_t side)
{
    side = std::clamp(side, 1, 1024);
    std::vector<uint32_t> pixels(size_t(side) * size_t(side), 0);
    const CIconPainter painter(pixels, side);
    switch (sign) {
    case EAlertSign::kStop:
        DrawStop(painter);
        break;
    case EAlertSign::kNote:
        DrawNote(painter);
        break;
    case EAlertSign::kWarn:
        DrawWarn(painter);
        break;
    }
    return pixels;
}

void DrawAlertSign(const PixelSurface& surface, int32_t left, int32_t top, EAlertSign sign)
{
    if (!surface.pixels)
        return;
    const std::vector<uint32_t> picture = AlertSignPicture(sign, kAlertSignSize);
    const TPixelTarget target = TargetFromSurface(surface);
    for (int32_t py = 0; py < kAlertSignSize; ++py)
        for (int32_t px = 0; px < kAlertSignSize; ++px) {
            const int32_t x = left + px, y = top + py;
            const uint32_t p = picture[size_t(py) * kAlertSignSize + size_t(px)];
            if (x >= 0 && y >= 0 && x < surface.width && y < surface.height && p >> 24)
                BlendPixel(target, x, y, {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255}, p >> 24);
        }
}

} // namespace gdi
