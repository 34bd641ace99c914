#pragma once

// Icons: pictures the library makes or is given, 0xAARRGGBB.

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

    uint32_t fWidth{0};
    uint32_t fHeight{0};
    std::vector<uint32_t> fPixels;
    std::string fSource;
};

} // namespace NSSkarvImpl
