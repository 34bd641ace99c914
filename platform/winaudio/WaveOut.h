// A waveOut-shaped output queue over the audio-device layer: the caller writes prepared
// buffers of 16-bit stereo PCM, the device plays them in order and marks each one done in its
// header flags, which the caller polls. Result codes and flag values are those the MME driver
// expects of the system's wave-out functions.
#pragma once

#include <atomic>
#include <cstdint>

namespace NSWinAudio {

// Results.
constexpr uint32_t kMMSysErrNoError = 0;
constexpr uint32_t kMMSysErrError = 1;
constexpr uint32_t kMMSysErrBadDeviceId = 2;
constexpr uint32_t kMMSysErrNotEnabled = 3;
constexpr uint32_t kMMSysErrAllocated = 4;
constexpr uint32_t kMMSysErrInvalHandle = 5;
constexpr uint32_t kMMSysErrNoDriver = 6;
constexpr uint32_t kMMSysErrNoMem = 7;
constexpr uint32_t kMMSysErrNotSupported = 8;
constexpr uint32_t kMMSysErrInvalFlag = 10;
constexpr uint32_t kMMSysErrInvalParam = 11;
constexpr uint32_t kWaveErrBadFormat = 32;
constexpr uint32_t kWaveErrStillPlaying = 33;
constexpr uint32_t kWaveErrUnprepared = 34;

// Open flags.
constexpr uint32_t kWaveFormatQuery = 0x0001;
constexpr uint32_t kWaveAllowSync = 0x0002;

// Header flags.
constexpr uint32_t kWaveHeaderDone = 0x0001;
constexpr uint32_t kWaveHeaderPrepared = 0x0002;
constexpr uint32_t kWaveHeaderInQueue = 0x0010;

// Format bits of the capabilities: 16-bit stereo at 11.025, 22.05 and 44.1 kHz.
constexpr uint32_t kWaveFormat1S16 = 0x0008;
constexpr uint32_t kWaveFormat2S16 = 0x0080;
constexpr uint32_t kWaveFormat4S16 = 0x0800;

constexpr uint16_t kWaveFormatPCM = 1;

struct TWaveFormat
{
    uint16_t fFormatTag;
    uint16_t fChannels;
    uint32_t fSamplesPerSec;
    uint32_t fAvgBytesPerSec;
    uint16_t fBlockAlign;
    uint16_t fBitsPerSample;
    uint16_t fExtraSize;
};

struct TWaveOutCaps
{
    uint16_t fManufacturerId;
    uint16_t fProductId;
    uint32_t fDriverVersion; // major in the high byte, minor in the low byte
    char16_t fProductName[32];
    uint32_t fFormats;
    uint16_t fChannels;
    uint16_t fReserved;
    uint32_t fSupport;
};
static_assert(sizeof(TWaveOutCaps) == 84);

struct TWaveHeader
{
    char* fData{nullptr};
    uint32_t fBufferLength{0}; // bytes
    uint32_t fBytesRecorded{0};
    uintptr_t fUser{0};
    // Written by the device thread while queued, polled by the writer.
    std::atomic<uint32_t> fFlags{0};
    uint32_t fLoops{0};
    TWaveHeader* fNext{nullptr}; // the device's queue link: writing allocates nothing
};

class CWaveOut;
using HWaveOut = CWaveOut*;

uint32_t WaveOutGetNumDevs();
uint32_t WaveOutGetDevCaps(uint32_t device, TWaveOutCaps* caps, uint32_t capsSize);
// With kWaveFormatQuery only asks whether the format plays; `handle` may then be null.
uint32_t WaveOutOpen(HWaveOut* handle, uint32_t device, const TWaveFormat* format, uint32_t flags);
uint32_t WaveOutClose(HWaveOut handle);
uint32_t WaveOutPrepareHeader(HWaveOut handle, TWaveHeader* header, uint32_t headerSize);
uint32_t WaveOutUnprepareHeader(HWaveOut handle, TWaveHeader* header, uint32_t headerSize);
uint32_t WaveOutWrite(HWaveOut handle, TWaveHeader* header, uint32_t headerSize);
uint32_t WaveOutPause(HWaveOut handle);
uint32_t WaveOutRestart(HWaveOut handle);
uint32_t WaveOutReset(HWaveOut handle);

} // namespace NSWinAudio
