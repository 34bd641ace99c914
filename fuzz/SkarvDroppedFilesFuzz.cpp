// The files another program drops on a window: SDL's drop events (begins, paths, texts, ends, in
// any order and number) through the window library's SDL backend, then turned into the document
// URLs the program is asked to open, as the library's core does.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/skarv/SkarvBackend.h"
#include "platform/skarv/SkarvLaunch.h"
#include "platform/skarv/SkarvText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace NSSkarvImpl;
    static std::unique_ptr<CBackend> backend = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        uint32_t result = 0;
        return MakeSdlBackend(result);
    }();
    if (!backend)
        __builtin_trap();
    // Each event: a kind byte, then for a path or text a length byte and that many bytes.
    size_t pushed = 0;
    for (size_t at = 0; at < size && pushed < 2000; ++pushed) {
        SDL_Event event{};
        const uint8_t kind = data[at++];
        event.drop.windowID = kind >> 4;
        switch (kind & 3) {
        case 0:
            event.type = SDL_DROPBEGIN;
            break;
        case 1:
        case 2: {
            event.type = (kind & 3) == 1 ? SDL_DROPFILE : SDL_DROPTEXT;
            size_t length = 0;
            if (at < size) {
                length = std::min<size_t>(data[at], size - at - 1);
                ++at;
            }
            const std::string text(reinterpret_cast<const char*>(data + at), length);
            at += length;
            event.drop.file = SDL_strdup(text.c_str());
            break;
        }
        default:
            event.type = SDL_DROPCOMPLETE;
            break;
        }
        if (SDL_PushEvent(&event) != 1 && event.drop.file)
            SDL_free(event.drop.file);
    }
    std::vector<CInputEvent> events;
    backend->WaitEvents(0, 0, events);
    for (const CInputEvent& event : events) {
        if (event.fType != CInputEvent::kDropFiles)
            continue;
        if (event.fPaths.empty() || event.fPaths.size() > kMaxDroppedFiles)
            __builtin_trap();
        std::vector<std::string> arguments{"--"};
        for (const std::string& path : event.fPaths)
            if (!path.empty() && path[0] == '/')
                arguments.push_back(path);
        for (const std::string& url : LaunchDocumentUrls(arguments, std::string()))
            if (!CheckFileUrl(url, nullptr))
                __builtin_trap();
    }
    return 0;
}
