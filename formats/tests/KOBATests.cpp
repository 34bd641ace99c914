/*
 * Checks the KOBA codec from single bits up to whole samples. The helpers compress a sample into
 * bytes and decode them with the fast decoder; the tests compare the result with the original
 * samples, with the reference decoder and with streams stored in a data file. Decoders keep their
 * state from call to call, so the same stream is decoded in several block sizes and must give the
 * same samples. Other tests feed cut or corrupt data, or stop a compression midway, and check
 * which exception comes out.
 */
#include "formats/koba/CInputBitStream.h"
#include "formats/koba/CKOBACompressor.h"
#include "formats/koba/CKOBADecompressor.h"
#include "formats/koba/COptimizedKOBADecompressor.h"
#include "formats/koba/COutputBitStream.h"
#include "formats/koba/KOBACompressWaveSample.h"

#include "TestMaterial.h"

#include "base/Exceptions.h"
#include "framework/tests/FakeProgramServices.h"
#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const NSTrasko::COwnedMemoryMedia& media)
{
    // Copies the bytes, so the result stays valid after the media is gone.
    return std::vector<uint8_t>(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

std::vector<uint8_t> Compress(const CABCWaveSample& sample)
{
    NSTrasko::COwnedMemoryMedia media;
    KOBACompressWaveSample(sample, media);
    return Bytes(media);
}

// The bits that one value takes with parameter m, as '0' and '1' in writing order.
std::string CodeBits(uint32_t value, uint32_t m)
{
    NSTrasko::COwnedMemoryMedia media;
    int64_t bitCount = 0;
    {
        // The inner scope matters: the bit count must be read while the stream exists, and the
        // stream's destructor then flushes the unfinished word into the media, where the loop
        // below reads it.
        COutputBitStream stream(media);
        CKOBACompressor::WriteValue(stream, value, m);
        bitCount = stream.GetWordsWritten() * 32 + stream.GetBitsUsedInCurrentWord();
    }
    std::string bits;
    // Bit 0 is the top bit of the first byte, because words are stored high byte first. A value of
    // 0 with m = 60 has a count of 6 and a first byte of 0x80, which gives "100000"; the padding
    // after it is left out.
    for (int64_t i = 0; i < bitCount; ++i)
        bits += (media.GetBuffer()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return bits;
}

// Decodes a whole stream with the fast decoder into the 24-bit scale of the sample format,
// in blocks of the given size.
std::vector<int32_t> DecodeFast(const std::vector<uint8_t>& stream, int32_t frames, bool stereo, uint32_t depth,
                                int32_t block)
{
    NSTrasko::CMemoryMedia media(static_cast<int64_t>(stream.size()), stream.data());
    // One decoder serves the whole loop, because each call goes on from the bit position and
    // channel states that the call before it left.
    COptimizedKOBADecompressorFromMedia decoder(media);
    const int channels = stereo ? 2 : 1;
    std::vector<int32_t> result(static_cast<size_t>(frames) * channels);
    std::vector<int16_t> scratch16(static_cast<size_t>(block) * channels);
    // The last block may be short: 10 frames in blocks of 7 give calls for 7 and 3.
    for (int32_t done = 0; done < frames; done += block) {
        const int32_t n = std::min(block, frames - done);
        int32_t* out = result.data() + static_cast<size_t>(done) * channels;
        // The pointer that is not null chooses the output width. Neither width is scaled by the
        // decoder, so 16-bit samples are multiplied by 256 here to reach the 24-bit scale: 1189
        // becomes 304384.
        if (depth == 16) {
            stereo ? decoder.DecodeStereo(n, scratch16.data(), nullptr)
                   : decoder.DecodeMono(n, scratch16.data(), nullptr);
            for (int32_t i = 0; i < n * channels; ++i)
                out[i] = scratch16[i] * 256;
        } else {
            stereo ? decoder.DecodeStereo(n, nullptr, out) : decoder.DecodeMono(n, nullptr, out);
        }
    }
    return result;
}

// Puts the channels in the frame order that the fast decoder writes: left, right, left, right.
// Channels are numbered from 1, and a mono sample gives its one channel as it is.
std::vector<int32_t> Interleaved(const CABCWaveSample& sample)
{
    const auto left = ChannelValues(sample, 1);
    if (!sample.IsStereo())
        return left;
    const auto right = ChannelValues(sample, 2);
    std::vector<int32_t> result;
    for (size_t i = 0; i < left.size(); ++i)
        result.push_back(left[i]), result.push_back(right[i]);
    return result;
}

TEST(KOBABitStreams, WordsAreStoredWhenTheNextBitNeedsRoom)
{
    NSTrasko::COwnedMemoryMedia media;
    // Declared after the media and so destroyed before it, because the destructor's flush still
    // writes to the media.
    COutputBitStream output(media);
    for (int i = 0; i < 1024; ++i)
        output.WriteBits(16, 0xA5A5), output.WriteBits(16, uint32_t(i));
    // 1023 words in the buffer; the last one still waits in the accumulator.
    EXPECT_EQ(media.GetSize(), 0);
    EXPECT_EQ(output.GetWordsWritten(), 1024);
    EXPECT_EQ(output.GetBitsUsedInCurrentWord(), 0);
    // Now the buffer holds 4096 bytes; it goes to the media only when a further word comes.
    output.WriteBit(1);
    EXPECT_EQ(media.GetSize(), 0);
    EXPECT_EQ(output.GetWordsWritten(), 1024);
    EXPECT_EQ(output.GetBitsUsedInCurrentWord(), 1);
    // Flush pads the single bit with zeros to a full word, so 4096 + 4 = 4100 bytes are stored and
    // the last word reads 0x80000000.
    output.Flush();
    EXPECT_EQ(media.GetSize(), 4100);
    EXPECT_EQ(NSTrasko::LoadUInt32BE(media.GetBuffer() + 4096), 0x80000000u);

    media.SetPosition(0);
    CInputBitStream input(media);
    EXPECT_EQ(input.ReadBits(16), 0xA5A5u);
    // 16 bits are already read, so 16 + 1023 * 32 more bring the reader to the end of word 1024.
    // The count is still 1024 after the next bit, because it tells words used up, not words begun.
    input.SkipBits(16 + 1023 * 32);
    EXPECT_EQ(input.GetWordsRead(), 1024);
    EXPECT_EQ(input.ReadBit(), 1u);
    EXPECT_EQ(input.GetWordsRead(), 1024);
}

TEST(KOBACode, ValuesTakeTheirCodeBits)
{
    struct Case
    {
        uint32_t value, m;
        const char* bits;
    };
    // A code is a run of zeros for the quotient, a one, then the remainder, whose lowest values
    // take one bit less. With m = 60 the remainders 0 to 3 take five bits and the others, raised
    // by 4, take six: 419 = 6 * 60 + 59 is six zeros, a one and 63 as 111111. After seven zeros
    // the divisor is four times as large, so 420 = 7 * 60 leaves 0 of 240, written in seven bits.
    // With m = 1 there is no remainder until that step.
    const Case cases[] = {
        {0, 60, "100000"},   {3, 60, "100011"},          {4, 60, "1001000"},           {59, 60, "1111111"},
        {60, 60, "0100000"}, {419, 60, "0000001111111"}, {420, 60, "000000010000000"}, {0, 1, "1"},
        {1, 1, "01"},        {6, 1, "0000001"},          {7, 1, "0000000100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeBits(c.value, c.m), c.bits) << c.value << " with m = " << c.m;
        // The reference reader takes the same value back.
        NSTrasko::COwnedMemoryMedia media;
        {
            COutputBitStream stream(media);
            CKOBACompressor::WriteValue(stream, c.value, c.m);
        }
        media.SetPosition(0);
        CInputBitStream input(media);
        EXPECT_EQ(CKOBADecompressor::ReadValue(input, c.m), c.value);
    }
}

TEST(KOBACode, OneWordStreamDecodesTo1189)
{
    // The word fits a starting parameter of 60. Its 14 leading zeros count 7 * 60 + 7 * 240 = 2100
    // and raise the divisor to 960. The ten bits after the one are 0101010110, or 342; less the
    // offset of 64 that is 278. The sum 2378 is twice 1189, the form in which this positive sample
    // is coded.
    const uint32_t word = 0x0002AB00;
    COptimizedKOBADecompressor fromWords;
    fromWords.SetWordBuffer(1, &word);
    int16_t sample16 = 0;
    fromWords.DecodeMono(1, &sample16, nullptr);
    EXPECT_EQ(sample16, 1189);

    // The media decoder reads exactly the one word it needs.
    const uint8_t bytes[] = {0x00, 0x02, 0xAB, 0x00};
    NSTrasko::CMemoryMedia media(4, bytes);
    COptimizedKOBADecompressorFromMedia fromMedia(media);
    // The 32-bit output holds the coded value unchanged, 1189 and not 1189 * 256, because the
    // stream does not tell the decoder a sample depth.
    int32_t sample32 = 0;
    fromMedia.DecodeMono(1, nullptr, &sample32);
    EXPECT_EQ(sample32, 1189);

    // A fresh media over the same bytes, since the one above has been read to its end.
    NSTrasko::CMemoryMedia again(4, bytes);
    CInputBitStream input(again);
    CKOBADecompressor reference(input, 1);
    int16_t referenceSample = 0;
    reference.Decompress(1, &referenceSample, nullptr);
    EXPECT_EQ(referenceSample, 1189);
}

TEST(KOBACode, SmallStreamsAreExact)
{
    struct Case
    {
        std::vector<int32_t> samples;
        std::vector<uint8_t> bytes;
    };
    // A sample of 0 takes the six bits 100000, padded to the word 0x80000000. The zero word behind
    // each coded sample comes from the second flush, the one at destruction.
    const Case cases[] = {
        // No frames: the flush and the destruction flush each store an empty word.
        {{}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{1189}, {0x00, 0x02, 0xAB, 0x00, 0, 0, 0, 0}},
        {{0}, {0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, int32_t(c.samples.size()), false, 16));
        for (size_t i = 0; i < c.samples.size(); ++i)
            sample->SetInt16(int32_t(i), int16_t(c.samples[i]), 1);
        EXPECT_EQ(Compress(*sample), c.bytes);
    }
}

TEST(KOBACode, ExtremeStereoPairCodesItsDifference)
{
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, 2, true, 16));
    // The channels differ by 32767 - -32768 = 65535 in the first frame and by -65535 in the
    // second. Neither fits in 16 bits, so the difference must be formed and restored in a wider
    // type.
    sample->SetInt16(0, 32767, 1);
    sample->SetInt16(0, -32768, 2);
    sample->SetInt16(1, -32768, 1);
    sample->SetInt16(1, 32767, 2);
    const auto stream = Compress(*sample);
    const auto decoded = DecodeFast(stream, 2, true, 16, 2);
    EXPECT_EQ(decoded, (std::vector<int32_t>{32767 * 256, -32768 * 256, -32768 * 256, 32767 * 256}));
}

// Streams that a reference coder (koba_reference.py, written from the codec's rules alone)
// made for known samples: the compressor must write these bytes, and both decoders must read
// them back. They pin what a round trip cannot: the order chosen on equal averages, the
// parameter's rounding and the stereo difference.
struct GoldenCase
{
    std::string name;
    int channels = 1;
    uint32_t depth = 16;
    int32_t frames = 0;
    std::vector<int32_t> samples; // interleaved, on the sample's own scale
    std::vector<uint8_t> stream;
};

// Reads the cases line by line; the first word of a line tells its kind. A "case" line opens a new
// case, and "samples" and "stream" lines append to the latest one, so long data may be split over
// several lines. Lines of another kind, and data before the first case, are skipped.
std::vector<GoldenCase> ReadGoldenCases()
{
    std::ifstream in(std::string(TAVORIN_SOURCE_DIR) + "/formats/tests/data/koba_golden.txt");
    std::vector<GoldenCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "case") {
            cases.emplace_back();
            fields >> cases.back().name >> cases.back().channels >> cases.back().depth >> cases.back().frames;
        } else if (kind == "samples" && !cases.empty()) {
            for (int32_t value; fields >> value;)
                cases.back().samples.push_back(value);
        } else if (kind == "stream" && !cases.empty()) {
            std::string hex;
            fields >> hex;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                cases.back().stream.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
    }
    return cases;
}

TEST(KOBAGolden, CompressorWritesAndDecodersReadTheReferenceStreams)
{
    const std::vector<GoldenCase> cases = ReadGoldenCases();
    // A file that cannot be opened gives no cases, and this check then fails instead of letting
    // the loop pass without testing.
    ASSERT_EQ(cases.size(), 6u);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool stereo = c.channels == 2;
        ASSERT_EQ(c.samples.size(), size_t(c.frames) * c.channels);
        std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, c.frames, stereo, c.depth));
        for (int channel = 1; channel <= c.channels; ++channel) {
            std::vector<int32_t> values;
            // The file's samples are interleaved, so frame 2 of channel 2 in a stereo case is at
            // index 2 * 2 + 2 - 1 = 5.
            for (int32_t frame = 0; frame < c.frames; ++frame)
                values.push_back(c.samples[size_t(frame) * c.channels + channel - 1]);
            if (c.depth == 24) {
                sample->WriteInt24Run(0, c.frames, values.data(), channel);
            } else {
                for (int32_t frame = 0; frame < c.frames; ++frame)
                    sample->SetInt16(frame, int16_t(values[size_t(frame)]), channel);
            }
        }
        EXPECT_EQ(Compress(*sample), c.stream);

        // The file keeps samples on their own scale, while DecodeFast returns the 24-bit scale, so
        // 16-bit cases are raised before the comparison. The reference decoder below is compared
        // with the unscaled values.
        std::vector<int32_t> expected = c.samples;
        if (c.depth == 16)
            for (int32_t& value : expected)
                value *= 256;
        // Blocks of 1 and 7 frames make the decoder stop and resume inside words; the last size
        // decodes everything in one call.
        for (int32_t block : {1, 7, c.frames})
            EXPECT_EQ(DecodeFast(c.stream, c.frames, stereo, c.depth, block), expected) << "block " << block;

        NSTrasko::CMemoryMedia media(int64_t(c.stream.size()), c.stream.data());
        CInputBitStream input(media);
        CKOBADecompressor reference(input, c.channels);
        // The reference decoder writes each channel to its own array. Both are passed even for
        // mono, where the second is not checked.
        std::vector<int32_t> first(size_t(c.frames)), second(size_t(c.frames));
        reference.Decompress(c.frames, first.data(), second.data());
        for (int32_t frame = 0; frame < c.frames; ++frame) {
            EXPECT_EQ(first[size_t(frame)], c.samples[size_t(frame) * c.channels]) << frame;
            if (stereo) {
                EXPECT_EQ(second[size_t(frame)], c.samples[size_t(frame) * 2 + 1]) << frame;
            }
        }
    }
}

