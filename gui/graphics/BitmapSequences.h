// Frames of an animation laid out in one strip picture, named by a bitmap ID or held by the
// sequence; a frame is drawn at a point, faded when asked.
#pragma once

#include "gui/graphics/BitmapCache.h"

#include "framework/CIntSize.h"
#include "framework/CRect.h"

#include <cstdint>
#include <memory>

namespace NSTrasko {

class CDrawContext;

class CABCBitmapSequence
{
public:
    CABCBitmapSequence(const CBitmapID& id, uint32_t frameCount);
    CABCBitmapSequence(std::shared_ptr<CABCImage> image, uint32_t frameCount);
    virtual ~CABCBitmapSequence() = default;

    // Width and height of one frame.
    virtual CPoint GetFrameSize() const = 0;
    // Frame i's place in a strip of this size.
    virtual CRect GetFrameRect(float stripWidth, float stripHeight, uint32_t i) const = 0;

    uint32_t GetFrameCount() const { return fFrameCount; }
    CIntSize GetStripSize() const;
    // Alpha 0 draws nothing; below 255 a faded copy of the strip is drawn.
    void DrawFrame(CDrawContext& context, float x, float y, uint32_t i, uint8_t alpha) const;

    bool operator==(const CABCBitmapSequence& other) const;

private:
    uint32_t fFrameCount;
    CBitmapID fBitmapID;
    std::shared_ptr<CABCImage> fImage;
};

// Frames side by side, each but the last followed by a one-pixel separator.
class CBitmapSequence final : public CABCBitmapSequence
{
public:
    using CABCBitmapSequence::CABCBitmapSequence;
    CPoint GetFrameSize() const override;
    CRect GetFrameRect(float stripWidth, float stripHeight, uint32_t i) const override;
};

// Frames of a known size below each other from (x, y), 16 pixels apart.
class CFilmStrip final : public CABCBitmapSequence
{
public:
    CFilmStrip(const CBitmapID& id, uint32_t frameCount, float x, float y, float frameWidth, float frameHeight);
    CPoint GetFrameSize() const override { return CPoint(fFrameWidth, fFrameHeight); }
    CRect GetFrameRect(float stripWidth, float stripHeight, uint32_t i) const override;

private:
    CPoint fOrigin;
    float fFrameWidth;
    float fFrameHeight;
};

// Frames of a known height spread over the whole strip, with gaps only between frames.
class CVerticalFilmStrip : public CABCBitmapSequence
{
public:
    CVerticalFilmStrip(const CBitmapID& id, uint32_t frameCount, float frameHeight);
    CPoint GetFrameSize() const override;
    CRect GetFrameRect(float stripWidth, float stripHeight, uint32_t i) const override;

protected:
    virtual uint32_t GetGapCount() const { return GetFrameCount() - 1; }

private:
    float fFrameHeight;
};

// As a vertical film strip, with a gap after every frame.
class CWorkingVerticalFilmStrip final : public CVerticalFilmStrip
{
public:
    using CVerticalFilmStrip::CVerticalFilmStrip;

protected:
    uint32_t GetGapCount() const override { return GetFrameCount(); }
};

// Frames below each other with a known gap; the frame height follows from the strip's.
class CVerticalBitmapSequence final : public CABCBitmapSequence
{
public:
    CVerticalBitmapSequence(const CBitmapID& id, uint32_t frameCount, uint32_t gap, bool gapAfterLast);
    CPoint GetFrameSize() const override;
    CRect GetFrameRect(float stripWidth, float stripHeight, uint32_t i) const override;

private:
    float FrameHeight(float stripHeight) const;

    uint32_t fGap;
    bool fGapAfterLast;
};

} // namespace NSTrasko
