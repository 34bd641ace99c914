// Dialog templates and cursor resources over arbitrary bytes.
#include "platform/resources/DialogTemplate.h"
#include "platform/resources/Resources.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A cursor's picture lies inside the resource, after its hot spot.
    const NSResources::TResource resource{"CURS", 1, nullptr, data, size};
    if (const auto cursor = NSResources::ReadCursor(resource))
        if (cursor->png != data + 4 || cursor->pngSize + 4 != size)
            std::abort();
    NSResources::TDialogTemplate dialog;
    if (!NSResources::ReadDialogTemplate(data, size, dialog, nullptr))
        return 0;
    // What was read writes back to a template that reads the same.
    const std::vector<uint8_t> bytes = NSResources::WriteDialogTemplate(dialog);
    NSResources::TDialogTemplate again;
    if (!NSResources::ReadDialogTemplate(bytes.data(), bytes.size(), again, nullptr))
        std::abort();
    if (dialog.extended && !(again == dialog))
        std::abort();
    return 0;
}
