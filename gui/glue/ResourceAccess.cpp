#include "gui/glue/ResourceAccess.h"

#include "base/FailureCodes.h"
#include "platform/resources/Resources.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace NSTrasko {

namespace {

// A list entry is found as its whole list.
const NSResources::TResource* Find(const TResourceID& id)
{
    if (id.IsEmpty())
        return nullptr;
    return NSResources::FindResource(GetResourceKey(WholeResourceID(id.fKind, id.fList)).substr(0, 4), id.fList);
}

const NSResources::TResource& Require(const TResourceID& id)
{
    const NSResources::TResource* resource = Find(id);
    if (!resource)
        NSCorvel::ThrowWithObjectType(std::runtime_error(""));
    return *resource;
}

} // namespace

bool HasResource(const TResourceID& id) { return Find(id) != nullptr; }

const uint8_t* LoadResourceData(const TResourceID& id, uint64_t& size)
{
    size = 0;
    const NSResources::TResource& resource = Require(id);
    size = resource.size;
    return resource.data;
}

std::unique_ptr<COwnedMemoryMedia> LoadResourceMedia(const TResourceID& id)
{
    const NSResources::TResource& resource = Require(id);
    auto media = std::make_unique<COwnedMemoryMedia>(int64_t(resource.size), resource.data);
    media->SetPosition(0);
    return media;
}

void ReadResource(const TResourceID& id, void* buffer, uint64_t& size, uint64_t maxBytes)
{
    const NSResources::TResource& resource = Require(id);
    size = resource.size;
    std::memcpy(buffer, resource.data, size_t(std::min<uint64_t>(resource.size, maxBytes)));
}

uint32_t GetResourceSize(const TResourceID& id) { return uint32_t(Require(id).size); }

} // namespace NSTrasko
