// Vindel: reads and writes RIFF WAVE files over byte streams that the host supplies.
// The one header a host includes. Open the library with Vindel_Create ("IVindel"); every
// method answers a result code, kVindelNoError (991) on success.
//
// Reading: PCM of 8, 16, 24 and 32 bits and 32-bit floats, plain or WAVE_FORMAT_EXTENSIBLE,
// any channel count from 1 to 32767. Frames cross as interleaved floats on the 24-bit scale
// (full scale 8388608). The format code of the read record says how many bits the frames
// carry: 8 and 16 as stored; 20, 22 or 24 for three-byte samples (the valid bits of an
// extensible header); 24 for 32-bit and float files, whose frames are given as finely as a
// float holds them (PCM of up to three bytes a sample may also be read as integers). Loop points and the root key come from the "smpl" chunk, the key range
// and detune from "inst", and the application data from the first "KVTp" chunk.
//
// Writing: PCM of 8, 16 and 24 bits; 20 and 22 bits as three-byte samples with those valid
// bits in an extensible header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NSVindel {

enum : uint32_t {
    kVindelNoError = 991,
    kVindelOutOfMemory = 992,
    kVindelInvalidArgument = 993,
    kVindelInvariantCorrupt = 994,
    kVindelIllegalCallSequence = 995,
    kVindelProgrammingError = 996,
    kVindelReadError = 997,
    kVindelWriteError = 998,
    kVindelBadFormat = 999,
    kVindelDiskFull = 1000,
    kVindelUnsupportedFormat = 1001,
    kVindelUnknownError = 1002,
    // Codes from this one up belong to the host's byte streams and pass through unchanged.
    kVindelFirstApplicationCode = 100000,
};

enum : uint32_t {
    kFormat8Bit = 8,
    kFormat16Bit = 16,
    kFormat20Bit = 20,
    kFormat22Bit = 22,
    kFormat24Bit = 24,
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

// Application data for the writer: fSize bytes at the address in fData, read during
// CreateFrameWriter only.
struct CAppChunk
{
    uint64_t fData;
    uint32_t fSize;
};

// Where the reader found the application data in the source; fSize 0 when there is none.
struct CAppChunkInfo
{
    uint32_t fPosition;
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
    // The same frames as integers, for PCM of one to three bytes a sample, without a pass
    // through floats: ReadFramesInt16 gives ReadFrames' values divided by 256 and takes files
    // of one or two bytes a sample; ReadFramesInt24 gives ReadFrames' values and takes files of
    // one to three bytes a sample. Other files answer kVindelUnsupportedFormat.
    virtual uint32_t ReadFramesInt16(uint32_t first, int16_t* buffer, uint32_t count) = 0;
    virtual uint32_t ReadFramesInt24(uint32_t first, int32_t* buffer, uint32_t count) = 0;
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

class IVindel
{
public:
    virtual ~IVindel() = default;
    virtual bool IsValid() const = 0;
    virtual uint32_t Shutdown(uint32_t flags) = 0;
    // The source must outlive the reader; size is the source's size in bytes.
    virtual IFrameReader* CreateFrameReader(IByteReader* source, int64_t size, CFormat* format, CAppChunkInfo* appChunk,
                                            uint32_t* code) = 0;
    // The sink must outlive the writer; appChunk may be null.
    virtual IFrameWriter* CreateFrameWriter(IByteWriter* sink, const CFormat* format, const CAppChunk* appChunk,
                                            uint32_t* code) = 0;
};

} // namespace NSVindel

// The library's heap: every object it hands out lives there and is freed by its destructor.
extern "C" __attribute__((visibility("default"))) void* Vindel_New(size_t size);
extern "C" __attribute__((visibility("default"))) void Vindel_Delete(void* block);
// Sets *code to 991 and answers the root interface for the name "IVindel"; null and 993 for
// any other name.
extern "C" __attribute__((visibility("default"))) NSVindel::IVindel* Vindel_Create(const char* interfaceName,
                                                                                   uint32_t* code);
