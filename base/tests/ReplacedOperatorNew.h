#pragma once
// Replaces operator new and delete in the one test program that includes this. The includer
// first defines `void* ReplacedAllocate(size_t size)`, which answers memory from std::malloc or
// throws std::bad_alloc; every form of new goes through it and every delete frees.
#include <cstddef>
#include <cstdlib>
#include <new>

void* operator new(size_t size) { return ReplacedAllocate(size); }
void* operator new[](size_t size) { return ReplacedAllocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ReplacedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
