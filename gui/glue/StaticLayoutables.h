#pragma once
// Fixed gaps in widget rows: a layoutable whose layout information is fixed when it is made, and
// a padding item of a given size that shows nothing.
#include "libs/tindra/Tindra.h"

#include <cstdint>

namespace NSTindraUtils {

class CStaticLayoutable : public NSTindra::ILayoutable
{
public:
    explicit CStaticLayoutable(const NSTindra::SLayoutInfo& info) : fInfo(info) {}
    virtual ~CStaticLayoutable() = default;

    uint32_t GetLayoutInfo(NSTindra::SLayoutInfo* info) override
    {
        if (info)
            *info = fInfo;
        return NSTindra::kTindraSuccess;
    }

private:
    NSTindra::SLayoutInfo fInfo;
};

// Width, height, no spacing, the reference line at half the height, flag 1.
constexpr NSTindra::SLayoutInfo MakePadLayoutInfo(int32_t width, int32_t height)
{
    return {uint32_t(width), uint32_t(height), 0, 0, 0, 0, uint32_t(height / 2), 1};
}

class CPadLayoutable final : public CStaticLayoutable
{
public:
    CPadLayoutable(int32_t width, int32_t height) : CStaticLayoutable(MakePadLayoutInfo(width, height)) {}

    // Placing a pad changes nothing.
    uint32_t SetFrame(int32_t, int32_t, int32_t, int32_t) override { return NSTindra::kTindraSuccess; }
};

} // namespace NSTindraUtils
