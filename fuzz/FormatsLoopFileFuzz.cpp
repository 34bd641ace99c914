// Opens arbitrary bytes as a loop file of any kind through the loop-file reader and asks for
// everything it reads: file information, slices, settings, file settings, audio, creator
// texts, and then the loop object over the audio. Failures must be exceptions; nothing may
// crash, hang or allocate more than the input justifies.
#include "formats/loopfile/CTavorinFile.h"
#include "formats/loopfile/CVEKObject.h"
#include "formats/vek2/CVEK2CreatorInfoChunk.h"

#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"
#include "framework/CMemoryMedia.h"
#include "fuzz/FuzzStartUp.h"

#include <cstdint>
#include <exception>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The sample's work in ranges throws on other threads too.
    NSFuzz::StartUpOnce();
    NSTrasko::CMemoryMedia media(int64_t(size), data);
    if (!CTavorinFile::IsLoopFile(media))
        return 0;
    try {
        CTavorinFile file(media);
        TTavorinFileInfo info;
        file.GetFileInfo(info);
        std::unique_ptr<CABCWaveSample> sample = file.ReadAudio(nullptr);
        try {
            CSliceSequence sequence(sample.get());
            file.ReadSlices(sequence);
        } catch (const std::exception&) {}
        try {
            CTavorinSequencer sequencer(sample.get());
            file.ReadSettings(sequencer);
        } catch (const std::exception&) {}
        try {
            CTavorinFileSettings settings;
            file.ReadFileSettings(settings);
            file.ReadCreatorInfo();
        } catch (const std::exception&) {}
        CVEKObject object(media, sample.get());
        sample.release();
        char creator[CVEKObject::kCreatorInfoSize];
        object.GetCreatorInfo(creator);
    } catch (const std::exception&) {}
    return 0;
}
