// A pixel library that answers its factory as a test tells it to and counts its root objects:
// what the program's opener does with a failing factory shows in what is left alive.
#include "platform/brokka/Brokka.h"

#include <cstring>
#include <string>

namespace {

using namespace NSBrokka;

int gLive = 0;
int gCreated = 0;
uint32_t gAnswer = 991;
bool gGiveRoot = true;
uint32_t gCodeOnEntry = 0;
std::string gInterfaceName;

class CFakeBrokka final : public IBrokka
{
public:
    CFakeBrokka() { ++gLive; }
    ~CFakeBrokka() override { --gLive; }
    IBitmap* CreateIndexedBitmap(const TSize*, const uint8_t*, uint32_t* code) override { return Refuse(code); }
    IBitmap* Create16BitBitmap(const TSize*, uint32_t* code) override { return Refuse(code); }
    IBitmap* Create32BitBitmap(const TSize*, uint32_t* code) override { return Refuse(code); }
    IBitmap* CreateRGBABitmap(const TSize*, uint32_t* code) override { return Refuse(code); }
    ICanvas* CreateCanvasOnDeviceContext(const gdi::HDC*, uint32_t* code) override { return Refuse(code); }
    ICanvas* CreateCanvasOnBitmap(IBitmap*, const TPoint*, gdi::HRGN, uint32_t* code) override { return Refuse(code); }
    uint32_t DrawBitmapPart(ICanvas*, const IBitmap*, const TPoint*, const TPoint*, const TSize*) override
    {
        return 996;
    }
    uint32_t DrawBitmapInRect(ICanvas*, const IBitmap*, const TRect*) override { return 996; }
    uint32_t GetSystemFont(uint32_t, const TFontRecord**) override { return 996; }
    uint32_t GetTextMeasurer(ITextMeasurer**) override { return 996; }

private:
    static std::nullptr_t Refuse(uint32_t* code)
    {
        *code = 996;
        return nullptr;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) IBrokka* Brokka_Create(const char* interfaceName, uint32_t* code)
{
    gInterfaceName = interfaceName != nullptr ? interfaceName : "";
    gCodeOnEntry = *code;
    *code = gAnswer;
    if (!gGiveRoot)
        return nullptr;
    ++gCreated;
    return new CFakeBrokka;
}

// The next answers of the factory: its code, and whether it hands out a root with it.
extern "C" __attribute__((visibility("default"))) void FakeBrokka_Answer(uint32_t code, int giveRoot)
{
    gAnswer = code;
    gGiveRoot = giveRoot != 0;
}

extern "C" __attribute__((visibility("default"))) int FakeBrokka_Live() { return gLive; }
extern "C" __attribute__((visibility("default"))) int FakeBrokka_Created() { return gCreated; }
extern "C" __attribute__((visibility("default"))) uint32_t FakeBrokka_CodeOnEntry() { return gCodeOnEntry; }
extern "C" __attribute__((visibility("default"))) const char* FakeBrokka_InterfaceName()
{
    return gInterfaceName.c_str();
}
