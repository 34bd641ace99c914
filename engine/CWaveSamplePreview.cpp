/*
 * Allocates and deep-copies the per-block peak arrays of a wave preview, with the second array
 * present only for stereo.
 */
#include "engine/CWaveSamplePreview.h"

#include <algorithm>
#include <new>

namespace {

// Two values per block, so 100 blocks take 200. A negative count would turn into a huge size_t, so
// it is reported as a failed allocation.
NSEngine::TLargeArray<int16_t> AllocatePeaks(int32_t blockCount)
{
    if (blockCount < 0)
        throw std::bad_alloc();
    return NSEngine::AllocateLargeArray<int16_t>(2 * static_cast<size_t>(blockCount));
}

} // namespace

CWaveSamplePreview::CWaveSamplePreview(int32_t blockCount, bool stereo)
    : fBlockCount(blockCount), fChannel1(AllocatePeaks(blockCount))
{
    if (stereo)
        fChannel2 = AllocatePeaks(blockCount);
}

CWaveSamplePreview::CWaveSamplePreview(const CWaveSamplePreview& other)
    : fBlockCount(other.fBlockCount), fChannel1(AllocatePeaks(other.fBlockCount))
{
    std::copy_n(other.fChannel1.get(), 2 * static_cast<size_t>(fBlockCount), fChannel1.get());
    // A mono source leaves fChannel2 empty in the copy too.
    if (other.fChannel2) {
        fChannel2 = AllocatePeaks(fBlockCount);
        std::copy_n(other.fChannel2.get(), 2 * static_cast<size_t>(fBlockCount), fChannel2.get());
    }
}

CWaveSamplePreview::~CWaveSamplePreview() = default;
