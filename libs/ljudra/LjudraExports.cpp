// The three exported functions of libljudra.so.
#include "Ljudra.h"
#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/LjudraImpl.h"

#include <cstdlib>
#include <cstring>
#include <new>

#define LJUDRA_EXPORT extern "C" __attribute__((visibility("default")))

LJUDRA_EXPORT void* Ljudra_New(size_t size)
{
    // malloc(0) may return null, which would look like exhausted memory.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

LJUDRA_EXPORT void Ljudra_Delete(void* memory) { std::free(memory); }

LJUDRA_EXPORT NSLjudra2::ILjudra* Ljudra_Create(const char* interfaceName, const NSLjudra2::CCreateParams* params,
                                                uint32_t* code)
{
    using namespace NSLjudra2;
    // Gives the code a place to go when the caller passes null, so later writes need no test.
    uint32_t ignored = 0;
    if (code == nullptr) {
        code = &ignored;
    }
    *code = kLjudraSuccess;
    if (interfaceName == nullptr || std::strcmp(interfaceName, "ILjudra2") != 0) {
        *code = kLjudraInvalidArgument;
        return nullptr;
    }
    // Bit 2 is the one flag accepted: 0 and 2 pass, 1 and 3 are refused.
    if (params != nullptr && (params->fFlags & ~2u) != 0) {
        *code = kLjudraInvalidArgument;
        return nullptr;
    }
    // A second library object would replace the storage the first one still uses.
    if (IsExceptionStorageInstalled()) {
        *code = kLjudraIllegalCallSequence;
        return nullptr;
    }
    try {
        // The storage must be in place before the scope, which is entered only if it finds one.
        // The inner try translates a failure while the scope is still open.
        InstallExceptionStorage();
        CLjudraCallScope scope;
        try {
            return new CLjudraImpl(params);
        } catch (...) {
            *code = LjudraResultFromException();
        }
    } catch (...) {
        *code = LjudraResultFromException();
    }
    // Reached only on failure, after the scope has closed; otherwise the object's destructor does
    // this.
    UninstallExceptionStorage();
    return nullptr;
}
