#include "platform/lumso/LumsoImpl.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace NSLumso {

namespace {

// Chunks above this size are refused before libpng allocates them.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(8) << 20;
constexpr uint64_t kMaxDeflateRatio = 1032;
// Pixels of up to this many bytes (2048 x 2048 RGBA) are decoded however well their data is
// compressed; larger ones only as far as the image data could inflate to them.
constexpr uint64_t kAlwaysDecodedBytes = uint64_t(16) << 20;

struct TDecodeState
{
    IByteReader* reader{nullptr};
    int64_t size{0};
    int64_t position{0};
    uint32_t code{kLumsoOK};
    uint32_t width{0};
    uint32_t height{0};
    uint32_t channels{0};
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
};

[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    auto* state = static_cast<TDecodeState*>(png_get_error_ptr(png));
    if (state->code == kLumsoOK)
        state->code = kLumsoFormatViolation;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<TDecodeState*>(png_get_io_ptr(png));
    // A stream that ends early is a corrupt stream.
    if (int64_t(length) > state->size - state->position) {
        state->code = kLumsoFormatViolation;
        png_error(png, "truncated");
    }
    const uint32_t code = state->reader->ReadAt(state->position, int64_t(length), data);
    if (code != kLumsoOK) {
        state->code = code;
        png_error(png, "read");
    }
    state->position += int64_t(length);
}

// The bytes of the image data chunks: the IDAT chunks in a row from the one whose header libpng
// has just read (its eight bytes end at the state's position). Only their headers are read.
// False when the source fails.
bool CountImageDataBytes(TDecodeState& state, uint64_t& total)
{
    constexpr uint32_t kIDAT = 0x49444154;
    total = 0;
    for (int64_t at = state.position - 8; at >= 0 && state.size - at >= 8;) {
        uint8_t header[8];
        const uint32_t code = state.reader->ReadAt(at, 8, header);
        if (code != kLumsoOK) {
            state.code = code;
            return false;
        }
        const uint32_t length =
            uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
        const uint32_t type =
            uint32_t(header[4]) << 24 | uint32_t(header[5]) << 16 | uint32_t(header[6]) << 8 | header[7];
        if (type != kIDAT || length > 0x7FFFFFFFu)
            break;
        // Only what the stream holds can be inflated.
        total += uint64_t(std::min<int64_t>(length, state.size - at - 8));
        at += 12 + int64_t(length);
    }
    return true;
}

// Every C++ object this touches lives in state, outside the jump.
bool ReadWholeImage(TDecodeState& state)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png) {
        state.code = kLumsoBadAlloc;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        state.code = kLumsoBadAlloc;
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, OnRead);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_cache_max(png, 1000);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // Only the chunks that make the picture are read; text, profiles and the rest are skipped
    // unread, since libpng sizes their buffers from a length it only warns about.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Mutated pictures almost never carry right checksums: the fuzz build ignores them so that
    // the decoding itself is reached.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
#endif
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || uint64_t(width) * uint64_t(height) > kMaxPixels) {
        state.code = kLumsoUnsupportedFormat;
        png_error(png, "size");
    }
    // Deflate expands at most 1032 to 1: a header that claims more pixel data (a filter byte and
    // the samples of each row, at the least) than the image data chunks could inflate to is
    // refused before the image is allocated. Other chunks after them, however long, add nothing.
    uint64_t imageData = 0;
    if (!CountImageDataBytes(state, imageData))
        png_error(png, "read");
    const uint64_t rowBits = uint64_t(width) * png_get_channels(png, info) * png_get_bit_depth(png, info);
    if (((rowBits + 7) / 8 + 1) * height / kMaxDeflateRatio > imageData) {
        state.code = kLumsoFormatViolation;
        png_error(png, "truncated");
    }
    // Everything becomes 8-bit RGB or RGBA: palettes and grey expanded,
    // transparency chunks turned into alpha, 16-bit samples cut to their high byte.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_byte channels = png_get_channels(png, info);
    const uint64_t rowBytes = png_get_rowbytes(png, info);
    if ((channels != 3 && channels != 4) || rowBytes != uint64_t(width) * channels) {
        state.code = kLumsoUnsupportedFormat;
        png_error(png, "layout");
    }
    // What is allocated is the 8-bit pixels, up to 32 times the data's bits (a 1-bit picture as
    // RGBA): a few kilobytes of a 1-bit picture must not take hundreds of megabytes.
    const uint64_t pixelBytes = rowBytes * height;
    if (pixelBytes > kAlwaysDecodedBytes && pixelBytes / kMaxDeflateRatio > imageData) {
        state.code = kLumsoUnsupportedFormat;
        png_error(png, "expansion");
    }
    bool allocated = true;
    try {
        state.pixels.resize(size_t(rowBytes * height));
        state.rows.resize(height);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        state.code = kLumsoBadAlloc;
        png_error(png, "memory");
    }
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = state.pixels.data() + size_t(rowBytes) * y;
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    state.width = width;
    state.height = height;
    state.channels = channels;
    return true;
}

class CLumso final : public ILumso
{
public:
    uint32_t Decode(IByteReader* source, int64_t size, IPixelWriter* sink) override
    {
        if (!source || !sink || size < 0)
            return kLumsoInvalidArgument;
        TDecodeState state;
        state.reader = source;
        state.size = size;
        if (!ReadWholeImage(state))
            return state.code == kLumsoOK ? kLumsoFormatViolation : state.code;
        uint32_t code =
            sink->BeginImage(state.width, state.height, state.channels == 4 ? kPixelFormatRGBA : kPixelFormatRGB);
        for (uint32_t y = 0; y < state.height && code == kLumsoOK; ++y)
            code = sink->WriteScanLine(y, state.rows[y]);
        return code;
    }
};

} // namespace

ILumso* NewLumso(const char* interfaceName, uint32_t* code)
{
    auto answer = [code](uint32_t value) {
        if (code)
            *code = value;
    };
    if (!interfaceName || std::strcmp(interfaceName, "ILumso") != 0) {
        answer(kLumsoInvalidArgument);
        return nullptr;
    }
    ILumso* lumso = new (std::nothrow) CLumso;
    answer(lumso ? kLumsoOK : kLumsoBadAlloc);
    return lumso;
}

} // namespace NSLumso
