/*
 * Keeps one process-wide environment that pairs the application's bitmap fetcher with a
 * description of the screen, and answers image lookups through it. The environment has to be
 * created before a bitmap is fetched, forgotten or measured, since those calls throw without one.
 * A screen description holds a screen device context for its whole life and goes to the fetcher
 * along with the bitmap ID. The version check, DPI scaling, theme lookup and stopwatch do not use
 * the environment.
 */
#include "gui/graphics/DrawingEnvironment.h"

#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/Colours.h"

#include "gui/glue/SkarvLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"

#include "base/Clock.h"
#include "base/FailureCodes.h"
#include "base/NumericHelpers.h"

#include <optional>
#include <stdexcept>

namespace NSTrasko {

namespace {

CDrawingEnvironment* gEnvironment = nullptr;
// Empty until the version is first needed; a value set by hand then holds until the next refresh.
std::optional<bool> gVistaOrLater;

CDrawingEnvironment& Environment()
{
    if (!gEnvironment)
        NSCorvel::ThrowWithObjectType(std::logic_error("no drawing environment"));
    return *gEnvironment;
}

} // namespace

// ---- Screen description ----

CScreenDescription::CScreenDescription() : fDeviceContext(gdi::GetDC(nullptr))
{
    // Depth is bits per plane times planes, so 32 bits on 1 plane gives 32.
    fBitsPerPixel = uint32_t(gdi::GetDeviceCaps(fDeviceContext, gdi::kBitsPixel) *
                             gdi::GetDeviceCaps(fDeviceContext, gdi::kPlanes));
    if (fBitsPerPixel != 8)
        return;
    try {
        std::unique_ptr<CPalette> system = CPalette::FromSystem(fDeviceContext);
        fPalette = GetPaletteColours(*system);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the context has
        // to be released here.
        gdi::ReleaseDC(nullptr, fDeviceContext);
        throw;
    }
}

CScreenDescription::CScreenDescription(uint32_t bitsPerPixel)
    : fBitsPerPixel(bitsPerPixel), fDeviceContext(gdi::GetDC(nullptr))
{}

CScreenDescription::CScreenDescription(const std::vector<TRGBTriple>& palette)
    : fBitsPerPixel(8), fPalette(palette), fDeviceContext(gdi::GetDC(nullptr))
{}

CScreenDescription::~CScreenDescription() { gdi::ReleaseDC(nullptr, fDeviceContext); }

// ---- Environment ----

CDrawingEnvironment::CDrawingEnvironment(IBitmapFetcher* fetcher)
    : fFetcher(fetcher), fScreen(std::make_unique<CScreenDescription>())
{}

void CDrawingEnvironment::RefreshScreen()
{
    try {
        // The new description is complete before it replaces the old one, so a throw leaves
        // fScreen untouched.
        fScreen = std::make_unique<CScreenDescription>();
    } catch (...) {}
}

void CreateDrawingEnvironment(IBitmapFetcher* fetcher)
{
    // Built before the old one is deleted, so a throw leaves the current environment in place.
    // After success, pointers obtained earlier from GetDrawingEnvironment are dangling.
    auto environment = std::make_unique<CDrawingEnvironment>(fetcher);
    delete gEnvironment;
    gEnvironment = environment.release();
}

CDrawingEnvironment* GetDrawingEnvironment() { return gEnvironment; }

void DestroyDrawingEnvironment()
{
    delete gEnvironment;
    gEnvironment = nullptr;
}

CABCImage* FetchBitmap(const CBitmapID& id)
{
    CDrawingEnvironment& environment = Environment();
    return environment.GetFetcher()->FetchBitmap(environment.GetScreen(), id);
}

void ForgetBitmap(const CBitmapID& id) { Environment().GetFetcher()->ForgetBitmap(id); }

CIntSize GetBitmapSize(const CBitmapID& id)
{
    const CABCImage* image = FetchBitmap(id);
    return image ? image->GetSize() : CIntSize();
}

// ---- Platform helpers ----

bool IsWindowsVistaOrLater()
{
    if (!gVistaOrLater)
        RefreshWindowsVersion();
    return *gVistaOrLater;
}

void SetWindowsVistaOrLater(bool value) { gVistaOrLater = value; }

void RefreshWindowsVersion() { gVistaOrLater = gdi::GetMajorVersion() >= 6; }

uint32_t GetScreenDpi()
{
    gdi::HDC screen = gdi::GetDC(nullptr);
    const int dpi = gdi::GetDeviceCaps(screen, gdi::kLogPixelsY);
    gdi::ReleaseDC(nullptr, screen);
    return uint32_t(dpi);
}

// At 144 dpi a value of 10 becomes 15; at 96 dpi values stay as they are.
int32_t ScaleToScreen(int32_t value) { return NSCorvel::MulDiv(value, int32_t(GetScreenDpi()), 96); }

gdi::HTHEME GetThemeHandle(const char16_t* windowClassName)
{
    NSSkarv::ISkarv* skarv = NSSkarvUtils::GetSkarv();
    if (!skarv)
        NSCorvel::ThrowWithObjectType(std::logic_error("the window library is not open"));
    NSSkarv::INativeImageFactory* factory = nullptr;
    uint32_t code = skarv->GetNativeImageFactory(&factory);
    if (code != NSSkarv::kSkarvSuccess)
        NSSkarvGlue::ThrowSkarvResult(code);
    // Preset to an error, so a call that leaves the code unwritten counts as a failure.
    code = NSSkarv::kSkarvLogicError;
    const uint64_t handle = factory->GetThemeHandle(windowClassName, &code);
    if (code != NSSkarv::kSkarvSuccess)
        NSSkarvGlue::ThrowSkarvResult(code);
    return reinterpret_cast<gdi::HTHEME>(handle);
}

// ---- Stopwatch ----

void CStopwatch::Reset(uint64_t divisor)
{
    fDivisor = divisor;
    fStart = 0;
    fLast = 0;
}

int64_t CStopwatch::Elapsed()
{
    const int64_t now = int64_t(NSCorvel::GetMilliseconds());
    // A start of 0 means not yet running, so the first call after a reset sets the start and
    // returns 0.
    if (fStart == 0)
        fStart = now;
    return (now - fStart) / int64_t(fDivisor);
}

uint32_t CStopwatch::GetDelta()
{
    const uint32_t elapsed = uint32_t(Elapsed());
    // Subtracting whole quotients counted from the start carries fractions over: with a divisor of
    // 1000, calls 600 and 1200 ms after the start give 0 and then 1. Unsigned arithmetic keeps the
    // difference right when the 32-bit count wraps.
    const uint32_t delta = elapsed - fLast;
    fLast = elapsed;
    return delta;
}

} // namespace NSTrasko
