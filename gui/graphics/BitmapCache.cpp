/*
 * Interns bitmap IDs as 32-bit serials and keeps images in hash buckets keyed by those serials. An
 * ID gets its serial while it is constructed, from one of two tables shared by the whole program,
 * so later comparisons and lookups need only one integer. The fetcher asks the cache first,
 * decodes on a miss and gives the image to the cache, returning a plain pointer that lasts until
 * the entry is replaced or forgotten.
 */
#include "gui/graphics/BitmapCache.h"

#include "gui/graphics/CLumso.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <stdexcept>
#include <utility>

namespace NSTrasko {

namespace {

// Main thread only; never shrunk.
std::vector<TResourceID>& ResourceTable()
{
    static std::vector<TResourceID> table;
    return table;
}

std::vector<uint32_t>& NumberTable()
{
    static std::vector<uint32_t> table;
    return table;
}

// The index in the table is the serial, so entries must never be removed or reordered. The search
// is linear and runs each time an ID is built from a resource or number.
template <typename T>
uint32_t Intern(std::vector<T>& table, const T& value)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == value)
            return uint32_t(i);
    table.push_back(value);
    return uint32_t(table.size() - 1);
}

} // namespace

// ---- Bitmap IDs ----

CBitmapID::CBitmapID() { AssignSerial(); }

CBitmapID::CBitmapID(const TResourceID& resource) : fKind(kResource), fResourceID(resource) { AssignSerial(); }

CBitmapID::CBitmapID(uint32_t number, uint64_t value) : fKind(kNumeric), fNumber(number), fValue(value)
{
    AssignSerial();
}

void CBitmapID::Swap(CBitmapID& other)
{
    // The serial moves along with the key it was made from, so neither side has to be interned
    // again.
    std::swap(fKind, other.fKind);
    std::swap(fSerial, other.fSerial);
    fResourceID.Swap(other.fResourceID);
    std::swap(fNumber, other.fNumber);
    std::swap(fValue, other.fValue);
}

// Needs the kind and key already set. The top bit keeps the two tables apart: index 2 gives 2 for
// a resource and 0x80000002 for a number.
void CBitmapID::AssignSerial()
{
    if (fKind == kResource)
        fSerial = Intern(ResourceTable(), fResourceID);
    else if (fKind == kNumeric)
        fSerial = Intern(NumberTable(), fNumber) | 0x80000000u;
    else
        fSerial = kNoBitmapSerial;
}

// ---- The cache ----

CBitmapCache::CBitmapCache() : fBuckets(kBucketCount) {}

CBitmapCache::~CBitmapCache() = default;

CABCImage* CBitmapCache::Find(const CBitmapID& id) const
{
    // Serials 0, 1009 and 2018 all share bucket 0, so the serial itself is compared as well.
    const auto& bucket = fBuckets[id.GetSerial() % kBucketCount];
    if (bucket)
        for (const TEntry& entry : *bucket)
            if (entry.serial == id.GetSerial())
                return entry.image.get();
    return nullptr;
}

void CBitmapCache::Put(std::unique_ptr<CABCImage> image, const CBitmapID& id)
{
    auto& bucket = fBuckets[id.GetSerial() % kBucketCount];
    if (!bucket)
        bucket = std::make_unique<std::list<TEntry>>();
    for (TEntry& entry : *bucket)
        if (entry.serial == id.GetSerial()) {
            // Pointers handed out for the old image end here; the count stays, as the entry is
            // reused.
            entry.image.reset();
            entry.image = std::move(image);
            return;
        }
    bucket->push_front(TEntry{id.GetSerial(), std::move(image)});
    ++fCount;
}

uint32_t CBitmapCache::Forget(const CBitmapID& id)
{
    auto& bucket = fBuckets[id.GetSerial() % kBucketCount];
    if (!bucket)
        return 0;
    const uint32_t gone = uint32_t(bucket->remove_if([&](const TEntry& e) { return e.serial == id.GetSerial(); }));
    fCount -= gone;
    // An emptied bucket goes back to null, which the other methods treat as empty.
    if (bucket->empty())
        bucket.reset();
    return gone;
}

// ---- The application's fetcher ----

CABCImage* CBitmapCacheFetcher::FetchBitmap(const CScreenDescription& screen, const CBitmapID& id)
{
    if (CABCImage* cached = fCache.Find(id))
        return cached;
    if (!id.IsResource())
        NSCorvel::ThrowWithObjectType(NSCorvel::XNotFound("Unknown bitmap ID type"));
    std::unique_ptr<CABCImage> image;
    if (id.GetResourceID().GetType() == GetPNGResourceType())
        image = GetPNGLib().DecodeResourceForScreen(screen, id.GetResourceID());
    // Taken before the move, which leaves the unique pointer empty.
    CABCImage* result = image.get();
    fCache.Put(std::move(image), id);
    return result;
}

} // namespace NSTrasko
