/*
 * Implements the heap, the root object and its factory. CreatePelvo makes the root object, whose
 * two Create methods check their pointers and pass the work to OpenFrameReader or OpenFrameWriter.
 * What can throw there runs inside CallGuarded, so a failure reaches the host as a code and a null
 * pointer.
 */
#include "libs/pelvo/PelvoImpl.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "libs/pelvo/FrameReader.h"
#include "libs/pelvo/FrameWriter.h"
#include "libs/pelvo/PelvoErrors.h"

namespace NSPelvoInternal {

using namespace NSPelvo;

void* Allocate(size_t size)
{
    // malloc(0) may answer null, which would pass for exhausted memory, so one byte is asked for
    // instead.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Free(void* block) noexcept { std::free(block); }

uint32_t CPelvoImpl::Shutdown(uint32_t) { return kPelvoNoError; }

IFrameReader* CPelvoImpl::CreateFrameReader(IByteReader* source, int64_t size, CFormat* format, CAppChunk* appChunk,
                                            uint32_t* code)
{
    IFrameReader* reader = nullptr;
    const uint32_t result = CallGuarded([&] {
        // appChunk is dereferenced below, so null is refused here, while CreateFrameWriter hands
        // its pointer on as it is.
        if (!source || !format || !appChunk)
            throw XMyInvalidArgmuent();
        reader = OpenFrameReader(source, size, *format, *appChunk);
        return uint32_t(kPelvoNoError);
    });
    if (code)
        *code = result;
    return reader;
}

IFrameWriter* CPelvoImpl::CreateFrameWriter(IByteWriter* sink, const CFormat* format, const CAppChunk* appChunk,
                                            uint32_t* code)
{
    IFrameWriter* writer = nullptr;
    const uint32_t result = CallGuarded([&] {
        if (!sink || !format)
            throw XMyInvalidArgmuent();
        writer = OpenFrameWriter(sink, *format, appChunk);
        return uint32_t(kPelvoNoError);
    });
    if (code)
        *code = result;
    return writer;
}

IPelvo* CreatePelvo(const char* interfaceName, uint32_t* code)
{
    IPelvo* pelvo = nullptr;
    // Stands for a null or unknown name, because the guarded work that replaces it is then not
    // run.
    uint32_t result = kPelvoInvalidArgument;
    if (interfaceName && std::strcmp(interfaceName, "IPelvo") == 0) {
        result = CallGuarded([&] {
            pelvo = new CPelvoImpl;
            return uint32_t(kPelvoNoError);
        });
    }
    if (code)
        *code = result;
    return pelvo;
}

} // namespace NSPelvoInternal
