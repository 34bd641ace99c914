// Opens arbitrary bytes the way the program opens a file: the sound-file reader tells the kind,
// describes the format, checks it is readable and reads the audio, and a loop document is built
// from the result (with analysis, or from the loop file's own slices and settings). Failures must
// become the alert that says why; nothing may crash, hang or allocate more than the input
// justifies.
#include <cstdint>
#include <exception>
#include <memory>

#include "document/CSoundFileReader.h"
#include "document/CTavorinDocument.h"
#include "document/CTavorinLengthyOperation.h"
#include "document/FileOpening.h"
#include "framework/CMemoryMedia.h"
#include "fuzz/FuzzStartUp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The document's work in ranges throws on other threads too.
    NSFuzz::StartUpOnce();

    // As the program opens a file, and then through the reader's queries.
    CTavorinLengthyOperation operation(u"Open", true);
    const NSTavorin::TOpenedFile opened =
        NSTavorin::OpenDocumentMedia(std::make_unique<NSTrasko::CMemoryMedia>(int64_t(size), data), u"Fuzz", operation);
    if (opened.fDocument)
        opened.fDocument->GetExportItemCount();
    if (opened.fReader) {
        try {
            opened.fReader->GetSoundFileInfoWithPartner();
        } catch (const std::exception&) {}
    }
    return 0;
}