struct RoundTripCase
{
    EMaterial material;
    bool stereo;
    uint32_t depth;
};

class KOBARoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(KOBARoundTrip, DecodesExactlyAndCompressesAgainToTheSameBytes)
{
    const RoundTripCase c = GetParam();
    // Two seconds and 17 frames, 88217 in all, which is not a multiple of 64 or of 4099, so those
    // sizes end in a short block.
    const int32_t frames = 44100 * 2 + 17;
    const auto original = MakeMaterial(c.material, frames, c.stereo, c.depth);
    const auto stream = Compress(*original);
    ASSERT_EQ(stream.size() % 4, 0u);
    EXPECT_EQ(NSTrasko::LoadUInt32BE(stream.data() + stream.size() - 4), 0u) << "the stream ends in a zero word";

    const auto expected = Interleaved(*original);
    // Blocks of 4099 give 21 full calls and one of 2138 frames; 0x100000 is more than the sample
    // holds and decodes it in a single call.
    for (int32_t block : {1, 64, 4099, 0x100000})
        ASSERT_EQ(DecodeFast(stream, frames, c.stereo, c.depth, block), expected) << "block " << block;

    // The reference decoder agrees, into either width.
    NSTrasko::CMemoryMedia media(int64_t(stream.size()), stream.data());
    CInputBitStream input(media);
    CKOBADecompressor reference(input, c.stereo ? 2 : 1);
    std::vector<int32_t> left(frames), right(frames);
    reference.Decompress(frames, left.data(), right.data());
    std::unique_ptr<CABCWaveSample> decoded(CABCWaveSample::Create(44100, frames, c.stereo, c.depth));
    if (c.depth == 24) {
        decoded->WriteInt24Run(0, frames, left.data(), 1);
        if (c.stereo)
            decoded->WriteInt24Run(0, frames, right.data(), 2);
    } else {
        // The reference decoder wrote 16-bit values into 32-bit elements without scaling them, so
        // narrowing them one by one loses nothing.
        std::vector<int16_t> left16(left.begin(), left.end()), right16(right.begin(), right.end());
        decoded->WriteInt16Run(0, frames, left16.data(), 1);
        if (c.stereo)
            decoded->WriteInt16Run(0, frames, right16.data(), 2);
    }
    EXPECT_EQ(Interleaved(*decoded), expected);
    // Equal samples must give equal bytes, so the stream may depend on nothing but the samples.
    EXPECT_EQ(Compress(*decoded), stream);
}

