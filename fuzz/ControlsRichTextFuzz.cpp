// The control kit's styled text: Rich Text (and plain text) of any shape read, laid out,
// scrolled and painted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 16))
        return 0;
    using namespace NSControls;
    // The first byte picks Rich Text or plain text and the code page.
    std::string text = (data[0] & 1) ? "{\\rtf1 " : "";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    HWND control = CreateControl(u"RichEdit20W", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE,
                                 WS_EX_CLIENTEDGE, {0, 0, 120, 60}, 1);
    if (!control)
        __builtin_trap();
    SETTEXTEX how{0, (data[0] & 2) ? 65001u : 0u};
    if (SendMessage(control, EM_SETTEXTEX, WPARAM(reinterpret_cast<uintptr_t>(&how)),
                    LPARAM(reinterpret_cast<intptr_t>(text.c_str()))) != 1)
        __builtin_trap();
    // One picture for every run: painting overwrites it, and a fresh one each run costs more than the text.
    static std::vector<uint32_t> pixels(120 * 60);
    PixelSurface surface{pixels.data(), 120, 60, 120 * 4};
    gdi::HDC dc = gdi::CreateDCOnSurface(surface);
    SendMessage(control, WM_PAINT, WPARAM(reinterpret_cast<uintptr_t>(dc)), 0);
    SendMessage(control, WM_KEYDOWN, VK_END, 1);
    SendMessage(control, WM_PAINT, WPARAM(reinterpret_cast<uintptr_t>(dc)), 0);
    gdi::DeleteDC(dc);
    DestroyControl(control);
    return 0;
}
