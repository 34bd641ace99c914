#pragma once

#include "framework/CMedia.h"

namespace NSTrasko {

// A media that lives inside a parent media.
class CABCChildMedia : public CMedia
{
public:
    ~CABCChildMedia() override = default;
    // Moves the parent's position onto this media's position; with recursive
    // set, the whole chain of enclosing media ends at the same byte.
    virtual void SyncParentPosition(bool recursive) = 0;

protected:
    CABCChildMedia() = default;
    CABCChildMedia(const CABCChildMedia&) = default;
};

} // namespace NSTrasko
