/*
 * Looks up the picture and line colour of a waveform marker by its kind, from constant tables
 * without any state.
 */
#include "app/views/Markers.h"

namespace NSTavorin {

namespace {

// Indexed directly by kind, so the rows must keep the order of EMarkerKind.
constexpr TMarkerPicture kDetailPictures[] = {
    {17008, 15, 21, 7, 6},  {17004, 15, 13, 0, 2},  {17006, 15, 13, 14, 2},
    {13100, 13, 12, 6, 11}, {13101, 13, 12, 6, 11}, {13120, 13, 13, 6, 11},
    {13121, 13, 13, 6, 11}, {13110, 13, 12, 6, 11}, {13111, 13, 12, 6, 11},
};
constexpr TMarkerPicture kNavigatorPictures[] = {{17009, 5, 6, 2, 2}, {17005, 6, 5, 0, 0}, {17007, 6, 5, 5, 0}};

} // namespace

TMarkerPicture GetMarkerPicture(int32_t kind, int32_t variant)
{
    if (kind < 0 || kind > kMarkerSliceMutedSelected)
        return {};
    // Only the first three kinds have navigator pictures; a slice, kind 3, gets its detail picture
    // in either variant.
    if (variant == kMarkerVariantNavigator && kind <= kMarkerRightLocator)
        return kNavigatorPictures[kind];
    return kDetailPictures[kind];
}

NSTrasko::CColor GetMarkerLineColour(int32_t kind)
{
    switch (kind) {
    case kMarkerPlayPosition:
        return NSTrasko::CColor(18, 121, 255, 255);
    case kMarkerLeftLocator:
    case kMarkerRightLocator:
        return NSTrasko::CColor(35, 175, 0, 255);
    case kMarkerSlice:
    case kMarkerSliceSelected:
        return NSTrasko::CColor(59, 122, 255, 255);
    case kMarkerSliceLocked:
    case kMarkerSliceLockedSelected:
        return NSTrasko::CColor(51, 108, 230, 255);
    // Muted slices and unknown kinds get a colour with all components zero.
    default:
        return NSTrasko::CColor(0, 0, 0, 0);
    }
}

} // namespace NSTavorin
