/*
 * Maps positions in a window onto a parent media by adding an offset. A writable window passes
 * reads and writes to its direct parent, which sets the upper bound. A read-only window checks its
 * own length, then reads from fRoot, which NestIn may have moved past intermediate windows.
 * Position syncing still goes to the direct parent, one offset at a time.
 */
#include "framework/CPartialMedia.h"

#include "framework/FrameworkErrors.h"
#include "framework/MediaRange.h"

#include <algorithm>

namespace NSTrasko {

using NSFrameworkErrors::ThrowIllegalCallSequence;
using NSFrameworkErrors::ThrowRead;
using NSFrameworkErrors::ThrowWrite;

CPartialMedia::CPartialMedia(const CMedia& parent, int64_t offset, int64_t length)
    : fReadOnlyParent(&parent), fOffset(offset), fLength(length), fRoot(&parent), fRootOffset(offset),
      fRootLimit(INT64_MAX)
{
    // Both positions denote the same byte: a parent at 20 and an offset of 12 give 8. The result
    // is negative if the parent stands before the window.
    SetPosition(parent.GetPosition() - offset);
    if (const auto* window = dynamic_cast<const CPartialMedia*>(&parent))
        NestIn(*window);
}

CPartialMedia::CPartialMedia(const CPartialMedia& parent, int64_t offset, int64_t length)
    : fReadOnlyParent(&parent), fOffset(offset), fLength(length), fRoot(&parent), fRootOffset(offset),
      fRootLimit(INT64_MAX)
{
    SetPosition(parent.GetPosition() - offset);
    NestIn(parent);
}

void CPartialMedia::NestIn(const CPartialMedia& window)
{
    // In these cases fRoot stays the direct parent, which then applies its own bounds to the read.
    if (window.IsWritable() || window.fLength < 0 || window.fRootOffset < 0 || fOffset < 0 ||
        fOffset > INT64_MAX - window.fRootOffset)
        return;
    fRoot = window.fRoot;
    // The parent window's root offset is already a total, so one step covers any depth. A window
    // at 10 in a window at 100 of length 50 gets root offset 110 and limit 150.
    fRootOffset = window.fRootOffset + fOffset;
    // Nothing past the parent window's own end may be read through this one.
    const int64_t parentEnd =
        window.fLength > INT64_MAX - window.fRootOffset ? INT64_MAX : window.fRootOffset + window.fLength;
    fRootLimit = std::min(window.fRootLimit, parentEnd);
}

// A length of -1 makes GetSize follow the parent as it grows. fRoot stays null, so ReadAt must
// take the writable branch first.
CPartialMedia::CPartialMedia(CMedia& parent, int64_t offset) : fWritableParent(&parent), fOffset(offset), fLength(-1)
{
    SetPosition(parent.GetPosition() - offset);
}

void CPartialMedia::ReadAt(int64_t position, int64_t count, void* destination) const
{
    if (fWritableParent != nullptr) {
        if (position < 0 || count < 0 || position > INT64_MAX - fOffset)
            ThrowRead();
        fWritableParent->ReadAt(position + fOffset, count, destination);
        return;
    }
    if (!NSMediaRange::IsInside(position, count, GetSize()))
        ThrowRead();
    if (position > INT64_MAX - fRootOffset)
        ThrowRead();
    const int64_t rootPosition = fRootOffset + position;
    // Subtracting avoids overflow in rootPosition + count. With root offset 110 and limit 150,
    // position 30 maps to 140: 10 bytes pass and 11 throw, even if this window's own length is
    // larger.
    if (rootPosition < 0 || count > fRootLimit - rootPosition)
        ThrowRead();
    fRoot->ReadAt(rootPosition, count, destination);
}

void CPartialMedia::WriteAt(int64_t position, int64_t count, const void* source)
{
    if (fWritableParent == nullptr)
        ThrowIllegalCallSequence();
    if (position < 0 || count < 0 || position > INT64_MAX - fOffset)
        ThrowWrite();
    fWritableParent->WriteAt(position + fOffset, count, source);
}

int64_t CPartialMedia::GetSize() const
{
    if (fLength >= 0)
        return fLength;
    const CMedia* parent = fWritableParent != nullptr ? fWritableParent : fReadOnlyParent;
    // An offset past the parent's end gives size 0, not a negative one.
    return std::max<int64_t>(parent->GetSize() - fOffset, 0);
}

void CPartialMedia::SyncParentPosition(bool recursive)
{
    CMedia* parent = fWritableParent != nullptr ? fWritableParent : const_cast<CMedia*>(fReadOnlyParent);
    // With recursion, position 5 in a window at 10 sets the parent to 15; if that is a window at
    // 100, its parent goes to 115.
    parent->SetPosition(GetPosition() + fOffset);
    if (recursive) {
        if (auto* child = dynamic_cast<CABCChildMedia*>(parent))
            child->SyncParentPosition(true);
    }
}

} // namespace NSTrasko
