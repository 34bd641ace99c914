// The library's maker, the one exported function that is not its memory (SkarvMemory.cpp).

#include <cstdlib>
#include <cstring>

#include "platform/skarv/SkarvCore.h"

// Turns an interface name into an object: a new CSkarvImpl that owns the backend made for it, or,
// for "ISkarvHeadless", the test control of the latest instance's backend. Every path sets the
// result code, and a failure returns null.
extern "C" __attribute__((visibility("default"))) void* Skarv_Create(const char* interfaceName, uint32_t* result)
{
    using namespace NSSkarvImpl;
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    if (!interfaceName) {
        out = NSSkarv::kSkarvInvalidArgument;
        return nullptr;
    }
    // Reads at most 64 characters, so an overlong or unterminated name is cut and matches none of
    // the names below.
    const std::string name(interfaceName, strnlen(interfaceName, 64));
    if (name == "ISkarvHeadless") {
        CSkarvImpl* latest = CSkarvImpl::Latest();
        NSSkarv::ISkarvHeadless* control = latest ? latest->Backend().TestControl() : nullptr;
        out = control ? NSSkarv::kSkarvSuccess : NSSkarv::kSkarvIllegalCallSequence;
        return control;
    }
    std::string backend;
    if (name == "ISkarv") {
        // SKARV_BACKEND picks the backend; without it a display means real windows.
        const char* chosen = std::getenv("SKARV_BACKEND");
        // An empty SKARV_BACKEND counts as unset, whereas DISPLAY and WAYLAND_DISPLAY count even
        // when empty.
        if (chosen && *chosen)
            backend = chosen;
        else
            backend = (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) ? "sdl" : "headless";
    } else if (name == "ISkarv/headless") {
        backend = "headless";
    } else if (name == "ISkarv/sdl") {
        backend = "sdl";
    } else {
        out = NSSkarv::kSkarvUnsupportedInterface;
        return nullptr;
    }
    std::unique_ptr<CBackend> made;
    if (backend == "headless") {
        made = MakeHeadlessBackend();
    } else if (backend == "sdl") {
        uint32_t code = NSSkarv::kSkarvSuccess;
        made = MakeSdlBackend(code);
        if (!made) {
            out = code;
            return nullptr;
        }
    } else {
        // Reached only through SKARV_BACKEND: a value such as "x11" is refused, with no fallback
        // to headless.
        out = NSSkarv::kSkarvUnsupportedInterface;
        return nullptr;
    }
    auto* skarv = new CSkarvImpl(std::move(made));
    out = NSSkarv::kSkarvSuccess;
    // The cast fixes which base's address goes out as void*, since the caller can only convert it
    // back to ISkarv*.
    return static_cast<NSSkarv::ISkarv*>(skarv);
}
