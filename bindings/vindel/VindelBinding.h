// The WAV library on the program's side: the library object, media seen as its byte streams,
// WAVE headers as sample descriptions and the tempo map the library keeps in a file.
#pragma once

#include "bindings/soundfile/MediaByteBridges.h"
#include "bindings/soundfile/TempoMapForm.h"

#include "bindings/codes/VindelFailureCodes.h"

#include "framework/CMedia.h"
#include "framework/CWaveSampleInfo.h"

#include "platform/vindel/Vindel.h"

#include <memory>

namespace NSVindelUtils {

// The process-wide library object, opened on first use; an opening that fails is thrown as
// the library's code says and the next call tries again.
NSVindel::IVindel* GetVindel();
void ReleaseVindel();

// An invalid bridge answers 994.
using CCMediaByteReader =
    NSSoundFileBindings::TMediaByteReader<NSVindel::IByteReader, NSVindel::kVindelInvariantCorrupt,
                                          VindelResultFromException>;
using CCMediaByteWriter =
    NSSoundFileBindings::TMediaByteWriter<NSVindel::IByteWriter, NSVindel::kVindelInvariantCorrupt,
                                          VindelResultFromException>;

// 0 for a reader without a medium.
int64_t GetMediaSize(const CCMediaByteReader& reader);

// Fills both records from the WAVE file at the start of the medium.
void ReadWAVEHeader(NSTrasko::CMedia& media, NSVindel::CFormat& format, NSVindel::CAppChunkInfo& appChunk);
// The medium must stand at the start of the file.
void ReadSoundFileInfo(NSTrasko::CMedia& media, CWaveSampleInfo& info);

// A tempo record the program made: frees its data and clears it.
void FreeAppChunk(NSVindel::CAppChunk& appChunk);

// The record {a new copy of the form, its size}; free it with FreeAppChunk.
void MakeTempoMapChunk(const NSTempoMap::CTempoMap& map, int32_t value, NSVindel::CAppChunk& appChunk);
// The map at the place the library reported; empty when the file holds none.
std::shared_ptr<NSTempoMapUtils::CTempoMapWithValue> ReadTempoMapChunk(NSTrasko::CMedia& media, uint32_t sampleRate,
                                                                       const NSVindel::CAppChunkInfo& appChunk);

} // namespace NSVindelUtils
