/*
 * Walks an IFF file by entering and leaving chunks, and lists such a tree as text. Entering looks
 * a chunk up with the current reader and pushes a level with a child reader made for that chunk;
 * later searches and reads go to that child until LeaveChunk restores the parent. The Require
 * calls do the same but turn a failed search into a format violation. DumpIFFTree does not use
 * these levels.
 */
#include "framework/CIFFFileReader.h"

#include "framework/CIFFReader2.h"
#include "framework/CPartialMedia.h"
#include "framework/FourCharCode.h"
#include "framework/FrameworkErrors.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace NSTrasko {

CIFFFileReader::CIFFFileReader(CMedia& media, uint32_t byteOrder)
    : fCurrent(std::make_shared<CIFFReader2>(media, byteOrder))
{}

// Leaving from the innermost level outwards lets go of each child reader before the parent it was
// built on.
CIFFFileReader::~CIFFFileReader()
{
    while (!fLevels.empty())
        LeaveChunk();
}

// The child reader is made before fLevels and fCurrent change, so if its constructor throws, the
// reader stays at the level it was on.
void CIFFFileReader::PushLevel(const CIFFChunkInfo& chunk)
{
    auto level = std::make_shared<CIFFFileLevel>();
    level->parent = fCurrent;
    level->child = std::make_shared<CIFFReader2>(*fCurrent, chunk);
    level->chunk = chunk;
    fLevels.push_back(level);
    fCurrent = level->child;
}

bool CIFFFileReader::EnterForm(const uint32_t& type)
{
    CIFFChunkInfo chunk;
    if (!fCurrent->FindForm(type, chunk))
        return false;
    PushLevel(chunk);
    return true;
}

bool CIFFFileReader::EnterCat(const uint32_t& type)
{
    CIFFChunkInfo chunk;
    if (!fCurrent->FindCat(type, chunk))
        return false;
    PushLevel(chunk);
    return true;
}

bool CIFFFileReader::EnterList(const uint32_t& type)
{
    CIFFChunkInfo chunk;
    if (!fCurrent->FindList(type, chunk))
        return false;
    PushLevel(chunk);
    return true;
}

bool CIFFFileReader::EnterChunk(const uint32_t& id)
{
    CIFFChunkInfo chunk;
    if (!fCurrent->FindChunk(id, chunk))
        return false;
    PushLevel(chunk);
    return true;
}

void CIFFFileReader::RequireForm(const uint32_t& type)
{
    if (!EnterForm(type))
        NSFrameworkErrors::ThrowFormatViolation("no FORM of type " + NSFrameworkErrors::QuotedCode(type));
}

void CIFFFileReader::RequireCat(const uint32_t& type)
{
    if (!EnterCat(type))
        NSFrameworkErrors::ThrowFormatViolation("no CAT of type " + NSFrameworkErrors::QuotedCode(type));
}

void CIFFFileReader::RequireList(const uint32_t& type)
{
    if (!EnterList(type))
        NSFrameworkErrors::ThrowFormatViolation("no LIST of type " + NSFrameworkErrors::QuotedCode(type));
}

void CIFFFileReader::RequireChunk(const uint32_t& id)
{
    if (!EnterChunk(id))
        NSFrameworkErrors::ThrowFormatViolation("required chunk " + NSFrameworkErrors::QuotedCode(id) + " is missing");
}

bool CIFFFileReader::EnterFirstChunk()
{
    CIFFChunkInfo chunk;
    if (!fCurrent->GetFirstChunk(chunk))
        return false;
    PushLevel(chunk);
    return true;
}

void CIFFFileReader::RequireLevel() const
{
    // Level operations need an entered level; without one they fail instead
    // of touching an empty stack.
    if (fLevels.empty())
        NSFrameworkErrors::ThrowIllegalCallSequence();
}

// Moves to the sibling after the current chunk. On false the old level has already been left, so a
// loop that began with EnterFirstChunk ends back at the parent and must not call LeaveChunk for
// it.
bool CIFFFileReader::EnterNextChunk()
{
    RequireLevel();
    // Copied, since LeaveChunk drops the level that holds the record.
    const CIFFChunkInfo previous = fLevels.back()->chunk;
    LeaveChunk();
    CIFFChunkInfo chunk;
    if (!fCurrent->GetNextChunk(previous, chunk))
        return false;
    PushLevel(chunk);
    return true;
}

void CIFFFileReader::LeaveChunk()
{
    RequireLevel();
    // The parent is taken before the pop, because the level that names it goes away there.
    // fCurrent then keeps the parent alive while the child is released.
    fCurrent = fLevels.back()->parent;
    fLevels.pop_back();
}

// The reference lasts only until the level is left.
const CIFFChunkInfo& CIFFFileReader::GetCurrentChunk() const
{
    RequireLevel();
    return fLevels.back()->chunk;
}

int64_t CIFFFileReader::GetCurrentContentSize() const { return GetCurrentChunk().GetContentSize(); }

CMedia* CIFFFileReader::GetChunkMedia() const { return fCurrent->GetMedia(); }

uint32_t CIFFFileReader::CountChunks() { return fCurrent->CountChunks(); }