std::vector<RoundTripCase> AllRoundTrips()
{
    // Four materials, two channel layouts and two depths make 16 cases.
    std::vector<RoundTripCase> cases;
    for (EMaterial material : {EMaterial::kNoise, EMaterial::kSilence, EMaterial::kSquare, EMaterial::kLoop})
        for (bool stereo : {false, true})
            for (uint32_t depth : {16u, 24u})
                cases.push_back({material, stereo, depth});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Material, KOBARoundTrip, ::testing::ValuesIn(AllRoundTrips()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             // The suffix must differ for each case and hold only letters, digits
                             // and underscores, or the test framework rejects the suite; hence
                             // layout and depth are joined without separators.
                             return MaterialName(info.param.material) + (info.param.stereo ? "Stereo" : "Mono") +
                                    std::to_string(info.param.depth);
                         });

TEST(KOBACode, LongLoopDecodesTheSameInAnyBlockSize)
{
    // 4321 frames more than the largest block, so that even this size needs a second call that
    // resumes from saved state.
    const int32_t frames = 0x100000 + 4321;
    const auto original = MakeMaterial(EMaterial::kLoop, frames, true, 24, 11);
    const auto stream = Compress(*original);
    const auto expected = Interleaved(*original);
    for (int32_t block : {1, 64, 0x100000})
        ASSERT_EQ(DecodeFast(stream, frames, true, 24, block), expected) << "block " << block;
}

