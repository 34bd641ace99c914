// Bitmap IDs name the program's pictures; the bitmap cache keeps each decoded picture for the
// rest of the run, and the cache fetcher is the application's way of answering the drawing
// environment's requests from it.
#pragma once

#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/DrawingEnvironment.h"

#include "framework/TResourceID.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace NSTrasko {

// Equal IDs share a serial number for the whole run: resources count up from 0, numbers have the
// top bit set, and every no-bitmap ID is 0xFFFFFFFF.
class CBitmapID
{
public:
    enum EKind : uint32_t { kNone = 79, kResource = 80, kNumeric = 81 };
    static constexpr uint32_t kNoBitmapSerial = 0xFFFFFFFF;

    CBitmapID();
    // A picture resource ("PNGF", "BMPF"), numbered or named.
    explicit CBitmapID(const TResourceID& resource);
    // The second value takes no part in interning or equality.
    CBitmapID(uint32_t number, uint64_t value);

    void Swap(CBitmapID& other);

    bool IsNone() const { return fKind == kNone; }
    bool IsResource() const { return fKind == kResource; }
    bool IsNumeric() const { return fKind == kNumeric; }
    uint32_t GetKind() const { return fKind; }
    uint32_t GetSerial() const { return fSerial; }
    const TResourceID& GetResourceID() const { return fResourceID; }
    uint32_t GetNumber() const { return fNumber; }
    uint64_t GetValue() const { return fValue; }

    bool operator==(const CBitmapID& other) const { return fSerial == other.fSerial; }

private:
    void AssignSerial();

    uint32_t fKind{kNone};
    uint32_t fSerial{kNoBitmapSerial};
    TResourceID fResourceID;
    uint32_t fNumber{666};
    uint64_t fValue{666};
};

// Images by serial in 1009 buckets, never evicted.
class CBitmapCache
{
public:
    static constexpr size_t kBucketCount = 1009;

    CBitmapCache();
    CBitmapCache(const CBitmapCache&) = delete;
    CBitmapCache& operator=(const CBitmapCache&) = delete;
    ~CBitmapCache();

    // Null when there is no entry, or a null one.
    CABCImage* Find(const CBitmapID& id) const;
    // Replaces the ID's image (which may be null); the cache owns it from now on.
    void Put(std::unique_ptr<CABCImage> image, const CBitmapID& id);
    // How many entries went.
    uint32_t Forget(const CBitmapID& id);
    uint64_t GetCount() const { return fCount; }

private:
    struct TEntry
    {
        uint32_t serial;
        std::shared_ptr<CABCImage> image;
    };
    std::vector<std::unique_ptr<std::list<TEntry>>> fBuckets;
    uint64_t fCount{0};
};

// The application's fetcher: a cached image at once; a PNG resource decoded for the screen on
// the first request; null for other picture types (a null result is decoded again next time).
// An ID that names no resource fails with XNotFound "Unknown bitmap ID type".
class CBitmapCacheFetcher final : public IBitmapFetcher
{
public:
    void ForgetBitmap(const CBitmapID& id) override { fCache.Forget(id); }
    CABCImage* FetchBitmap(const CScreenDescription& screen, const CBitmapID& id) override;

    CBitmapCache& GetCache() { return fCache; }

private:
    CBitmapCache fCache;
};

} // namespace NSTrasko
