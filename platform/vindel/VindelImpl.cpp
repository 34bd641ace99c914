/*
 * Implements the library's objects: the root makes readers and writers, and these move interleaved
 * frames between the caller's buffers and the host's stream. Work that can throw runs inside
 * CallGuarded, which turns an exception into a result code. A reader is built from a parsed header
 * and then serves frame ranges in any order; a writer goes through Open, a series of Write calls
 * and one successful Close, with fOpen guarding the order. Both convert in blocks through a reused
 * byte buffer. Root objects share the exception-body storage, counted by gRootObjects.
 */
#include "platform/vindel/VindelImpl.h"

#include "platform/vindel/VindelErrors.h"

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/IExceptionBodyStorage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace NSVindelInternal {

using namespace NSVindel;
using namespace NSTrasko;

namespace {

// Samples converted per step: memory does not grow with the size of a request.
constexpr uint32_t kBlockSamples = 65536;
// RIFF sizes are 32 bits.
constexpr int64_t kMaxFileSize = 0xFFFFFFFF;

// The exception-body storage of this copy of the base library, while a root object lives.
NSCorvel::IExceptionBodyStorage* gStorage = nullptr;
int gRootObjects = 0;

void StoreLE16(uint16_t value, uint8_t* bytes)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
}

// Channel count and sample size are left to CreateFrameWriter, which answers them with a different
// code (1001 instead of 993).
bool IsValidWriteFormat(const CFormat& format)
{
    const bool loopKindKnown = format.fLoopKind == kLoopKindNone || format.fLoopKind == kLoopKindMarkers ||
                               format.fLoopKind == kLoopKindLooping;
    const bool directionKnown = format.fLoopDirection == kLoopForward || format.fLoopDirection == kLoopForwardBackward;
    if (format.fSampleRate == 0 || !loopKindKnown)
        return false;
    // Without a loop the direction means nothing (the exports pass 0 then).
    if (format.fLoopKind != kLoopKindNone && (!directionKnown || format.fLoopStart >= format.fLoopEnd))
        return false;
    if (format.fHasInstrument != 0) {
        // The field is unsigned but holds a signed number: 0xFFFFFFCE is -50.
        const int32_t detune = int32_t(format.fDetune);
        if (format.fBaseNote > 127 || format.fLowNote > 127 || format.fHighNote > 127 || detune < -50 || detune > 50)
            return false;
    }
    return true;
}

// Codes other than 8 and 16 all give 3, so the code must have been checked before.
uint32_t ContainerBytes(uint32_t formatCode) { return formatCode == 8 ? 1 : formatCode == 16 ? 2 : 3; }

} // namespace

