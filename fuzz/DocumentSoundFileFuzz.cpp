// Opens arbitrary bytes the way the program opens a sound file: the sound-file reader tells the
// kind, describes the format, checks it is readable and reads the audio, and a loop document is
// built from the result (with analysis, or from the loop file's own slices and settings).
// Failures must be exceptions; nothing may crash, hang or allocate more than the input justifies.
#include <cstdint>
#include <exception>
#include <memory>

#include "base/IExceptionBodyStorage.h"
#include "document/CSoundFileReader.h"
#include "document/CTavorinDocument.h"
#include "engine/CABCWaveSample.h"
#include "formats/loopfile/CTavorinFile.h"
#include "framework/CMemoryMedia.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NSCorvel::IExceptionBodyStorage* storage = [] {
        NSCorvel::IExceptionBodyStorage* made = NSCorvel::CreateBuiltInBasicExceptionBodyStorage();
        NSCorvel::SetExceptionBodyStorage(made);
        return made;
    }();
    (void)storage;

    NSTrasko::CMemoryMedia media(int64_t(size), data);
    try {
        CSoundFileReader reader(&media);
        try {
            reader.GetSoundFileInfoWithPartner();
            NSTrasko::TResourceID alert{};
            reader.CheckReadable(alert);
        } catch (const std::exception&) {}
        NSTavorin::CTavorinDocument::TSampleHolder sample = reader.Read(nullptr);
        if (reader.IsLoopFile()) {
            NSTavorin::CTavorinDocument document(sample, u"Fuzz.vk2", media);
            document.GetExportItemCount();
        } else {
            NSTavorin::CTavorinDocument document(sample, u"Fuzz.wav", false);
            document.GetExportItemCount();
        }
    } catch (const std::exception&) {}
    return 0;
}
