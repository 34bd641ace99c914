// Conversion between doubles and the 80-bit big-endian extended floats of AIFF sample rates.
#pragma once

#include <cstdint>

namespace NSPelvoInternal::NSTrasko {

double ExtendedToDouble(const uint8_t bytes[10]);
void DoubleToExtended(double value, uint8_t bytes[10]);

} // namespace NSPelvoInternal::NSTrasko
