// The GUI library's readers of outside text: text resource lists (through the
// resource store's reader), file URLs from the file dialog and clipboard text
// (UTF-8 to UTF-16 and back), and the command line that names documents at launch.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvLaunch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (selector % 4) {
    case 0: {
        std::u16string entry;
        NSSkarvImpl::FindListEntry(data + 1, size - 1, int64_t(selector), entry);
        break;
    }
    case 1: {
        std::string path;
        if (NSSkarvImpl::CheckFileUrl(text, &path)) {
            // What was accepted is absolute, bounded and free of zero bytes.
            if (path.empty() || path[0] != '/' || path.size() > NSSkarvImpl::kMaxFilePathBytes ||
                path.find('\0') != std::string::npos)
                __builtin_trap();
            std::string again;
            if (!NSSkarvImpl::CheckFileUrl(NSSkarvImpl::MakeFileUrl(path), &again) || again != path)
                __builtin_trap();
        }
        break;
    }
    case 2: {
        // Every URL handed on names an absolute path, which it gives back whenever it is within
        // the system's limit (a URL this short surely is).
        for (const std::string& url : NSSkarvImpl::LaunchDocumentUrls(NSSkarvImpl::SplitCommandLine(text), "/home/x"))
            if (url.rfind("file:///", 0) != 0 ||
                (url.size() <= 7 + NSSkarvImpl::kMaxFilePathBytes && !NSSkarvImpl::CheckFileUrl(url, nullptr)))
                __builtin_trap();
        break;
    }
    default: {
        const std::u16string wide = NSSkarvImpl::ToU16(text);
        const std::string narrow = NSSkarvImpl::ToUtf8(wide);
        if (NSSkarvImpl::ToU16(narrow) != wide)
            __builtin_trap();
        break;
    }
    }
    return 0;
}
