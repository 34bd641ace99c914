// The process-wide file library object, opened on first use from libarkel.so beside the
// program. Main thread only.
#pragma once

#include "libs/arkel/Arkel.h"

#include <memory>

namespace NSArkelSupport {

// Opens the library on the first call; a failure throws XOpen "Failed to open File support
// library" (object type "dll") and the next call tries again.
NSArkel::IArkel* GetArkel();
// Deletes the library object; handles it gave out must be gone before.
void ReleaseArkel();

// A library handle owned by a shared pointer that deletes it through its virtual destructor;
// empty for null.
template <typename T>
std::shared_ptr<T> HoldArkelObject(T* object)
{
    if (!object)
        return {};
    return std::shared_ptr<T>(object, [](T* held) { delete held; });
}

} // namespace NSArkelSupport
