#pragma once

// Draw tools as a window's redraw hands them out: a device context and its clip, either over a
// context made elsewhere or over pixels of their own.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/skarv/Skarv.h"
#include "platform/surface/PixelSurface.h"

namespace NSSkarvTest {

class CContextDrawTools : public NSSkarv::IDrawTools
{
public:
    CContextDrawTools(gdi::HDC dc, std::vector<gdi::TRect> clip) : fDC(dc) { fClip.rects = std::move(clip); }
    CContextDrawTools(const CContextDrawTools&) = delete;
    CContextDrawTools& operator=(const CContextDrawTools&) = delete;
    uint32_t GetClipRegion(gdi::HRGN* region) override
    {
        *region = &fClip;
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t BeginDeviceContext(gdi::HDC* context) override
    {
        *context = fDC;
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t EndDeviceContext() override { return NSSkarv::kSkarvSuccess; }
    uint32_t BeginPixelAccess(NSSkarv::TPixelAccess*) override { return NSSkarv::kSkarvUnsupportedApi; }
    uint32_t EndPixelAccess() override { return NSSkarv::kSkarvSuccess; }

protected:
    gdi::HDC fDC;
    gdi::TRegion fClip;
};

// Pixels of their own (width x height, 32 bits, rows packed) with a context over them.
class CSurfaceDrawTools final : public CContextDrawTools
{
public:
    CSurfaceDrawTools(int32_t width, int32_t height, std::vector<uint32_t> pixels, std::vector<gdi::TRect> clip)
        : CContextDrawTools(nullptr, std::move(clip)), fPixels(std::move(pixels))
    {
        fSurface.pixels = fPixels.data();
        fSurface.width = width;
        fSurface.height = height;
        fSurface.stride = width * 4;
        fDC = gdi::CreateDCOnSurface(fSurface);
    }
    ~CSurfaceDrawTools() { gdi::DeleteDC(fDC); }
    const std::vector<uint32_t>& Pixels() const { return fPixels; }

private:
    std::vector<uint32_t> fPixels;
    PixelSurface fSurface{};
};

} // namespace NSSkarvTest