// Hands the decoder a few words at a time, so that codes straddle refills everywhere.
class CTrickleDecoder : public COptimizedKOBADecompressor
{
public:
    CTrickleDecoder(std::vector<uint32_t> words, size_t step) : fWords(std::move(words)), fStep(step) {}

protected:
    void Refill() override
    {
        // With no words left the call goes to the base class, where a decoder that nobody refills
        // reports an underflow. The lines below therefore rely on at least one word being left;
        // five words with a step of 2 arrive as 2, 2 and 1.
        if (fNext >= fWords.size())
            COptimizedKOBADecompressor::Refill();
        const size_t count = std::min(fStep, fWords.size() - fNext);
        SetWordBuffer(int64_t(count), fWords.data() + fNext);
        fNext += count;
    }

private:
    std::vector<uint32_t> fWords;
    size_t fStep;
    // Index of the first word not yet handed out; it grows up to the number of words and never
    // goes back.
    size_t fNext{0};
};

TEST(KOBACode, WordsArrivingInSmallRefillsDecodeTheSame)
{
    const int32_t frames = 20000;
    const auto original = MakeMaterial(EMaterial::kLoop, frames, true, 24, 9);
    const auto stream = Compress(*original);
    std::vector<uint32_t> words(stream.size() / 4);
    // The word buffer takes words as numbers, while the stream stores them high byte first, so the
    // bytes 00 02 AB 00 must become 0x0002AB00 on any processor.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = NSTrasko::LoadUInt32BE(stream.data() + 4 * i);
    for (size_t step : {1, 2, 3, 17}) {
        CTrickleDecoder decoder(words, step);
        std::vector<int32_t> decoded(size_t(frames) * 2);
        // 333 does not divide 20000: after 60 full calls the last one decodes 20 frames. Output
        // moves on by two values per frame.
        for (int32_t done = 0; done < frames; done += 333)
            decoder.DecodeStereo(std::min(333, frames - done), nullptr, decoded.data() + 2 * done);
        EXPECT_EQ(decoded, Interleaved(*original)) << "step " << step;
    }
}

