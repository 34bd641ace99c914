// Pelvo: reads AIFF and AIFC, writes AIFF, over byte streams that the host supplies.
// The one header a host includes. Open the library with Pelvo_Create ("IPelvo");
// every method answers a result code, kPelvoNoError (991) on success.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NSPelvo {

enum : uint32_t {
    kPelvoNoError = 991,
    kPelvoOutOfMemory = 992,
    kPelvoInvalidArgument = 993,
    kPelvoInvariantCorrupt = 994,
    kPelvoIllegalCallSequence = 995,
    kPelvoProgrammingError = 996,
    kPelvoReadError = 997,
    kPelvoWriteError = 998,
    kPelvoBadFormat = 999,
    kPelvoDiskFull = 1000,
    kPelvoUnsupportedFormat = 1001,
    kPelvoUnknownError = 1002,
    // Codes from this one up belong to the host's byte streams and pass through unchanged.
    kPelvoFirstApplicationCode = 100000,
};

// Format codes: bits per sample of big-endian signed samples, or 16-bit little-endian ("sowt").
enum : uint32_t {
    kFormat8Bit = 8,
    kFormat16Bit = 16,
    kFormat20Bit = 20,
    kFormat22Bit = 22,
    kFormat24Bit = 24,
    kFormat16BitLittleEndian = 44447780,
};

enum : uint32_t {
    kLoopKindNone = 42,
    kLoopKindMarkers = 43, // loop points marked, the sound does not loop
    kLoopKindLooping = 44,
};

enum : uint32_t {
    kLoopForward = 99,
    kLoopForwardBackward = 100,
};

// A file read without instrument data: has instrument 0, and the note and detune fields hold
// these fillers.
enum : uint32_t {
    kNoInstrumentNote = 253,
    kNoInstrumentDetune = 123,
};

// Samples cross the boundary as interleaved floats on the 24-bit scale: full scale is 8388608.
struct CFormat
{
    uint32_t fChannels;
    uint32_t fFormatCode;
    uint32_t fSampleRate;
    uint32_t fFrameCount;
    uint32_t fLoopKind;
    uint32_t fLoopDirection;
    uint32_t fLoopStart;
    uint32_t fLoopEnd; // frame just past the loop
    uint32_t fHasInstrument;
    uint32_t fBaseNote;
    uint32_t fDetune; // signed cents, -50..50
    uint32_t fLowNote;
    uint32_t fHighNote;
};
static_assert(sizeof(CFormat) == 52);

// One application chunk. From the reader, fData is the byte position of the data in the
// source; for the writer it is a pointer to fSize bytes, read during CreateFrameWriter only.
struct CAppChunk
{
    uint32_t fSignature; // four characters, the first in the top byte
    uint64_t fData;
    uint32_t fSize;
};

// Implemented by the host; the library borrows it and never deletes it.
class IByteReader
{
public:
    virtual uint32_t ReadAt(int64_t position, int64_t count, void* buffer) = 0;

protected:
    ~IByteReader() = default;
};

// Implemented by the host; the library borrows it and never deletes it.
class IByteWriter
{
public:
    virtual uint32_t WriteAt(int64_t position, int64_t count, const void* data) = 0;
    virtual uint32_t GetSize(int64_t* size) = 0;

protected:
    ~IByteWriter() = default;
};

class IFrameReader
{
public:
    virtual ~IFrameReader() = default;
    virtual bool IsValid() const = 0;
    // Fills count x channels interleaved floats starting at frame `first`.
    virtual uint32_t ReadFrames(uint32_t first, float* buffer, uint32_t count) = 0;
};

class IFrameWriter
{
public:
    // Deleting a writer before Finish leaves an unfinished file.
    virtual ~IFrameWriter() = default;
    virtual bool IsValid() const = 0;
    virtual uint32_t WriteFrames(uint32_t count, const float* frames) = 0;
    virtual uint32_t Finish() = 0;
};

class IPelvo
{
public:
    virtual ~IPelvo() = default;
    virtual bool IsValid() const = 0;
    virtual uint32_t Shutdown(uint32_t flags) = 0;
    // The source must outlive the reader; size is the source's size in bytes.
    virtual IFrameReader* CreateFrameReader(IByteReader* source, int64_t size, CFormat* format, CAppChunk* appChunk,
                                            uint32_t* code) = 0;
    // The sink must outlive the writer; appChunk may be null.
    virtual IFrameWriter* CreateFrameWriter(IByteWriter* sink, const CFormat* format, const CAppChunk* appChunk,
                                            uint32_t* code) = 0;
};

} // namespace NSPelvo

// The library's heap: every object it hands out lives there and is freed by its destructor.
extern "C" __attribute__((visibility("default"))) void* Pelvo_New(size_t size);
extern "C" __attribute__((visibility("default"))) void Pelvo_Delete(void* block);
// Sets *code to 991 and answers the root interface for the name "IPelvo"; null and 993 for
// any other name.
extern "C" __attribute__((visibility("default"))) NSPelvo::IPelvo* Pelvo_Create(const char* interfaceName,
                                                                                uint32_t* code);
