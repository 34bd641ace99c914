// The process-wide drawing environment (the application's bitmap fetcher and the description of
// the screen) and small platform helpers the drawing code shares.
#pragma once

#include "framework/CColor.h"
#include "framework/CIntSize.h"

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {

class CABCImage;
class CBitmapID;

// The screen's depth, and its palette on an 8-bit screen.
class CScreenDescription
{
public:
    // The screen as the system reports it.
    CScreenDescription();
    // A screen of the given depth with an empty palette.
    explicit CScreenDescription(uint32_t bitsPerPixel);
    // An 8-bit screen with the given palette.
    explicit CScreenDescription(const std::vector<TRGBTriple>& palette);
    CScreenDescription(const CScreenDescription&) = delete;
    CScreenDescription& operator=(const CScreenDescription&) = delete;
    ~CScreenDescription();

    uint32_t GetBitsPerPixel() const { return fBitsPerPixel; }
    const std::vector<TRGBTriple>& GetPalette() const { return fPalette; }
    gdi::HDC GetDeviceContext() const { return fDeviceContext; }

private:
    uint32_t fBitsPerPixel{0};
    std::vector<TRGBTriple> fPalette;
    gdi::HDC fDeviceContext{nullptr};
};

// What the application gives the drawing code: images by bitmap ID, decoded once and cached.
class IBitmapFetcher
{
public:
    virtual void ForgetBitmap(const CBitmapID& id) = 0;
    // The image stays the fetcher's; null when the ID names no picture.
    virtual CABCImage* FetchBitmap(const CScreenDescription& screen, const CBitmapID& id) = 0;

protected:
    ~IBitmapFetcher() = default;
};

class CDrawingEnvironment
{
public:
    explicit CDrawingEnvironment(IBitmapFetcher* fetcher);

    IBitmapFetcher* GetFetcher() const { return fFetcher; }
    const CScreenDescription& GetScreen() const { return *fScreen; }
    // Reads the screen again; on any failure the old description stays.
    void RefreshScreen();

private:
    IBitmapFetcher* fFetcher;
    std::unique_ptr<CScreenDescription> fScreen;
};

void CreateDrawingEnvironment(IBitmapFetcher* fetcher);
// Null before start-up.
CDrawingEnvironment* GetDrawingEnvironment();
void DestroyDrawingEnvironment();

// The fetcher's image for the ID (null when it names none).
CABCImage* FetchBitmap(const CBitmapID& id);
void ForgetBitmap(const CBitmapID& id);
// (0, 0) for an ID that names no picture.
CIntSize GetBitmapSize(const CBitmapID& id);

// ---- Platform helpers
bool IsWindowsVistaOrLater();
void SetWindowsVistaOrLater(bool value);
void RefreshWindowsVersion();
uint32_t GetScreenDpi();
// value * dpi / 96.
int32_t ScaleToScreen(int32_t value);
// The theme of a window class, or null (themes are never active here).
gdi::HTHEME GetThemeHandle(const char16_t* windowClassName);

// Milliseconds since the first Elapsed, over a divisor (which must not be 0).
class CStopwatch
{
public:
    explicit CStopwatch(uint64_t divisor = 1) { Reset(divisor); }
    void Reset(uint64_t divisor);
    int64_t Elapsed();
    // Elapsed since the last GetDelta.
    uint32_t GetDelta();

private:
    int64_t fStart{0};
    uint64_t fDivisor{1};
    uint32_t fLast{0};
};

// Two unsigned 32-bit values; (0, 0) by default.
class CUInt32Pair
{
public:
    CUInt32Pair() = default;
    CUInt32Pair(uint32_t first, uint32_t second) : fFirst(first), fSecond(second) {}

    uint32_t GetFirst() const { return fFirst; }
    uint32_t GetSecond() const { return fSecond; }

private:
    uint32_t fFirst{0};
    uint32_t fSecond{0};
};

} // namespace NSTrasko