TEST(KOBACode, TruncatedStreamFailsAtTheFirstMissingWord)
{
    const int32_t frames = 5000;
    const auto original = MakeMaterial(EMaterial::kLoop, frames, true, 16);
    auto stream = Compress(*original);

    // Without the final zero word every frame still decodes: it is never read.
    stream.resize(stream.size() - 4);
    EXPECT_EQ(DecodeFast(stream, frames, true, 16, 1), Interleaved(*original));

    // One word less: the frames before the missing word decode, then "bad format", at the
    // same frame as the reference decoder.
    stream.resize(stream.size() - 4);
    // Decodes frame by frame and returns how many came out whole. The count rises only after
    // decodeOne returns, so a frame that throws is not counted. An exception of another type is
    // not caught here and fails the test.
    auto framesBeforeFailure = [&](auto decodeOne) {
        int32_t done = 0;
        try {
            for (; done < frames; ++done)
                decodeOne();
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), "bad format");
            return done;
        }
        ADD_FAILURE() << "no failure";
        return done;
    };
    NSTrasko::CMemoryMedia fastMedia(int64_t(stream.size()), stream.data());
    COptimizedKOBADecompressorFromMedia fast(fastMedia);
    int16_t frame[2];
    const int32_t fastDone = framesBeforeFailure([&] { fast.DecodeStereo(1, frame, nullptr); });
    NSTrasko::CMemoryMedia referenceMedia(int64_t(stream.size()), stream.data());
    CInputBitStream input(referenceMedia);
    CKOBADecompressor reference(input, 2);
    const int32_t referenceDone = framesBeforeFailure([&] { reference.Decompress(1, frame, frame + 1); });
    // A code has at least one bit, so the missing 32-bit word can hold parts of 32 values at most,
    // or 16 stereo frames. A bound of 100 leaves ample room.
    EXPECT_GT(fastDone, frames - 100);
    EXPECT_EQ(fastDone, referenceDone);
}

