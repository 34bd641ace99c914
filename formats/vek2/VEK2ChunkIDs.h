/*
 * Builds at compile time the 32-bit codes that name the containers and chunks of a VEK2 file. They
 * mirror what is stored in files, so changing one would stop existing files from matching it.
 */
#pragma once
// Container types, chunk ids and the header magic of VEK2 sliced-loop files.
#include "framework/CMedia.h"
#include "framework/FourCharCode.h"

#include <cstdint>

constexpr uint32_t kVEK2CatIFFType = NSTrasko::MakeFourCharCode("VEK2");
constexpr uint32_t kVEK2HeadChunkID = NSTrasko::MakeFourCharCode("HEAD");
constexpr uint32_t kVEK2CreatorInfoChunkID = NSTrasko::MakeFourCharCode("CREI");
constexpr uint32_t kVEK2GeneralInfoChunkID = NSTrasko::MakeFourCharCode("GLOB");
constexpr uint32_t kVEK2TavorinInfoChunkID = NSTrasko::MakeFourCharCode("TAVO");
constexpr uint32_t kVEK2TavorinExtraInfoChunkID = NSTrasko::MakeFourCharCode("TVRX");
constexpr uint32_t kVEK2DeviceCatIFFType = NSTrasko::MakeFourCharCode("DEVL");
constexpr uint32_t kVEK2TransientShaperChunkID = NSTrasko::MakeFourCharCode("TRSH");
// The two trailing spaces belong to the code: it must fill four characters like the others, and
// "EQ" without them would be a different id.
constexpr uint32_t kVEK2EqualizerChunkID = NSTrasko::MakeFourCharCode("EQ  ");
constexpr uint32_t kVEK2CompressorChunkID = NSTrasko::MakeFourCharCode("COMP");
constexpr uint32_t kVEK2SliceCatIFFType = NSTrasko::MakeFourCharCode("SLCL");
constexpr uint32_t kVEK2SliceChunkID = NSTrasko::MakeFourCharCode("SLCE");
constexpr uint32_t kVEK2SampleInfoChunkID = NSTrasko::MakeFourCharCode("SINF");
constexpr uint32_t kVEK2SampleDataChunkID = NSTrasko::MakeFourCharCode("SDAT");

constexpr uint32_t kVEK2HeadMagic = 0x490CF18D;
