// Walks arbitrary bytes as IFF and RIFF chunk trees with every reader of the
// framework. Failures must be exceptions; nothing may crash, hang or allocate
// more than the input justifies.
#include "framework/CIFFFileReader.h"
#include "framework/CIFFReader.h"
#include "framework/CIFFReader2.h"
#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/CPartialMedia.h"
#include "framework/CVersionNumber.h"
#include "framework/FourCharCode.h"
#include "framework/StoredText.h"

#include "fuzz/FuzzStartUp.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

using namespace NSTrasko;

namespace {

template <class F>
void Guarded(F&& function)
{
    try {
        function();
    } catch (const std::exception&) {}
}

// Visits the tree depth first with one reader whose level stack takes the place of recursion:
// content is read, containers are entered, and the walk ends when the reader has climbed back to
// level 0.
void WalkLevelStack(CMedia& media, uint32_t byteOrder)
{
    CIFFFileReader reader(media, byteOrder);
    if (!reader.EnterFirstChunk())
        return;
    std::vector<uint8_t> content;
    for (;;) {
        const CIFFChunkInfo chunk = reader.GetCurrentChunk();
        if (chunk.GetKind() == CIFFChunkInfo::kKind_Chunk) {
            // ReadCurrentChunk is given no length, so the buffer must have the full content size
            // first.
            content.resize(size_t(reader.GetCurrentContentSize()));
            reader.ReadCurrentChunk(content.data());
        } else {
            reader.CountChunks();
            // An empty container has no first chunk; the walk then falls through to its next
            // sibling.
            if (reader.EnterFirstChunk())
                continue;
        }
        // Climbs until a level has another chunk. This counts on a failed EnterNextChunk having
        // left the level: after the last chunk of a nested form, the next try is for the sibling
        // of that form.
        while (!reader.EnterNextChunk()) {
            if (reader.GetLevelCount() == 0)
                return;
        }
    }
}

void WalkRIFF(CMedia& media)
{
    struct TLevel
    {
        // Held by pointer so that a reader keeps its address when the vector moves its levels; the
        // inner reader is made from a reference to the outer one.
        std::unique_ptr<CRIFFReader2> reader;
        CIFFChunkInfo chunk;
        bool hasChunk;
    };
    std::vector<TLevel> stack;
    stack.push_back({std::make_unique<CRIFFReader2>(media), {}, false});
    stack.back().hasChunk = stack.back().reader->GetFirstChunk(stack.back().chunk);
    std::vector<uint8_t> content;
    while (!stack.empty()) {
        TLevel& level = stack.back();
        if (!level.hasChunk) {
            stack.pop_back();
            continue;
        }
        const CIFFChunkInfo chunk = level.chunk;
        // Moved on before going down, so that once the inner level is popped this one already
        // stands at its next chunk. The copy above is needed because this call overwrites
        // level.chunk.
        level.hasChunk = level.reader->GetNextChunk(chunk, level.chunk);
        if (chunk.GetKind() == CIFFChunkInfo::kKind_Chunk) {
            content.resize(size_t(chunk.GetContentSize()));
            level.reader->ReadChunkContent(chunk, content.data());
        } else {
            auto inner = std::make_unique<CRIFFReader2>(*level.reader, chunk);
            TLevel next{std::move(inner), {}, false};
            next.hasChunk = next.reader->GetFirstChunk(next.chunk);
            // May reallocate the stack and so invalidate the reference level; nothing uses it
            // after this.
            stack.push_back(std::move(next));
        }
    }
}

void SearchFirstGeneration(CMedia& media, bool padding, bool littleEndian)
{
    CIFFReader reader(media, kIFFFormID);
    if (!padding)
        reader.DisablePadding();
    if (littleEndian)
        reader.SetLittleEndian();
    uint8_t buffer[64];
    uint64_t size = 0;
    for (uint32_t id : {MakeFourCharCode("COMM"), MakeFourCharCode("SSND"), MakeFourCharCode("zzzz")}) {
        Guarded([&] {
            // At most 64 bytes are read, the size of buffer: a chunk of 100 bytes gives 64, one of
            // 10 gives 10.
            if (reader.FindChunk(id, size))
                reader.ReadChunk(id, buffer, 0, int64_t(size < sizeof buffer ? size : sizeof buffer));
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());

    Guarded([&] { WalkLevelStack(media, kIFFByteOrder_BigEndian); });
    Guarded([&] { WalkLevelStack(media, kIFFByteOrder_LittleEndian); });
    Guarded([&] { WalkRIFF(media); });
    for (bool padding : {true, false})
        for (bool littleEndian : {false, true})
            SearchFirstGeneration(media, padding, littleEndian);
    Guarded([&] {
        COwnedMemoryMedia output;
        DumpIFFTree(media, output, 0);
    });
    Guarded([&] {
        CIFFReader2 reader(media, kIFFByteOrder_BigEndian);
        CIFFChunkInfo chunk;
        if (reader.FindForm(MakeFourCharCode("Tuta"), chunk)) {
            CIFFReader2 inner(reader, chunk);
            std::unique_ptr<CPartialMedia> found(inner.FindChunkMedia(MakeFourCharCode("Cnk1")));
        }
    });
    CIFFReader2::LooksLikeIFF(media, kIFFByteOrder_BigEndian);
    CRIFFReader2::LooksLikeRIFF(media);
    // Stored versions and texts sit inside chunks of every stored format.
    Guarded([&] {
        media.SetPosition(0);
        CVersionNumber version(media);
        ReadText(media);
    });
    // The same bytes again without a version in front, so the text starts at offset 0; the UTF-8
    // text is then read from where the first one ended.
    Guarded([&] {
        media.SetPosition(0);
        ReadText(media);
        ReadUTF8TextFromMedia(media);
    });
    return 0;
}
