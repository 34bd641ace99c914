// The program's readers of stored binding forms over arbitrary bytes: the tempo-map form, and
// the file-type record and file-spec list that stored dialog states hold. The first byte picks
// the reader. Every failure must be an exception of the standard family; what reads must write
// back and read again the same.
#include "bindings/arkel/FileSpecLists.h"
#include "bindings/arkel/FileTypes.h"
#include "bindings/soundfile/TempoMapForm.h"

#include "framework/CMemoryMedia.h"

#include "fuzz/FuzzStartUp.h"

#include <cstdint>
#include <exception>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void TempoMapForm(const uint8_t* data, size_t size)
{
    const NSTempoMapUtils::TTempoMapForm form = NSTempoMapUtils::ReadTempoMapForm(data, size);
    Check(!form.fEntries.empty() && form.fValue >= 0);
    std::shared_ptr<NSTempoMapUtils::CTempoMapWithValue> map;
    try {
        map = NSTempoMapUtils::ReadTempoMap(data, size, 44100);
    } catch (const std::exception&) {
        return; // a table the tempo map itself refuses
    }
    const std::vector<uint8_t> again = NSTempoMapUtils::WriteTempoMapForm(map->fMap, map->fValue);
    const NSTempoMapUtils::TTempoMapForm back = NSTempoMapUtils::ReadTempoMapForm(again.data(), again.size());
    Check(back.fValue == form.fValue);
}

NSArkel::TFileType WrittenAndReadBack(const NSArkel::TFileType& type)
{
    NSTrasko::CMemoryMedia copy(0);
    NSArkelSupport::WriteFileType(type, copy);
    copy.SetPosition(0);
    return NSArkelSupport::ReadFileType(copy);
}

// A list with line breaks may be stored in the 1252 form, which reads them back as paragraph
// separators; what was read once comes back the same from then on.
void FileType(NSTrasko::CMemoryMedia& media)
{
    const NSArkel::TFileType type = NSArkelSupport::ReadFileType(media);
    const NSArkel::TFileType once = WrittenAndReadBack(type);
    const std::u16string list = NSArkelSupport::GetExtensionList(type);
    if (list.find_first_of(u"\r\n") == std::u16string::npos)
        Check(NSArkelSupport::FileTypesEqual(once, type));
    Check(NSArkelSupport::FileTypesEqual(WrittenAndReadBack(once), once));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    NSTrasko::CMemoryMedia media(int64_t(size - 1), data + 1);
    try {
        switch (data[0] % 3) {
        case 0:
            TempoMapForm(data + 1, size - 1);
            break;
        case 1:
            FileType(media);
            break;
        default:
            NSArkelSupport::ReadFileSpecList(media);
            break;
        }
    } catch (const std::exception&) {}
    return 0;
}