TEST(KOBACode, CorruptCodesFailInBoundedTime)
{
    // An endless run of zero bits, a run that grows the divisor just past its range, and a
    // word buffer nobody refills.
    const std::vector<uint32_t> zeros(100000, 0);
    // The divisor grows fourfold after every seven zeros, so from 60 it would pass 32 bits at the
    // fourteenth step, after 98 zeros. The refusal must come from that growth, long before the
    // 100000 words are used up, and so is a format violation and not an underflow.
    COptimizedKOBADecompressor fast;
    fast.SetWordBuffer(int64_t(zeros.size()), zeros.data());
    int32_t out[8];
    EXPECT_THROW(fast.DecodeMono(8, nullptr, out), NSCorvel::XFormatViolation);

    std::vector<uint8_t> zeroBytes(400000, 0);
    NSTrasko::CMemoryMedia media(int64_t(zeroBytes.size()), zeroBytes.data());
    CInputBitStream input(media);
    EXPECT_THROW(CKOBADecompressor::ReadValue(input, 60), NSCorvel::XFormatViolation);

    const uint32_t one = 0x80000000u;
    COptimizedKOBADecompressor starved;
    // The first sample takes the six bits 100000 and decodes. The 26 zeros left begin a second
    // code, which needs a word that never comes.
    starved.SetWordBuffer(1, &one);
    EXPECT_THROW(starved.DecodeMono(8, nullptr, out), NSCorvel::XOutOfItems);
    std::string message = "nothing thrown";
    try {
        // A further call on the same decoder still finds no words and fails in the same way.
        starved.DecodeMono(1, nullptr, out);
    } catch (const NSCorvel::XOutOfItems& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "KOBA decompressor underflow");
}

TEST(KOBACode, ParameterZeroIsRefusedOnBothSides)
{
    // Averages that wrapped to a parameter of 0: the code has no form for it.
    TKOBAChannelState states[6] = {};
    NSTrasko::COwnedMemoryMedia media;
    COutputBitStream stream(media);
    CKOBACompressor compressor(stream, 1);
    // Replaces the compressor's starting states with zeros, so this must come before the first
    // sample is coded.
    compressor.CopyStatesIn(states);
    const int16_t sample = 5;
    EXPECT_THROW(compressor.Compress(1, &sample, nullptr), NSCorvel::XUnsupportedFormat);

    // The leading one ends the zero run at once and a second word is ready, so neither a long run
    // nor an underflow can cause the exception; the parameter must.
    const uint32_t words[2] = {0x80000000u, 0};
    COptimizedKOBADecompressor fast;
    fast.CopyStatesIn(states);
    fast.SetWordBuffer(2, words);
    int16_t out = 0;
    EXPECT_THROW(fast.DecodeMono(1, &out, nullptr), NSCorvel::XFormatViolation);
}