CPartialMedia* CIFFFileReader::FindChunkMedia(const uint32_t& id) { return fCurrent->FindChunkMedia(id); }

// Reads the full content size from the media's current position, so it expects that nothing in the
// chunk has been read yet; destination must have room for all of it.
void CIFFFileReader::ReadCurrentChunk(void* destination)
{
    RequireLevel();
    CMedia* media = fCurrent->GetMedia();
    media->Read(GetCurrentContentSize(), destination);
    // Brings the nearest parent media to the position reached here; media further out are not
    // moved.
    if (CPartialMedia* window = fCurrent->GetWindow())
        window->SyncParentPosition(false);
    else if (auto* child = dynamic_cast<CABCChildMedia*>(media))
        child->SyncParentPosition(false);
}

// Reads without entering a level, so there is nothing to leave afterwards. The destination must
// have room for the chunk's whole content.
void CIFFFileReader::ReadRequiredChunk(const uint32_t& id, void* destination)
{
    CIFFChunkInfo chunk;
    if (!fCurrent->FindChunk(id, chunk))
        NSFrameworkErrors::ThrowFormatViolation("required chunk " + NSFrameworkErrors::QuotedCode(id) + " is missing");
    fCurrent->ReadChunkContent(chunk, destination);
}

namespace {

std::string CodeAsASCII(uint32_t code)
{
    std::string text;
    for (char16_t unit : FourCharCodeToText(code))
        text.push_back(unit > 127 ? '?' : char(unit));
    return text;
}

// window is declared before reader so that the reader, which works on it, is destroyed first. The
// outermost level has no window, as the source belongs to the caller.
struct TDumpLevel
{
    std::unique_ptr<CPartialMedia> window;
    std::unique_ptr<CIFFReader2> reader;
    CIFFChunkInfo chunk;
    bool hasChunk{false};
    bool advance{false};
    int indent{0};
};

} // namespace

void DumpIFFTree(CMedia& source, CMedia& output, int indent)
{
    // Lines are cut at 299 characters, as a fixed line buffer would cut them,
    // so a deep crafted tree cannot blow up the listing. The walk keeps its
    // own stack instead of recursing.
    constexpr size_t kLineBufferSize = 300;
    char line[kLineBufferSize];
    std::vector<TDumpLevel> stack;
    stack.emplace_back();
    stack.back().reader = std::make_unique<CIFFReader2>(source, kIFFByteOrder_BigEndian);
    stack.back().indent = indent;
    stack.back().hasChunk = stack.back().reader->GetFirstChunk(stack.back().chunk);
    while (!stack.empty()) {
        TDumpLevel& level = stack.back();
        // The first visit uses the chunk that GetFirstChunk found; later visits step on. Because a
        // container pushes its level on top, its contents are listed before its next sibling.
        if (level.advance) {
            const CIFFChunkInfo previous = level.chunk;
            level.hasChunk = level.reader->GetNextChunk(previous, level.chunk);
        }
        level.advance = true;
        if (!level.hasChunk) {
            stack.pop_back();
            continue;
        }
        const CIFFChunkInfo chunk = level.chunk;
        const int levelIndent = level.indent;
        // A negative indent would become a huge size_t, so it counts as 0.
        const std::string spaces(size_t(levelIndent > 0 ? levelIndent : 0), ' ');
        const std::string type = CodeAsASCII(chunk.GetId());
        const int size = int(int32_t(chunk.GetContentSize()));
        const char* containerName = nullptr;
        switch (chunk.GetKind()) {
        case CIFFChunkInfo::kKind_Form:
            containerName = "FORM";
            break;
        case CIFFChunkInfo::kKind_Cat:
            containerName = "CAT ";
            break;
        case CIFFChunkInfo::kKind_List:
            containerName = "LIST";
            break;
        // Typed containers get no line and are not descended into.
        default:
            break;
        }
        bool haveLine = true;
        if (containerName != nullptr)
            std::snprintf(line, sizeof line, "%sDumping contents of '%s' chunk (%s), size %d", spaces.c_str(),
                          containerName, type.c_str(), size);
        else if (chunk.GetKind() == CIFFChunkInfo::kKind_Chunk)
            std::snprintf(line, sizeof line, "%sSimple chunk, type: %s, size: %d", spaces.c_str(), type.c_str(), size);
        else
            haveLine = false;
        if (haveLine) {
            // strlen gives the length after the cut, which the result of snprintf does not. The
            // newline is written separately, so a cut line still ends with one.
            output.Write(int64_t(std::strlen(line)), line);
            output.WriteUInt8('\n');
        }
        if (containerName != nullptr) {
            TDumpLevel inner;
            inner.window.reset(level.reader->CreateContentMedia(chunk));
            inner.reader = std::make_unique<CIFFReader2>(*inner.window, kIFFByteOrder_BigEndian);
            inner.indent = levelIndent + 4;
            inner.hasChunk = inner.reader->GetFirstChunk(inner.chunk);
            // push_back can move the stack's elements, so level must not be used after this.
            stack.push_back(std::move(inner));
        }
    }
}

} // namespace NSTrasko
