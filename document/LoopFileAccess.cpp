#include "document/LoopFileAccess.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "framework/CMedia.h"

namespace NSTavorin {
namespace {

constexpr uint32_t kCATChunkID = NSTrasko::MakeFourCharCode("CAT ");
constexpr uint32_t kVEK2Type = NSTrasko::MakeFourCharCode("VEK2");

[[noreturn]] void ThrowNotSupportedYet()
{
    NSCorvel::ThrowWithObjectType(NSCorvel::XUnsupportedFormat("loop files are not supported yet"), "vek_file");
}

} // namespace

ELoopFileKind DetectLoopFileKind(NSTrasko::CMedia& media)
{
    if (media.GetSize() < 12)
        return kNoLoopFile;
    uint8_t head[12];
    media.ReadAt(0, 12, head);
    if (NSTrasko::LoadUInt32BE(head) == kCATChunkID && NSTrasko::LoadUInt32BE(head + 8) == kVEK2Type)
        return kVK2LoopFile;
    return kNoLoopFile;
}

CABCWaveSample* ReadLoopFileAudio(NSTrasko::CMedia&, CTavorinLengthyOperation*) { ThrowNotSupportedYet(); }

void ReadLoopFileIntoDocument(NSTrasko::CMedia&, CSliceSequence&, CTavorinSequencer&, TLoopFileDocumentSettings&)
{
    ThrowNotSupportedYet();
}

} // namespace NSTavorin