// Each form of the fast decoder's block loops the processor has (the portable one, the vector
// ones, the vector one with the codes read in assembly) decodes the same samples and refuses
// the same codes.
TEST(KOBACode, EveryFormOfTheBlockLoopsDecodesTheSame)
{
    using EPath = COptimizedKOBADecompressor::EPath;
    // The path is shared by the decoders of the whole process. The destructor puts the old one
    // back even when an ASSERT leaves the test early, so later tests run with the form they would
    // have had.
    struct CRestorePath
    {
        EPath path = COptimizedKOBADecompressor::GetPath();
        ~CRestorePath() { COptimizedKOBADecompressor::SetPath(path); }
    } restore;
    struct Case
    {
        EMaterial material;
        bool stereo;
        uint32_t depth;
    };
    const Case cases[] = {{EMaterial::kLoop, true, 16}, {EMaterial::kNoise, false, 24}, {EMaterial::kSquare, true, 24}};
    const int32_t frames = 30011;
    int forms = 0;
    for (EPath path : {EPath::kPortable, EPath::kVector, EPath::kVectorAssembly}) {
        // SetPath returns false for a form this processor cannot run; that form is skipped and not
        // counted.
        if (!COptimizedKOBADecompressor::SetPath(path))
            continue;
        ++forms;
        SCOPED_TRACE(COptimizedKOBADecompressor::GetPathName(path));
        EXPECT_EQ(COptimizedKOBADecompressor::GetPath(), path);
        for (const Case& c : cases) {
            const auto original = MakeMaterial(c.material, frames, c.stereo, c.depth, 5);
            const auto stream = Compress(*original);
            for (int32_t block : {1, 4099})
                ASSERT_EQ(DecodeFast(stream, frames, c.stereo, c.depth, block), Interleaved(*original))
                    << MaterialName(c.material) << " block " << block;
        }
        // Long runs of zeros and a parameter of 0 are refused.
        const std::vector<uint32_t> zeros(1000, 0);
        COptimizedKOBADecompressor fast;
        fast.SetWordBuffer(int64_t(zeros.size()), zeros.data());
        int32_t out[8];
        EXPECT_THROW(fast.DecodeStereo(4, nullptr, out), NSCorvel::XFormatViolation);
        TKOBAChannelState states[6] = {};
        const uint32_t words[2] = {0x80000000u, 0};
        COptimizedKOBADecompressor wrapped;
        wrapped.CopyStatesIn(states);
        wrapped.SetWordBuffer(2, words);
        EXPECT_THROW(wrapped.DecodeMono(1, nullptr, out), NSCorvel::XFormatViolation);
    }
    // Guards against a run in which every form was skipped and nothing was compared.
    EXPECT_GE(forms, 1);
}

TEST(KOBACode, CompressionReportsProgressAndStopsBetweenBlocks)
{
    NSTestSupport::CFakeProgramServices services;
    // One frame more than 0x100000, so that the compressor needs a second block.
    const auto sample = MakeMaterial(EMaterial::kSilence, 0x100000 + 1, false, 16);
    {
        const auto operation = services.BeginLengthyOperation(u"Save", true);
        NSTrasko::COwnedMemoryMedia media;
        KOBACompressWaveSample(*sample, media, operation.get());
        // After the first block 1048576 of 1048577 frames are done, which is 999 in thousandths,
        // rounded down.
        EXPECT_EQ(services.GetLastRecord().fProgress, (std::vector<uint32_t>{0, 0, 999, 1000}));
    }
    int asked = 0;
    // The second question is answered with a stop, so the compression gets past its first block
    // before it ends.
    services.SetStopRequester([&] { return ++asked == 2; });
    {
        const auto operation = services.BeginLengthyOperation(u"Save", true);
        NSTrasko::COwnedMemoryMedia media;
        try {
            KOBACompressWaveSample(*sample, media, operation.get());
            ADD_FAILURE() << "no stop";
        } catch (const NSCorvel::XAbort& error) {
            EXPECT_STREQ(error.what(), "stopped by lop");
        }
        // The first block was written and flushed.
        EXPECT_GT(media.GetSize(), 8);
    }
}

} // namespace