void* Allocate(size_t size)
{
    // malloc may answer null for size 0, which would look like a lack of memory.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Free(void* block) noexcept { std::free(block); }

CVindelImpl::CVindelImpl()
{
    // The first root object installs the storage and the last one destroyed removes it, so the
    // count and the pointer must change together.
    if (!gStorage) {
        gStorage = new CThreadSafeExceptionBodyStorage();
        NSCorvel::SetExceptionBodyStorage(gStorage);
    }
    ++gRootObjects;
}

CVindelImpl::~CVindelImpl()
{
    if (--gRootObjects == 0) {
        // Detached before it is deleted, so the base library does not keep a pointer to freed
        // storage.
        NSCorvel::SetExceptionBodyStorage(nullptr);
        delete gStorage;
        gStorage = nullptr;
    }
}

uint32_t CVindelImpl::Shutdown(uint32_t) { return kVindelNoError; }

IFrameReader* CVindelImpl::CreateFrameReader(IByteReader* source, int64_t size, CFormat* format,
                                             CAppChunkInfo* appChunk, uint32_t* code)
{
    IFrameReader* reader = nullptr;
    const uint32_t result = CallGuarded([&] {
        if (!source || !format || !appChunk || size < 0)
            ThrowInvalidArgument();
        CReadMedia media(source, size);
        const TWaveHeader header = ReadWaveHeader(media);
        // The caller's records are filled only after the header has parsed and the reader exists,
        // so a failed call leaves them unchanged and answers null.
        reader = new CFrameReaderImpl(source, size, header);
        *format = header.fFormat;
        *appChunk = header.fAppChunk;
        return uint32_t(kVindelNoError);
    });
    if (code)
        *code = result;
    return reader;
}

IFrameWriter* CVindelImpl::CreateFrameWriter(IByteWriter* sink, const CFormat* format, const CAppChunk* appChunk,
                                             uint32_t* code)
{
    IFrameWriter* writer = nullptr;
    const uint32_t result = CallGuarded([&] {
        if (!sink || !format || !IsValidWriteFormat(*format))
            ThrowInvalidArgument();
        const uint32_t bits = format->fFormatCode;
        if (format->fChannels < 1 || format->fChannels > kMaxChannels ||
            (bits != 8 && bits != 16 && bits != 20 && bits != 22 && bits != 24))
            ThrowUnsupportedFormat();
        // Open writes to the host's sink and may throw; until release the unique_ptr deletes the
        // half-built writer, so the caller gets either an open writer or null.
        std::unique_ptr<CFrameWriterImpl> made(new CFrameWriterImpl(sink, *format));
        made->Open(appChunk);
        writer = made.release();
        return uint32_t(kVindelNoError);
    });
    if (code)
        *code = result;
    return writer;
}

uint32_t CFrameReaderImpl::ReadFrames(uint32_t first, float* buffer, uint32_t count)
{
    return CallGuarded([&] {
        Read(first, buffer, count);
        return uint32_t(kVindelNoError);
    });
}

uint32_t CFrameReaderImpl::ReadFramesInt16(uint32_t first, int16_t* buffer, uint32_t count)
{
    return CallGuarded([&] {
        // DecodeSamples has no 16-bit branch for other encodings and would leave the buffer
        // unfilled.
        if (fHeader.fEncoding != kEncodingUnsigned8 && fHeader.fEncoding != kEncodingInt16)
            ThrowUnsupportedFormat();
        Read(first, buffer, count);
        return uint32_t(kVindelNoError);
    });
}

uint32_t CFrameReaderImpl::ReadFramesInt24(uint32_t first, int32_t* buffer, uint32_t count)
{
    return CallGuarded([&] {
        if (fHeader.fEncoding != kEncodingUnsigned8 && fHeader.fEncoding != kEncodingInt16 &&
            fHeader.fEncoding != kEncodingInt24)
            ThrowUnsupportedFormat();
        Read(first, buffer, count);
        return uint32_t(kVindelNoError);
    });
}

template <typename TValue>
void CFrameReaderImpl::Read(uint32_t first, TValue* buffer, uint32_t count)
{
    // The sum is 64-bit because first + count can wrap: 4294967295 + 2 would come out as 1. A null
    // buffer is accepted when count is 0.
    if (uint64_t(first) + count > fHeader.fFormat.fFrameCount || (!buffer && count != 0))
        ThrowInvalidArgument();
    if (count == 0)
        return;
    const uint32_t bytesPerSample = BytesPerSample(fHeader.fEncoding);
    int64_t position = fHeader.fDataPosition + int64_t(first) * fHeader.fBlockAlign;
    uint64_t remaining = uint64_t(count) * fHeader.fFormat.fChannels;
    // 16-bit samples read as 16-bit integers are the file's little-endian bytes themselves.
    if constexpr (std::is_same_v<TValue, int16_t>) {
        if (fHeader.fEncoding == kEncodingInt16) {
            fMedia.ReadAt(position, int64_t(remaining) * 2, buffer);
            return;
        }
    }
    const size_t blockSamples = size_t(std::min<uint64_t>(remaining, kBlockSamples));
    // The buffer only grows and is kept for later calls. The extra byte is the slack that the
    // three-byte decoding reads past the last sample.
    if (fBytes.size() < blockSamples * bytesPerSample + 1)
        fBytes.resize(blockSamples * bytesPerSample + 1);
    while (remaining != 0) {
        // A block counts samples, not frames, so it may end inside a frame; position and buffer
        // advance by the same samples, and the next block goes on from there.
        const size_t samples = size_t(std::min<uint64_t>(remaining, kBlockSamples));
        const int64_t blockBytes = int64_t(samples) * bytesPerSample;
        fMedia.ReadAt(position, blockBytes, fBytes.data());
        DecodeSamples(fHeader.fEncoding, fBytes.data(), buffer, samples);
        position += blockBytes;
        buffer += samples;
        remaining -= samples;
    }
}

CFrameWriterImpl::CFrameWriterImpl(IByteWriter* sink, const CFormat& format)
    : fMedia(sink), fWriter(fMedia), fFormat(format), fBlockAlign(format.fChannels * ContainerBytes(format.fFormatCode))
{
    // From here on the count holds the frames written, whatever the caller's record said.
    fFormat.fFrameCount = 0;
}

void CFrameWriterImpl::Open(const CAppChunk* appChunk)
{
    const uint32_t bits = fFormat.fFormatCode;
    const uint32_t container = ContainerBytes(bits);
    // The plain format has no field for valid bits apart from the container size, nor a speaker
    // mask for more than two channels.
    const bool extensible = bits == 20 || bits == 22 || fFormat.fChannels > 2;
    fRIFF = fWriter.BeginRIFF(kWAVEType);

    uint8_t format[kExtensibleFormatChunkBytes] = {};
    StoreLE16(extensible ? kFormatTagExtensible : kFormatTagPCM, format);
    StoreLE16(uint16_t(fFormat.fChannels), format + 2);
    StoreUInt32LE(fFormat.fSampleRate, format + 4);
    StoreUInt32LE(uint32_t(std::min<uint64_t>(uint64_t(fFormat.fSampleRate) * fBlockAlign, UINT32_MAX)), format + 8);
    StoreLE16(uint16_t(fBlockAlign), format + 12);
    // This is the container size; 20-bit sound has 24 here and 20 in the valid-bits field below.
    StoreLE16(uint16_t(container * 8), format + 14);
    if (extensible) {
        StoreLE16(22, format + 16);
        StoreLE16(uint16_t(bits), format + 18);
        const uint32_t speakers = fFormat.fChannels == 1 ? 0x4 : fFormat.fChannels == 2 ? 0x3 : 0;
        StoreUInt32LE(speakers, format + 20);
        StoreLE16(kFormatTagPCM, format + 24);
        std::memcpy(format + 26, kSubFormatTail, sizeof kSubFormatTail);
    }
    fWriter.WriteChunk(kFormatChunkID, extensible ? kExtensibleFormatChunkBytes : kFormatChunkBytes, format);

    const bool hasLoop = fFormat.fLoopKind != kLoopKindNone;
    const bool hasInstrument = fFormat.fHasInstrument != 0;
    if (hasLoop || hasInstrument) {
        uint8_t sampler[kSamplerChunkBytes + kSampleLoopBytes] = {};
        // Frame period in nanoseconds, 20833 at 48000 Hz; the rate cannot be 0 here, since
        // IsValidWriteFormat rejects it.
        StoreUInt32LE(uint32_t(std::lround(1e9 / fFormat.fSampleRate)), sampler + 8);
        StoreUInt32LE(hasInstrument ? fFormat.fBaseNote : 60, sampler + 12);
        // Only a tuning above the note fits the pitch fraction; "inst" carries it exactly.
        const int32_t detune = hasInstrument ? int32_t(fFormat.fDetune) : 0;
        // The fraction counts in 1/2^32 of a semitone: 25 cents give 1073741824.
        StoreUInt32LE(detune > 0 ? uint32_t(std::lround(detune * 4294967296.0 / 100.0)) : 0, sampler + 16);
        if (hasLoop) {
            uint8_t* loop = sampler + kSamplerChunkBytes;
            StoreUInt32LE(1, sampler + 28);
            StoreUInt32LE(fFormat.fLoopDirection == kLoopForwardBackward ? kSampleLoopAlternating : kSampleLoopForward,
                          loop + 4);
            StoreUInt32LE(fFormat.fLoopStart, loop + 8);
            // A loop from 100 to 200 is stored as 100 and 199; the end is above the start, so the
            // subtraction cannot wrap.
            StoreUInt32LE(fFormat.fLoopEnd - 1, loop + 12); // the last frame played
            // A play count of 0 repeats without end; marked points that do not loop get 1.
            StoreUInt32LE(fFormat.fLoopKind == kLoopKindMarkers ? 1 : 0, loop + 20);
        }
        fWriter.WriteChunk(kSamplerChunkID, hasLoop ? sizeof sampler : kSamplerChunkBytes, sampler);
    }
    if (hasInstrument) {
        // Narrowing keeps the sign of the detune: 0xFFFFFFCE becomes 0xCE, which is -50 as a
        // signed byte.
        const uint8_t instrument[kInstrumentChunkBytes] = {uint8_t(fFormat.fBaseNote),
                                                           uint8_t(fFormat.fDetune),
                                                           0,
                                                           uint8_t(fFormat.fLowNote),
                                                           uint8_t(fFormat.fHighNote),
                                                           1,
                                                           127};
        fWriter.WriteChunk(kInstrumentChunkID, kInstrumentChunkBytes, instrument);
    }
    if (appChunk && appChunk->fSize != 0) {
        // Room is needed for this chunk's 8-byte header and data, a possible pad byte and the
        // 8-byte header of the data chunk that follows.
        if (appChunk->fData == 0 || fMedia.GetPosition() + 8 + int64_t(appChunk->fSize) + 9 > kMaxFileSize)
            ThrowInvalidArgument();
        fWriter.WriteChunk(kAppChunkID, appChunk->fSize,
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(appChunk->fData)));
    }
    // The data size is not known yet, so the chunk stays open until Close gives it; until then
    // nothing but frames may be written after it.
    fData = fWriter.BeginChunk(kDataChunkID);
    fOpen = true;
}

