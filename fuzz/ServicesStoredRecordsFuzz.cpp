// The platform services' readers of outside bytes: the private clipboard wrapping and the
// three file-dialog state records (as a settings file holds them). Failures must be
// exceptions; nothing may crash, hang or allocate more than the input justifies.
#include "framework/COwnedMemoryMedia.h"
#include "framework/services/ClipboardFormats.h"
#include "framework/services/FileDialogStates.h"

#include "base/IExceptionBodyStorage.h"

#include <cstddef>
#include <cstdint>
#include <exception>

using namespace NSTrasko;

namespace {

template <class F>
void Guarded(F&& function)
{
    try {
        function();
    } catch (const std::exception&) {}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSCorvel::SetExceptionBodyStorage(NSCorvel::CreateBuiltInBasicExceptionBodyStorage());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    COwnedMemoryMedia media(int64_t(size), data);
    Guarded([&] { UnwrapPrivateClipboardData(media); });
    // The record's own first field as the dialog code, so that the reader goes past it.
    const uint32_t code =
        size >= 4 ? (uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | uint32_t(data[3]))
                  : 0;
    Guarded([&] {
        media.SetPosition(0);
        CFolderDialogState state(code, media);
    });
    Guarded([&] {
        media.SetPosition(0);
        COpenFileDialogState state(code, media);
    });
    Guarded([&] {
        media.SetPosition(0);
        CSaveFileDialogState state(code, media);
    });
    return 0;
}
