// KOBA and libFLAC decoding the same 16-bit stereo audio in one process, from memory into an
// interleaved 16-bit block buffer, under the same conditions. Counters are frames per second.
//
//   koba_flac_bench --wav FILE [benchmark flags]
//
// The file (16-bit stereo WAV, for instance from bench/make-drum-loop.py) is read with
// libsndfile, compressed once with each codec (libFLAC at its default level), then decoded
// repeatedly. Without --wav, 30 seconds of the synthetic loop are used.
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>

#include "StereoWav.h"

#include "base/ProcessStartUp.h"

#include "formats/koba/COptimizedKOBADecompressor.h"
#include "formats/koba/KOBAChannelState.h"
#include "formats/koba/KOBACompressWaveSample.h"
#include "formats/tests/TestMaterial.h"

#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// One global input, held as raw frames and as a compressed stream for each codec, feeds everything
// here. main fills it in order: the frames from a WAV file or the synthetic loop, then the two
// streams made from them. Each KOBA path that can be selected, and libFLAC, must then reproduce
// the frames exactly before the benchmarks run; a mismatch ends the program with exit code 1. The
// KOBA path is a setting shared by the whole process, so code that changes it puts the earlier one
// back.
struct CInput
{
    int32_t frames = 0;
    std::vector<int16_t> pcm; // interleaved stereo
    std::vector<uint8_t> koba;
    std::vector<uint8_t> flac;
};

// Filled by main before the benchmarks run and only read by them. The PCM vector holds two values
// per frame, and the decoding checks and the write callback rely on that.
CInput gInput;

// The rate is taken because the call asks for it; nothing further on uses it.
bool ReadWav(const char* path)
{
    uint32_t rate = 0;
    return ReadStereoWav(path, gInput.pcm, gInput.frames, rate);
}

void MakeSynthetic()
{
    gInput.frames = 44100 * 30;
    std::unique_ptr<CABCWaveSample> sample = MakeMaterial(EMaterial::kLoop, gInput.frames, true, 16, 3);
    gInput.pcm.resize(size_t(gInput.frames) * 2);
    sample->ReadStereoInt16Run(0, gInput.frames, gInput.pcm.data());
}

