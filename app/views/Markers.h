#pragma once
// The markers of the waveform views: kinds, their pictures, hot spots and line colours.
#include "framework/CColor.h"

#include <cstdint>

namespace NSTavorin {

enum EMarkerKind : int32_t {
    kMarkerPlayPosition = 0,
    kMarkerLeftLocator = 1,
    kMarkerRightLocator = 2,
    kMarkerSlice = 3,
    kMarkerSliceSelected = 4,
    kMarkerSliceLocked = 5,
    kMarkerSliceLockedSelected = 6,
    kMarkerSliceMuted = 7,
    kMarkerSliceMutedSelected = 8,
};

enum EMarkerVariant : int32_t {
    kMarkerVariantNavigator = 0,
    kMarkerVariantDetail = 1,
};

struct TMarkerPicture
{
    int16_t resource{0}; // PNG resource id, 0 for none
    int32_t width{0};
    int32_t height{0};
    int32_t hotX{0};
    int32_t hotY{0};
};

// A kind above 8 (or below 0) has no picture.
TMarkerPicture GetMarkerPicture(int32_t kind, int32_t variant);
NSTrasko::CColor GetMarkerLineColour(int32_t kind);
// The locators hang from the top of their area, every other marker stands on a baseline.
inline bool IsTopMarker(int32_t kind) { return kind == kMarkerLeftLocator || kind == kMarkerRightLocator; }

} // namespace NSTavorin
