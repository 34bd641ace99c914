// The AIFF library on the program's side: the library object, media seen as its byte streams,
// AIFF headers as sample descriptions and the tempo map in 'KVTp' application chunks.
#pragma once

#include "bindings/soundfile/MediaByteBridges.h"
#include "bindings/soundfile/TempoMapForm.h"

#include "bindings/codes/PelvoFailureCodes.h"

#include "framework/CMedia.h"
#include "framework/CWaveSampleInfo.h"
#include "framework/FourCharCode.h"

#include "libs/pelvo/Pelvo.h"

#include <memory>

namespace NSPelvoUtils {

// The process-wide library object, opened on first use; an opening that fails is thrown as
// the library's code says and the next call tries again.
NSPelvo::IPelvo* GetPelvo();
void ReleasePelvo();

// An invalid bridge answers 996.
using CCMediaByteReader = NSSoundFileBindings::TMediaByteReader<NSPelvo::IByteReader, NSPelvo::kPelvoProgrammingError,
                                                                PelvoResultFromException>;
using CCMediaByteWriter = NSSoundFileBindings::TMediaByteWriter<NSPelvo::IByteWriter, NSPelvo::kPelvoProgrammingError,
                                                                PelvoResultFromException>;

int64_t GetMediaSize(const CCMediaByteReader& reader);

// Fills both records from the AIFF file at the start of the medium.
void ReadAIFFHeader(NSTrasko::CMedia& media, NSPelvo::CFormat& format, NSPelvo::CAppChunk& appChunk);
// The medium must stand at the start of the file. "sowt" data counts as 16 bits.
void ReadSoundFileInfo(NSTrasko::CMedia& media, CWaveSampleInfo& info);

// An application chunk the program made: frees its data and clears it.
void FreeAppChunk(NSPelvo::CAppChunk& appChunk);

constexpr uint32_t kTempoMapSignature = NSTrasko::MakeFourCharCode("KVTp");

// The chunk {'KVTp', a new copy of the form, its size}; free it with FreeAppChunk.
void MakeTempoMapAppChunk(const NSTempoMap::CTempoMap& map, int32_t value, NSPelvo::CAppChunk& appChunk);
// The map in the chunk as the library reported it; empty for a chunk of another signature or
// none.
std::shared_ptr<NSTempoMapUtils::CTempoMapWithValue> ReadTempoMapAppChunk(NSTrasko::CMedia& media, uint32_t sampleRate,
                                                                          const NSPelvo::CAppChunk& appChunk);

} // namespace NSPelvoUtils