void CompressKOBA()
{
    // The compressor takes a wave sample, not bare frames, so the PCM is first copied into one.
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, gInput.frames, true, 16));
    sample->WriteStereoInt16Run(0, gInput.frames, gInput.pcm.data());
    NSTrasko::COwnedMemoryMedia media;
    KOBACompressWaveSample(*sample, media);
    gInput.koba.assign(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

// Called by libFLAC as encoded bytes become ready; client is the vector handed to init_stream.
// Appending is enough because the encoder gets no seek callback and so cannot go back to rewrite
// earlier bytes.
FLAC__StreamEncoderWriteStatus AppendEncoded(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                             uint32_t, uint32_t, void* client)
{
    auto* out = static_cast<std::vector<uint8_t>*>(client);
    out->insert(out->end(), buffer, buffer + bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

bool CompressFLAC()
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, 44100);
    // The stream header cannot be updated at the end without a seek callback, so the frame count
    // has to be given beforehand.
    FLAC__stream_encoder_set_total_samples_estimate(encoder, uint64_t(gInput.frames));
    bool ok = FLAC__stream_encoder_init_stream(encoder, AppendEncoded, nullptr, nullptr, nullptr, &gInput.flac) ==
              FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    // libFLAC takes 32-bit values, so the 16-bit samples are widened piece by piece. The last
    // piece may be short: 1323000 frames make 161 full pieces of 8192 and one of 4088.
    std::vector<FLAC__int32> piece(8192 * 2);
    for (int32_t done = 0; ok && done < gInput.frames; done += 8192) {
        const int32_t n = std::min(8192, gInput.frames - done);
        for (int32_t i = 0; i < n * 2; ++i)
            piece[size_t(i)] = gInput.pcm[size_t(done) * 2 + size_t(i)];
        ok = FLAC__stream_encoder_process_interleaved(encoder, piece.data(), uint32_t(n));
    }
    // finish stands to the left of && so that it runs even after a failed piece. It also encodes
    // what is still buffered, so the stream is complete only after it succeeds.
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    return ok;
}

// Both decoders must give back the input exactly before their speed means anything.
bool KOBADecodesTheInput()
{
    NSTrasko::CMemoryMedia media(int64_t(gInput.koba.size()), gInput.koba.data());
    COptimizedKOBADecompressorFromMedia decoder(media);
    std::vector<int16_t> out(gInput.pcm.size());
    // Each block lands at twice its first frame's index, as a frame is two values. Cutting the
    // last request to the frames that remain keeps the decoder from writing past the end of the
    // vector.
    for (int32_t done = 0; done < gInput.frames; done += NSKOBA::kBlockFrames)
        decoder.DecodeStereo(std::min(NSKOBA::kBlockFrames, gInput.frames - done), out.data() + size_t(done) * 2,
                             nullptr);
    return out == gInput.pcm;
}

void SetCounters(benchmark::State& state, size_t compressed)
{
    state.counters["frames/s"] =
        benchmark::Counter(double(gInput.frames) * double(state.iterations()), benchmark::Counter::kIsRate);
    // PCM bytes, two per sample, over compressed bytes: the 30-second loop has 5292000 bytes of
    // PCM, so a stream of 2646000 bytes gives 2.
    state.counters["ratio"] = double(gInput.pcm.size() * 2) / double(compressed);
}

void KOBADecode(benchmark::State& state)
{
    // KOBAPath/N runs form N of the decoder's block loops; KOBADecode the one chosen at start.
    const auto chosen = COptimizedKOBADecompressor::GetPath();
    // An argument of -1 keeps the path already in force; 0 or more is the number of an EPath, as
    // main registers it.
    if (state.range(0) >= 0)
        COptimizedKOBADecompressor::SetPath(COptimizedKOBADecompressor::EPath(state.range(0)));
    const int32_t block = NSKOBA::kBlockFrames;
    // Room for one block is enough, since each block overwrites the one before and the samples are
    // not compared here.
    std::vector<int16_t> out(size_t(block) * 2);
    for (auto _ : state) {
        NSTrasko::CMemoryMedia media(int64_t(gInput.koba.size()), gInput.koba.data());
        COptimizedKOBADecompressorFromMedia decoder(media);
        for (int32_t done = 0; done < gInput.frames; done += block) {
            decoder.DecodeStereo(std::min(block, gInput.frames - done), out.data(), nullptr);
            benchmark::DoNotOptimize(out.data());
        }
    }
    // Without this, the next benchmark would run on the path this one selected.
    COptimizedKOBADecompressor::SetPath(chosen);
    SetCounters(state, gInput.koba.size());
}

// State that both libFLAC callbacks reach through the client pointer: reading moves position
// through bytes it does not own, writing fills out and counts frames. It is initialised by
// position in braces, so a change in the order of the members must be carried into both places
// that create one.
struct CFLACReader
{
    const uint8_t* data;
    size_t size;
    size_t position;
    std::vector<int16_t> out;
    // Frames delivered so far, which is also where the next block is compared in the input. It has
    // to go back to 0 together with position before another pass.
    int64_t frames;
    // Set to compare the decoded frames with the input; cleared by a difference.
    bool check = false;
};

// On entry bytes holds the room in the buffer, on return the count delivered. With 10000 bytes
// left and room for 8192, successive calls give 8192, 1808 and then 0, which is reported as the
// end of the stream.
FLAC__StreamDecoderReadStatus ReadEncoded(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
    auto* reader = static_cast<CFLACReader*>(client);
    const size_t n = std::min(*bytes, reader->size - reader->position);
    std::memcpy(buffer, reader->data + reader->position, n);
    reader->position += n;
    *bytes = n;
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// Interleaves into 16-bit frames, as KOBA's decoder writes them.
FLAC__StreamDecoderWriteStatus WriteDecoded(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                            const FLAC__int32* const buffer[], void* client)
{
    auto* reader = static_cast<CFLACReader*>(client);
    const uint32_t n = frame->header.blocksize;
    // A block that would run past the input's frame count stops the decoder, as the comparison
    // below would otherwise read beyond the PCM vector.
    if (reader->frames + n > gInput.frames)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // The buffer grows to the largest block met and is then kept, so later blocks need no
    // allocation.
    if (reader->out.size() < size_t(n) * 2)
        reader->out.resize(size_t(n) * 2);
    int16_t* out = reader->out.data();
    for (uint32_t i = 0; i < n; ++i) {
        // The narrowing loses nothing, because the stream was encoded from 16-bit samples.
        out[2 * i] = int16_t(buffer[0][i]);
        out[2 * i + 1] = int16_t(buffer[1][i]);
    }
    benchmark::DoNotOptimize(out);
    // After the first difference check stays false and later blocks are not compared, so a
    // matching block cannot hide an earlier mismatch.
    if (reader->check)
        reader->check = std::equal(out, out + size_t(n) * 2, gInput.pcm.data() + size_t(reader->frames) * 2);
    reader->frames += n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC does not initialise a decoder without an error callback. This one does nothing; the
// callers judge by return values and the frame count.
void IgnoreError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

bool FLACDecodesTheInput()
{
    CFLACReader reader{gInput.flac.data(), gInput.flac.size(), 0, {}, 0, true};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    const bool ok =
        FLAC__stream_decoder_init_stream(decoder, ReadEncoded, nullptr, nullptr, nullptr, nullptr, WriteDecoded,
                                         nullptr, IgnoreError, &reader) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_delete(decoder);
    // All three conditions are needed: a decode that ends early can succeed and match as far as it
    // went, and only the frame count gives it away.
    return ok && reader.check && reader.frames == gInput.frames;
}

void FLACDecode(benchmark::State& state)
{
    CFLACReader reader{gInput.flac.data(), gInput.flac.size(), 0, {}, 0, false};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // The stream's checksum is not checked: KOBA has none to check either.
    FLAC__stream_decoder_set_md5_checking(decoder, false);
    for (auto _ : state) {
        // Both counters restart with each pass. If frames were left at its final value, the write
        // callback would abort on the first block of the second pass.
        reader.position = 0;
        reader.frames = 0;
        if (FLAC__stream_decoder_init_stream(decoder, ReadEncoded, nullptr, nullptr, nullptr, nullptr, WriteDecoded,
                                             nullptr, IgnoreError, &reader) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
            !FLAC__stream_decoder_process_until_end_of_stream(decoder) || reader.frames != gInput.frames) {
            state.SkipWithError("libFLAC decoding failed");
            break;
        }
        // Returns the decoder to its uninitialised state, which init_stream requires on the next
        // pass; the decoder object itself is reused.
        FLAC__stream_decoder_finish(decoder);
    }
    FLAC__stream_decoder_delete(decoder);
    SetCounters(state, gInput.flac.size());
}

// The model name and family of the first processor, as /proc/cpuinfo gives them.
std::string ProcessorName()
{
    std::ifstream info("/proc/cpuinfo");
    std::string line, model, family;
    while (std::getline(info, line) && (model.empty() || family.empty())) {
        // Skips the colon and the blank after it, so a line ending in ": 25" gives "25".
        const auto value = [&] { return line.substr(line.find(':') + 2); };
        if (model.empty() && line.rfind("model name", 0) == 0)
            model = value();
        else if (family.empty() && line.rfind("cpu family", 0) == 0)
            family = value();
    }
    // If the file cannot be opened or lacks these lines, both parts stay empty and the result is "
    // (family )".
    return model + " (family " + family + ")";
}

} // namespace

int main(int argc, char** argv)
{
    const NSCorvel::CProcessStartUp startUp;
    // Collects the arguments meant for the benchmark library, leaving out --wav and its file. A
    // --wav in last place has no file after it and is passed on like any other argument.
    std::vector<char*> rest{argv[0]};
    const char* wav = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc)
            wav = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (wav && !ReadWav(wav)) {
        std::fprintf(stderr, "koba_flac_bench: %s is not a readable 16-bit stereo WAV\n", wav);
        return 1;
    }
    if (!wav)
        MakeSynthetic();
    CompressKOBA();
    if (!CompressFLAC()) {
        std::fprintf(stderr, "koba_flac_bench: libFLAC encoding failed\n");
        return 1;
    }
    using EPath = COptimizedKOBADecompressor::EPath;
    const EPath chosen = COptimizedKOBADecompressor::GetPath();
    // A path that SetPath refuses gets neither a check nor a benchmark.
    for (EPath path : {EPath::kPortable, EPath::kVector, EPath::kVectorAssembly}) {
        if (!COptimizedKOBADecompressor::SetPath(path))
            continue;
        if (!KOBADecodesTheInput()) {
            std::fprintf(stderr, "koba_flac_bench: the %s decoder did not give back the input\n",
                         COptimizedKOBADecompressor::GetPathName(path));
            return 1;
        }
        benchmark::RegisterBenchmark((std::string("KOBAPath/") + COptimizedKOBADecompressor::GetPathName(path)).c_str(),
                                     KOBADecode)
            ->Arg(int(path))
            ->Unit(benchmark::kMillisecond);
    }
    // The loop leaves the last accepted path in force. Putting the first one back makes the
    // benchmark registered with -1 run the path chosen at start.
    COptimizedKOBADecompressor::SetPath(chosen);
    if (!FLACDecodesTheInput()) {
        std::fprintf(stderr, "koba_flac_bench: a decoder did not give back the input\n");
        return 1;
    }
    benchmark::AddCustomContext("processor", ProcessorName());
    benchmark::AddCustomContext("koba_path", COptimizedKOBADecompressor::GetPathName(chosen));
    benchmark::RegisterBenchmark("KOBADecode", KOBADecode)->Arg(-1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FLACDecode", FLACDecode)->Unit(benchmark::kMillisecond);
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
