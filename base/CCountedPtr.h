#pragma once

#include <cstdint>
#include <utility>

namespace NSCorvel {

// A pointer shared by copies through a heap count; the last copy deletes the object.
// Not thread-safe: one thread at a time.
template <typename T>
class CCountedPtr
{
public:
    explicit CCountedPtr(T* object) : fObject(object), fCount(new int32_t(1)) {}
    CCountedPtr(const CCountedPtr& other) : fObject(other.fObject), fCount(other.fCount) { ++*fCount; }
    CCountedPtr& operator=(const CCountedPtr& other)
    {
        if (this != &other) {
            CCountedPtr copy(other);
            std::swap(fObject, copy.fObject);
            std::swap(fCount, copy.fCount);
        }
        return *this;
    }
    ~CCountedPtr() { Release(); }

    T* Get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    int32_t GetCount() const { return fCount != nullptr ? *fCount : 0; }

private:
    // GCC cannot follow a shared count and reports the last release of one as a use after free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void Release()
    {
        if (fCount != nullptr && --*fCount == 0) {
            delete fObject;
            delete fCount;
        }
        fObject = nullptr;
        fCount = nullptr;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    T* fObject;
    int32_t* fCount;
};

} // namespace NSCorvel
