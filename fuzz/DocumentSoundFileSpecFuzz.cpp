// A sound file opened by its file spec, as the program opens a file the user chose: the kind
// told by the contents or else by the extension, and a mono ".L" or ".R" file read together with
// its partner beside it. The input gives the name's ending, the file and the partner's bytes.
// Failures must be exceptions; nothing may crash, hang or allocate more than the files justify.
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bindings/arkel/ArkelHandles.h"
#include "document/CSoundFileReader.h"
#include "engine/CABCWaveSample.h"
#include "fuzz/FuzzStartUp.h"

namespace {

void Write(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader's work in ranges throws on other threads too.
    NSFuzz::StartUpOnce();
    static const std::filesystem::path folder = [] {
        const std::filesystem::path shm = "/dev/shm";
        std::filesystem::path made =
            (std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) /
            ("sound-file-spec-" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    if (size < 3)
        return 0;
    static const char* const kEndings[] = {".wav", ".aif", ".AIFF", ".wave", ".bin", "",     ".L",
                                           ".R",   ".l",   ".r",    ".vk2",  ".vek", ".tvr", ".L.wav"};
    const char* ending = kEndings[data[0] % (sizeof kEndings / sizeof kEndings[0])];
    const bool partner = data[0] & 0x80;
    const size_t split = std::min<size_t>(size - 3, size_t(data[1]) << 8 | data[2]);
    const uint8_t* first = data + 3;

    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove(entry.path(), error);
    const std::filesystem::path file = folder / (std::string("loop") + ending);
    Write(file, first, split);
    if (partner) {
        std::u16string partnerName;
        const std::u16string name(file.filename().u16string());
        if (CSoundFileReader::GetPartnerFileName(name, partnerName))
            Write(folder / std::filesystem::path(partnerName), first + split, size - 3 - split);
    }
    try {
        const NSArkelSupport::TFileSpecPtr spec = NSArkelSupport::CreateFileSpecFromWinPath(file.u16string());
        CSoundFileReader reader(*spec);
        try {
            reader.GetSoundFileInfoWithPartner();
            NSTrasko::TResourceID alert{};
            reader.CheckReadable(alert);
        } catch (const std::exception&) {}
        std::unique_ptr<CABCWaveSample> sample = reader.Read(nullptr);
    } catch (const std::exception&) {}
    return 0;
}
