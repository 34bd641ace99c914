/*
 * Turns interleaved floats into big-endian integer samples inside an AIFF container.
 * OpenFrameWriter checks the format and has Open lay down everything before the samples, leaving
 * the SSND chunk open. WriteFrames appends to that chunk; Finish ends it and adds the COMM chunk,
 * which needs the final frame count. fOpenMedia ties the steps together: while it is null, before
 * Open completes and once closing has begun, both calls are refused.
 */
#include "libs/pelvo/FrameWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "libs/pelvo/ByteOrder.h"
#include "libs/pelvo/CountedString.h"
#include "libs/pelvo/Extended.h"
#include "libs/pelvo/FormatRules.h"
#include "libs/pelvo/PelvoErrors.h"

#include "base/SampleRounding.h"

namespace NSPelvoInternal {

using namespace NSPelvo;
using namespace NSTrasko;

namespace {

constexpr uint32_t kMaxBlockSamples = 32767;
constexpr int64_t kCOMMChunkBytes = 8 + 18;

// Pads each entry to an even length. The parity test looks at the whole vector, which works
// because the caller starts it with a two-byte count.
void AppendMarker(std::vector<uint8_t>& data, uint16_t id, uint32_t position, const std::string& name)
{
    uint8_t head[6];
    WriteBE16(head, id);
    WriteBE32(head + 2, position);
    data.insert(data.end(), head, head + 6);
    const std::vector<uint8_t> counted = TextToCountedString(name);
    data.insert(data.end(), counted.begin(), counted.end());
    if (data.size() & 1)
        data.push_back(0);
}

// The buffer has one byte of slack after the last sample for the four-byte stores.
void ConvertSamples(uint16_t bits, const float* in, uint8_t* out, size_t count)
{
    const uint32_t bytesPerSample = bits == 8 ? 1 : bits == 16 ? 2 : 3;
    // 20 and 22 bits keep the top bits of the 24-bit value and clear the rest.
    const uint32_t mask = bits == 20 ? ~0xFu : bits == 22 ? ~0x3u : ~0u;
    int32_t values[1024];
    for (size_t done = 0; done < count;) {
        const size_t n = std::min<size_t>(count - done, 1024);
        NSCorvel::FloatsToSamples24(in + done, values, n);
        uint8_t* o = out + done * bytesPerSample;
        // Each width keeps the top bits of the 24-bit value: 0x123456 is stored as 12 for 8 bits,
        // 12 34 for 16 and 12 34 50 for 20.
        switch (bits) {
        case 8:
            for (size_t i = 0; i < n; ++i)
                o[i] = uint8_t(values[i] >> 16);
            break;
        case 16:
            for (size_t i = 0; i < n; ++i) {
                const uint16_t word = __builtin_bswap16(uint16_t(values[i] >> 8));
                std::memcpy(o + 2 * i, &word, 2);
            }
            break;
        default:
            for (size_t i = 0; i < n; ++i) {
                // The shift leaves a zero as the fourth byte stored. Samples lie three bytes
                // apart, so the next store overwrites that zero; the loop must run upward.
                const uint32_t word = __builtin_bswap32((uint32_t(values[i]) & mask) << 8);
                std::memcpy(o + 3 * i, &word, 4);
            }
            break;
        }
        done += n;
    }
}

} // namespace

// The format code doubles as the bit depth, which holds because OpenFrameWriter refuses the
// little-endian code.
CFrameWriterImpl::CFrameWriterImpl(IByteWriter* sink, const CFormat& format)
    : fMedia(sink), fWriter(fMedia), fFormat(format), fBitsPerSample(uint16_t(format.fFormatCode))
{
    fFormat.fFrameCount = 0;
}

bool CFrameWriterImpl::IsValid() const { return IsValidFormat(fFormat, false); }

void CFrameWriterImpl::Open(const CAppChunk* appChunk)
{
    fWriter.BeginForm(kFORMCode, kAIFFCode);

    const bool hasLoop = fFormat.fLoopKind == kLoopKindMarkers || fFormat.fLoopKind == kLoopKindLooping;
    const bool hasInstrument = fFormat.fHasInstrument != 0;
    if (hasLoop) {
        std::vector<uint8_t> mark = {0, 2};
        AppendMarker(mark, 1, fFormat.fLoopStart, "Loop Start");
        AppendMarker(mark, 2, fFormat.fLoopEnd, "Loop End");
        fWriter.WriteChunk(kMARKCode, mark.data(), int64_t(mark.size()));
    }
    if (hasLoop || hasInstrument) {
        // These defaults stand when there is a loop but no instrument: base note 60, notes 0 to
        // 127, velocities 1 to 127. The gain and the release loop stay zero.
        uint8_t inst[20] = {60, 0, 0, 127, 1, 127};
        if (hasInstrument) {
            inst[0] = uint8_t(fFormat.fBaseNote);
            inst[1] = uint8_t(fFormat.fDetune);
            inst[2] = uint8_t(fFormat.fLowNote);
            inst[3] = uint8_t(fFormat.fHighNote);
        }
        if (hasLoop) {
            // A markers-only loop gets play mode 0 but still names markers 1 and 2, the ids
            // written to the MARK chunk above.
            const uint16_t playMode = fFormat.fLoopKind == kLoopKindMarkers            ? 0
                                      : fFormat.fLoopDirection == kLoopForwardBackward ? 2
                                                                                       : 1;
            WriteBE16(inst + 8, playMode);
            WriteBE16(inst + 10, 1);
            WriteBE16(inst + 12, 2);
        }
        fWriter.WriteChunk(kINSTCode, inst, sizeof inst);
    }
    if (appChunk) {
        // Leave room for the chunk headers that follow, so the file stays readable.
        const int64_t end = fMedia.GetPosition() + 8 + 4 + int64_t(appChunk->fSize) + 1 + 16 + kCOMMChunkBytes;
        // Beyond the application data the sum allows 55 bytes: 12 for the APPL header and
        // signature, 1 for padding, 16 for the SSND header with its two words and 26 for COMM.
        // Null data is accepted only with size 0.
        if (end > kMaxFileSize || (appChunk->fSize != 0 && appChunk->fData == 0))
            throw XMyInvalidArgmuent();
        uint8_t signature[4];
        WriteBE32(signature, appChunk->fSignature);
        fWriter.BeginChunk(kAPPLCode);
        fWriter.WriteBytes(4, signature);
        fWriter.WriteBytes(appChunk->fSize, reinterpret_cast<const void*>(static_cast<uintptr_t>(appChunk->fData)));
        fWriter.EndChunk();
    }

    fFormat.fFrameCount = 0;
    fWriter.BeginChunk(kSSNDCode);
    fMedia.WriteU32(0); // offset
    fMedia.WriteU32(0); // block size
    fSoundDataStart = fMedia.GetPosition();
    fOpenMedia = &fMedia;
}

uint32_t CFrameWriterImpl::WriteFrames(uint32_t count, const float* frames)
{
    return CallGuarded([&] {
        Write(count, frames);
        return uint32_t(kPelvoNoError);
    });
}

// Every check comes before the first byte is written, so a refused call changes neither the medium
// nor the frame count.
void CFrameWriterImpl::Write(uint32_t count, const float* frames)
{
    if (!fOpenMedia)
        throw XIllegalCallSequence();
    if (!frames && count != 0)
        throw XMyInvalidArgmuent();
    if (count == 0)
        return;
    if (count > 2147483647u)
        throw XMyInvalidArgmuent();
    if (uint64_t(fFormat.fFrameCount) + count > 2147483647u || !FitsSizeLimit(fFormat, count))
        throw XIllegalCallSequence();
    const uint32_t bytesPerSample = BytesPerSample(fFormat.fFormatCode);
    const uint64_t bytesPerFrame = GetBytesPerFrame(fFormat);
    const int64_t soundEnd = fSoundDataStart + int64_t((uint64_t(fFormat.fFrameCount) + count) * bytesPerFrame);
    // Keeps 27 bytes free for a pad byte and the COMM chunk, so the samples may end at 2147483620
    // at most.
    if (soundEnd + 1 + kCOMMChunkBytes > kMaxFileSize)
        throw XIllegalCallSequence();

    // Counts samples, not frames, so a block may end inside a frame: with two channels, 32767
    // samples stop after the first channel's sample and the next block resumes with the second.
    uint64_t remaining = uint64_t(count) * fFormat.fChannels;
    const size_t blockSamples = size_t(std::min<uint64_t>(remaining, kMaxBlockSamples));
    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(blockSamples * bytesPerSample + 1);
    while (remaining != 0) {
        const size_t samples = size_t(std::min<uint64_t>(remaining, kMaxBlockSamples));
        ConvertSamples(fBitsPerSample, frames, bytes.get(), samples);
        fOpenMedia->Write(int64_t(samples) * bytesPerSample, bytes.get());
        frames += samples;
        remaining -= samples;
    }
    fFormat.fFrameCount += count;
}

// When the format check fails, the writer stays open and Finish can be called again after more
// frames. After a success, a second call is refused.
uint32_t CFrameWriterImpl::Finish()
{
    return CallGuarded([&] {
        Close();
        return uint32_t(kPelvoNoError);
    });
}

void CFrameWriterImpl::Close()
{
    // A loop beyond the frames written so far: more frames may still come.
    if (!fOpenMedia || !IsValidFormat(fFormat, true))
        throw XIllegalCallSequence();
    // Closed before the size is patched: after a failed patch the position is no longer where
    // frames go, and a retried WriteFrames must not write over the chunk headers.
    fOpenMedia = nullptr;
    // Must come before the COMM chunk, since the chunk writer allows only one open chunk at a
    // time.
    fWriter.EndChunk();

    uint8_t comm[18];
    WriteBE16(comm, uint16_t(fFormat.fChannels));
    WriteBE32(comm + 2, fFormat.fFrameCount);
    WriteBE16(comm + 6, fBitsPerSample);
    DoubleToExtended(double(fFormat.fSampleRate), comm + 8);
    fWriter.WriteChunk(kCOMMCode, comm, sizeof comm);
    fWriter.EndForm();
}

CFrameWriterImpl* OpenFrameWriter(IByteWriter* sink, const CFormat& format, const CAppChunk* appChunk)
{
    if (!IsValidFormat(format, false))
        throw XMyInvalidArgmuent();
    if (format.fChannels < 1 || format.fChannels > 32767 || format.fFormatCode == kFormat16BitLittleEndian)
        throw XUnsupportedFormat();
    // Deletes the writer if Open throws; on success the caller takes ownership.
    std::unique_ptr<CFrameWriterImpl> writer(new CFrameWriterImpl(sink, format));
    writer->Open(appChunk);
    return writer.release();
}

} // namespace NSPelvoInternal
