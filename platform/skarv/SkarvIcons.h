#pragma once

// Icons: pictures the library makes or is given, 0xAARRGGBB. An icon made from an icon sheet
// (181 x 130, the four standard sizes side by side) keeps one square picture for each size the
// sheet draws anything in; a standard icon one for each standard size.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/skarv/Skarv.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

class CIconImpl final : public IIcon
{
public:
    CIconImpl();
    CIconImpl(const CIconImpl& other);
    CIconImpl& operator=(const CIconImpl&) = default;
    ~CIconImpl() override;
    // The icon behind a native handle, or null when the handle is no living icon of the library.
    static CIconImpl* FromNativeHandle(uint64_t handle);

    IIcon* Clone(uint32_t* result) override;
    uint32_t IsEqual(IIcon* other, uint32_t* equal) override;
    uint32_t GetIconSizes(uint32_t* sizes, uint32_t capacity, uint32_t* count) override;

    struct TSizedPicture
    {
        uint32_t fSize{0};
        std::vector<uint32_t> fPixels;
        bool operator==(const TSizedPicture&) const = default;
    };

    // True for an icon made from a sheet or a standard one; it has only the sizes of fSizes.
    bool HasSizes() const { return fSizedOnly; }
    bool HasSize(uint32_t size) const;

    uint32_t fWidth{0};
    uint32_t fHeight{0};
    std::vector<uint32_t> fPixels;
    std::string fSource;
    bool fSizedOnly{false};
    std::vector<TSizedPicture> fSizes; // smallest first
};

} // namespace NSSkarvImpl
