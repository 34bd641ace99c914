#include "platform/resources/DialogTemplate.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
