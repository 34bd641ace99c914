// The base of the image codecs: decoding into a scan-line writer, and the common ways of
// decoding built on it (to an 8-bit bitmap, and for the screen).
#pragma once

#include "gui/graphics/CVRAMBitmap.h"

#include "framework/CMedia.h"
#include "framework/TResourceID.h"

#include <memory>

namespace NSTrasko {

class CABCScanLineWriter;
class CScreenDescription;

class CImageLib
{
public:
    virtual ~CImageLib() = default;

    // Reads a picture at the medium's position into the writer.
    virtual void Decode(CMedia& media, CABCScanLineWriter& writer) const = 0;
    // An 8-bit bitmap with the screen's palette.
    virtual std::unique_ptr<CVRAMBitmap> DecodeToBitmap(const CScreenDescription& screen, CMedia& media) const;
    virtual void Encode(const CVRAMBitmap& bitmap, CMedia& media) const;

    // A picture with any transparency comes back 32-bit with alpha; an opaque one at the
    // screen's depth (null at depths other than 8, 16, 24 and 32).
    std::unique_ptr<CVRAMBitmap> DecodeForScreen(const CScreenDescription& screen, CMedia& media) const;

    // The same from a picture resource of the program (numbered or named alike); a missing one
    // fails with std::runtime_error.
    void DecodeResource(CABCScanLineWriter& writer, const TResourceID& resource) const;
    std::unique_ptr<CVRAMBitmap> DecodeResourceToBitmap(const CScreenDescription& screen,
                                                        const TResourceID& resource) const;
    std::unique_ptr<CVRAMBitmap> DecodeResourceForScreen(const CScreenDescription& screen,
                                                         const TResourceID& resource) const;
};

} // namespace NSTrasko
