// The platform services' readers of outside bytes: the private clipboard wrapping, the
// three file-dialog state records (as a settings file holds them) and the mount table. Failures must be
// exceptions; nothing may crash, hang or allocate more than the input justifies.
#include "framework/COwnedMemoryMedia.h"
#include "framework/services/ClipboardFormats.h"
#include "framework/services/FileDialogStates.h"
#include "framework/services/VolumeNotices.h"

#include "fuzz/FuzzStartUp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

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
    NSFuzz::StartUpOnce();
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
    // Mount points are absolute and listed once.
    const std::vector<std::string> points = ParseMountPoints(std::string(reinterpret_cast<const char*>(data), size));
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].empty() || points[i][0] != '/' ||
            std::find(points.begin(), points.begin() + long(i), points[i]) != points.begin() + long(i))
            std::abort();
    return 0;
}
