/*
 * Works out where a frame lies in its strip picture and draws that part through a draw context.
 * The base class obtains the strip, fades it when asked and passes its size to the layout's
 * GetFrameRect, so the derived classes supply geometry only. GetFrameSize and GetFrameRect of one
 * layout must agree on the frame's size. Layouts that divide by the frame count need it to be
 * above zero.
 */
#include "gui/graphics/BitmapSequences.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/PixelOperations.h"

#include <cmath>

namespace NSTrasko {

namespace {

CRect FrameAt(float left, float top, float width, float height) { return CRect(left, top, left + width, top + height); }

} // namespace

CABCBitmapSequence::CABCBitmapSequence(const CBitmapID& id, uint32_t frameCount)
    : fFrameCount(frameCount), fBitmapID(id)
{}

CABCBitmapSequence::CABCBitmapSequence(std::shared_ptr<CABCImage> image, uint32_t frameCount)
    : fFrameCount(frameCount), fImage(std::move(image))
{}

// An image held by the sequence takes precedence over the ID, here and in DrawFrame.
CIntSize CABCBitmapSequence::GetStripSize() const { return fImage ? fImage->GetSize() : GetBitmapSize(fBitmapID); }

void CABCBitmapSequence::DrawFrame(CDrawContext& context, float x, float y, uint32_t i, uint8_t alpha) const
{
    if (alpha == 0)
        return;
    const CABCImage* image = fImage ? fImage.get() : FetchBitmap(fBitmapID);
    if (!image)
        return;
    // Owns the faded copy until the drawing below is done, since image is only a plain pointer.
    std::shared_ptr<CVRAMBitmap> faded;
    if (alpha < 255) {
        // Strips are in-memory bitmaps; another kind of image is drawn unfaded.
        if (const auto* bitmap = dynamic_cast<const CVRAMBitmap*>(image)) {
            faded = CreateFadedBitmap(*bitmap, alpha);
            image = faded.get();
        }
    }
    const CIntSize size = image->GetSize();
    const CRect r = GetFrameRect(float(size.width), float(size.height), i);
    context.DrawImagePart(x, y, *image, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool CABCBitmapSequence::operator==(const CABCBitmapSequence& other) const
{
    // Held images are compared by address, not by pixels; sequences made from IDs both have a null
    // image and differ by serial and count.
    return fBitmapID == other.fBitmapID && fImage == other.fImage && fFrameCount == other.fFrameCount;
}

// ---- Layouts ----

CPoint CBitmapSequence::GetFrameSize() const
{
    const CIntSize strip = GetStripSize();
    // The extra pixel stands in for the separator the last frame lacks: 4 frames in 103 pixels
    // give 104 / 4 = 26, less the separator 25.
    return CPoint(std::floor((float(strip.width) + 1) / float(GetFrameCount())) - 1, float(strip.height));
}

CRect CBitmapSequence::GetFrameRect(float stripWidth, float stripHeight, uint32_t i) const
{
    // The pitch includes the separator; with a pitch of 26, frame 2 starts at 52 and is 25 wide.
    const float pitch = std::floor((stripWidth + 1) / float(GetFrameCount()));
    return FrameAt(pitch * float(i), 0, pitch - 1, stripHeight);
}

CFilmStrip::CFilmStrip(const CBitmapID& id, uint32_t frameCount, float x, float y, float frameWidth, float frameHeight)
    : CABCBitmapSequence(id, frameCount), fOrigin(x, y), fFrameWidth(frameWidth), fFrameHeight(frameHeight)
{}

CRect CFilmStrip::GetFrameRect(float, float, uint32_t i) const
{
    // The strip's size is not used. With frames 48 high and an origin at y = 10, frame 2 starts at
    // 64 * 2 + 10 = 138.
    return FrameAt(fOrigin.x, (fFrameHeight + 16) * float(i) + fOrigin.y, fFrameWidth, fFrameHeight);
}

CVerticalFilmStrip::CVerticalFilmStrip(const CBitmapID& id, uint32_t frameCount, float frameHeight)
    : CABCBitmapSequence(id, frameCount), fFrameHeight(frameHeight)
{}

CPoint CVerticalFilmStrip::GetFrameSize() const { return CPoint(float(GetStripSize().width), fFrameHeight); }

CRect CVerticalFilmStrip::GetFrameRect(float stripWidth, float stripHeight, uint32_t i) const
{
    // One frame has no gap to spread: it starts at the top.
    const uint32_t gaps = GetGapCount();
    // The height left over by the frames is shared among the gaps, then rounded down to whole
    // pixels. Four frames of 20 in a strip of 110 leave 30: three gaps of 10 put frame 2 at 60,
    // while four gaps of 7.5 become 7 and put it at 54.
    const float gap = gaps == 0 ? 0 : (stripHeight - float(GetFrameCount()) * fFrameHeight) / float(gaps);
    return FrameAt(0, (std::floor(gap) + fFrameHeight) * float(i), stripWidth, fFrameHeight);
}

CVerticalBitmapSequence::CVerticalBitmapSequence(const CBitmapID& id, uint32_t frameCount, uint32_t gap,
                                                 bool gapAfterLast)
    : CABCBitmapSequence(id, frameCount), fGap(gap), fGapAfterLast(gapAfterLast)
{}

float CVerticalBitmapSequence::FrameHeight(float stripHeight) const
{
    const float gap = float(fGap);
    // Without a gap after the last frame one is added first, so that each frame owns one gap. Four
    // frames with gaps of 2 in a strip of 86 give 88 / 4 - 2 = 20; a strip of 88 with the last gap
    // gives 20 too.
    return std::floor((fGapAfterLast ? stripHeight : stripHeight + gap) / float(GetFrameCount()) - gap);
}

CPoint CVerticalBitmapSequence::GetFrameSize() const
{
    const CIntSize strip = GetStripSize();
    return CPoint(float(strip.width), FrameHeight(float(strip.height)));
}

CRect CVerticalBitmapSequence::GetFrameRect(float stripWidth, float stripHeight, uint32_t i) const
{
    const float height = FrameHeight(stripHeight);
    // With frames of 20 and gaps of 2, frame 3 starts at 66.
    return FrameAt(0, (float(fGap) + height) * float(i), stripWidth, height);
}

} // namespace NSTrasko