uint32_t CFrameWriterImpl::WriteFrames(uint32_t count, const float* frames)
{
    return CallGuarded([&] {
        Write(count, frames);
        return uint32_t(kVindelNoError);
    });
}

void CFrameWriterImpl::Write(uint32_t count, const float* frames)
{
    if (!fOpen)
        ThrowIllegalCallSequence();
    if (!frames && count != 0)
        ThrowInvalidArgument();
    if (count == 0)
        return;
    const uint64_t total = uint64_t(fFormat.fFrameCount) + count;
    const int64_t dataEnd = fData.GetStart() + 8 + int64_t(total * fBlockAlign);
    // The extra byte leaves room for padding after an odd data size. The test comes before any
    // output, so a refused call leaves the writer open and the frames so far can still be
    // finished.
    if (total > kMaxFrames || dataEnd + 1 > kMaxFileSize)
        ThrowIllegalCallSequence();

    const uint32_t bytesPerSample = ContainerBytes(fFormat.fFormatCode);
    uint64_t remaining = uint64_t(count) * fFormat.fChannels;
    const size_t blockSamples = size_t(std::min<uint64_t>(remaining, kBlockSamples));
    if (fBytes.size() < blockSamples * bytesPerSample + 1)
        fBytes.resize(blockSamples * bytesPerSample + 1);
    while (remaining != 0) {
        const size_t samples = size_t(std::min<uint64_t>(remaining, kBlockSamples));
        EncodeSamples(fFormat.fFormatCode, frames, fBytes.data(), samples);
        fMedia.Write(int64_t(samples) * bytesPerSample, fBytes.data());
        frames += samples;
        remaining -= samples;
    }
    fFormat.fFrameCount = uint32_t(total);
}

