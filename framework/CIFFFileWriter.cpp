/*
 * Keeps a stack of nested writers so that one object can write a whole chunk tree. Each open call
 * has the current writer begin a chunk, then PushLevel makes a child writer for that chunk the
 * current one. CloseLevel pops the innermost level and has the parent writer end the chunk with
 * the size the child's media reached.
 */
#include "framework/CIFFFileWriter.h"

#include "framework/CIFFWriter2.h"
#include "framework/CPartialMedia.h"
#include "framework/FrameworkErrors.h"

namespace NSTrasko {

CIFFFileWriter::CIFFFileWriter(CMedia& media, uint32_t byteOrder)
    : fCurrent(std::make_shared<CIFFWriter2>(media, byteOrder))
{}

CIFFFileWriter::~CIFFFileWriter()
{
    // Each pass takes one level off the stack, so the loop ends even if every CloseLevel throws,
    // and no exception leaves the destructor.
    while (!fLevels.empty()) {
        const size_t before = fLevels.size();
        try {
            CloseLevel();
        } catch (...) {
            // A level that failed before it came off the stack is dropped,
            // never retried.
            if (fLevels.size() == before) {
                fCurrent = fLevels.back()->parent;
                fLevels.pop_back();
            }
        }
    }
}

void CIFFFileWriter::PushLevel(const CIFFChunkInfo& chunk)
{
    auto level = std::make_shared<CIFFFileLevel>();
    level->parent = fCurrent;
    level->child = std::make_shared<CIFFWriter2>(*fCurrent, chunk);
    level->chunk = chunk;
    fLevels.push_back(level);
    fCurrent = level->child;
}

void CIFFFileWriter::OpenForm(const uint32_t& type) { PushLevel(fCurrent->BeginForm(type)); }

void CIFFFileWriter::OpenCat(const uint32_t& type) { PushLevel(fCurrent->BeginCat(type)); }

void CIFFFileWriter::OpenList(const uint32_t& type) { PushLevel(fCurrent->BeginList(type)); }

void CIFFFileWriter::OpenChunk(const uint32_t& id) { PushLevel(fCurrent->BeginChunk(id)); }

CMedia* CIFFFileWriter::GetMedia() const { return fCurrent->GetMedia(); }

void CIFFFileWriter::CloseLevel()
{
    if (fLevels.empty())
        NSFrameworkErrors::ThrowIllegalCallSequence();
    CMedia* media = fCurrent->GetMedia();
    const int64_t length = media->GetSize();
    if (CPartialMedia* window = fCurrent->GetWindow())
        window->SyncParentPosition(false);
    else if (auto* child = dynamic_cast<CABCChildMedia*>(media))
        child->SyncParentPosition(false);
    // This reference keeps the child writer and the chunk record alive after the pop, until
    // EndChunk has returned.
    const std::shared_ptr<CIFFFileLevel> level = fLevels.back();
    fLevels.pop_back();
    fCurrent = level->parent;
    fCurrent->EndChunk(level->chunk, length);
}

} // namespace NSTrasko
