// The BMP codec: pictures of 1, 4, 8, 16, 24 and 32 bits (4 and 8 also run-length packed, 16 and
// 32 also with bit-field masks), bottom-up or top-down, with the info header of any version;
// encoding writes 24 bits, bottom-up.
#pragma once

#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CImageLib.h"

#include <cstdint>
#include <string>

namespace NSTrasko {

class CBMPLib : public CImageLib
{
public:
    // A damaged or oversized picture fails with XFormatViolation, a JPEG or PNG one with
    // XUnsupportedFormat, pixel data cut short with XRead (before any bitmap is made, except
    // for packed data).
    void Decode(CMedia& media, CABCScanLineWriter& writer) const override;
    // A 24-bit picture at the medium's position; an 8-bit bitmap fails after the header.
    void Encode(const CVRAMBitmap& bitmap, CMedia& media) const override;
};

// The process-wide codec.
const CBMPLib& GetBMPLib();

// The type of BMP pictures, "BMPF" (built on first use), and the IDs of BMP resources.
TResourceType GetBMPResourceType();
CBitmapID MakeBMPBitmapID(int16_t id);
CBitmapID MakeBMPBitmapID(const std::u16string& name, const std::u16string& extraText);

// Bounds of a picture the codec decodes.
inline constexpr uint32_t kMaxBMPSide = 32767;
inline constexpr uint64_t kMaxBMPPixels = uint64_t(1) << 26;
inline constexpr uint32_t kBMPHeaderBytes = 54;

} // namespace NSTrasko
