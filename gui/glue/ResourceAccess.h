#pragma once
// Whole resources of the program (dialog templates, pictures) by identifier: the bytes compiled
// into the program, copied into a medium or a caller's buffer. A missing resource is a
// std::runtime_error with an empty message.
#include "framework/COwnedMemoryMedia.h"
#include "framework/TResourceID.h"

#include <cstdint>
#include <memory>

namespace NSTrasko {

bool HasResource(const TResourceID& id);
// Read-only bytes that live as long as the program.
const uint8_t* LoadResourceData(const TResourceID& id, uint64_t& size);
// A copy at position 0, owned by the caller.
std::unique_ptr<COwnedMemoryMedia> LoadResourceMedia(const TResourceID& id);
// Copies min(size, maxBytes) bytes; size is the resource's whole size.
void ReadResource(const TResourceID& id, void* buffer, uint64_t& size, uint64_t maxBytes);
uint32_t GetResourceSize(const TResourceID& id);

} // namespace NSTrasko
