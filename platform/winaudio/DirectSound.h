// A DirectSound-shaped layer over the audio-device layer: the devices are listed with GUIDs
// (the default device first, without one), a device object creates a primary buffer that sets
// the output format and looping secondary ring buffers whose play cursor the device's own
// pulls advance. Result codes and flag values are those the DirectSound driver family expects.
#pragma once

#include "platform/winaudio/WaveOut.h"

#include <cstdint>

namespace NSWinAudio {

constexpr int32_t kDSOk = 0;
constexpr int32_t kDSErrInvalidParam = static_cast<int32_t>(0x80070057);
constexpr int32_t kDSErrAllocated = static_cast<int32_t>(0x8878000A);
constexpr int32_t kDSErrBadFormat = static_cast<int32_t>(0x88780064);
constexpr int32_t kDSErrNoDriver = static_cast<int32_t>(0x88780078);
constexpr int32_t kDSErrBufferLost = static_cast<int32_t>(0x88780096);
constexpr int32_t kDSErrInvalidCall = static_cast<int32_t>(0x88780032);
constexpr int32_t kDSErrOutOfMemory = static_cast<int32_t>(0x8007000E);

// Capability flags.
constexpr uint32_t kDSCapsPrimaryStereo = 0x2;
constexpr uint32_t kDSCapsPrimary16Bit = 0x8;
constexpr uint32_t kDSCapsContinuousRate = 0x10;
constexpr uint32_t kDSCapsEmulDriver = 0x20;

// Buffer flags.
constexpr uint32_t kDSBCapsPrimaryBuffer = 0x1;
constexpr uint32_t kDSBCapsStatic = 0x2;
constexpr uint32_t kDSBCapsGetCurrentPosition2 = 0x10000;
constexpr uint32_t kDSBCapsGlobalFocus = 0x8000;
constexpr uint32_t kDSBPlayLooping = 0x1;
constexpr uint32_t kDSSCLPriority = 2;

struct TGuid
{
    uint32_t fData1;
    uint16_t fData2;
    uint16_t fData3;
    uint8_t fData4[8];
};

struct TDSCaps
{
    uint32_t fSize;
    uint32_t fFlags;
    uint32_t fMinSecondaryRate;
    uint32_t fMaxSecondaryRate;
    uint32_t fOther[20];
};
static_assert(sizeof(TDSCaps) == 96);

struct TDSBufferDesc
{
    uint32_t fSize;
    uint32_t fFlags;
    uint32_t fBufferBytes;
    uint32_t fReserved;
    TWaveFormat* fFormat;
};
static_assert(sizeof(TDSBufferDesc) == 24);

class IDirectSoundBuffer
{
public:
    virtual int32_t GetCurrentPosition(uint32_t* playBytes, uint32_t* writeBytes) = 0;
    virtual int32_t SetFormat(const TWaveFormat* format) = 0;
    virtual int32_t GetFormat(TWaveFormat* format, uint32_t size, uint32_t* written) = 0;
    virtual int32_t Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    virtual int32_t Stop() = 0;
    virtual int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                         uint32_t* secondBytes, uint32_t flags) = 0;
    virtual int32_t Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) = 0;
    virtual int32_t Restore() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IDirectSoundBuffer() = default;
};

class IDirectSound
{
public:
    virtual int32_t GetCaps(TDSCaps* caps) = 0;
    virtual int32_t SetCooperativeLevel(void* window, uint32_t level) = 0;
    virtual int32_t CreateSoundBuffer(const TDSBufferDesc* desc, IDirectSoundBuffer** buffer, void* outer) = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IDirectSound() = default;
};

using TDSEnumerateCallback = int (*)(const TGuid* guid, const char16_t* description, const char16_t* module,
                                     void* context);

// The entry points the family resolves; a null table stands for a machine without the library.
struct TDirectSoundLibrary
{
    int32_t (*fCreate)(const TGuid* guid, IDirectSound** object, void* outer);
    int32_t (*fCaptureCreate)(const TGuid* guid, void** object, void* outer);
    int32_t (*fEnumerate)(TDSEnumerateCallback callback, void* context);
    int32_t (*fCaptureEnumerate)(TDSEnumerateCallback callback, void* context);
};

const TDirectSoundLibrary* LoadDirectSoundLibrary();
// Tests replace the library (null: absent); LoadDirectSoundLibrary answers it from then on.
void SetDirectSoundLibrary(const TDirectSoundLibrary* library);
const TDirectSoundLibrary* GetBuiltinDirectSoundLibrary();

// Marks every live secondary buffer lost (as when another program takes the device), and
// decides whether Restore succeeds.
void LoseDirectSoundBuffers();
void SetDirectSoundRestoreFails(bool fails);

} // namespace NSWinAudio