uint32_t CFrameWriterImpl::Finish()
{
    return CallGuarded([&] {
        Close();
        return uint32_t(kVindelNoError);
    });
}

void CFrameWriterImpl::Close()
{
    // A loop beyond the frames written so far: more frames may still come.
    if (!fOpen || (fFormat.fLoopKind != kLoopKindNone && fFormat.fLoopEnd > fFormat.fFrameCount))
        ThrowIllegalCallSequence();
    // The data chunk must end first, because the RIFF size is measured from the media's position
    // afterwards.
    fWriter.EndChunk(fData, int64_t(fFormat.fFrameCount) * fBlockAlign);
    fWriter.EndChunk(fRIFF, fMedia.GetPosition() - fRIFF.GetStart() - fRIFF.GetHeaderSize());
    // A second Finish or a later WriteFrames now answers kVindelIllegalCallSequence.
    fOpen = false;
}

IVindel* CreateVindel(const char* interfaceName, uint32_t* code)
{
    IVindel* vindel = nullptr;
    uint32_t result = kVindelInvalidArgument;
    if (interfaceName && std::strcmp(interfaceName, "IVindel") == 0) {
        result = CallGuarded([&] {
            vindel = new CVindelImpl;
            return uint32_t(kVindelNoError);
        });
    }
    if (code)
        *code = result;
    return vindel;
}

} // namespace NSVindelInternal
