/*
 * Builds indented log lines and appends them to a time-stamped file that is opened and closed for
 * each line. One process-wide atomic names the thread that may indent and make ordinary writes;
 * while none is set, every thread qualifies. The constructor fixes the file name, and Write
 * combines the nesting level, prefix and text before it takes the file lock.
 */
#include "base/CLogFile.h"

#include "base/TextConversion.h"

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace NSCorvel {

namespace {

// Must never equal a real thread number; Linux thread ids are positive ints and stay below it.
constexpr uint32_t kNoOwner = 0xFFFFFFFF;
std::atomic<uint32_t> gLogOwner{kNoOwner};

uint32_t CurrentThreadNumber() { return static_cast<uint32_t>(gettid()); }

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop advances by what was taken and tries
        // the rest.
        ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

void SetLogOwnerThread() { gLogOwner = CurrentThreadNumber(); }

void ClearLogOwnerThread() { gLogOwner = kNoOwner; }

bool IsLogOwnerThread()
{
    // Loaded once so that both tests below see the same owner.
    uint32_t owner = gLogOwner.load();
    return owner == kNoOwner || owner == CurrentThreadNumber();
}

std::u16string MakeLogFileName(const std::u16string& name, const char* suffix)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // 5 March 2024 at 14:07:09 becomes "240305 140709", 13 characters that fit the buffer easily.
    std::strftime(stamp, sizeof stamp, "%y%m%d %H%M%S", &local);
    return name + u' ' + NSTextPackage::ASCIIToUnicode(stamp, u'?') + NSTextPackage::ASCIIToUnicode(suffix, u'?');
}

std::string MakeLogLine(int32_t nestingLevel, const std::string& prefix, const char* text)
{
    std::string line;
    // A negative level gives no indentation, and 300 is held at 250, which takes 750 of the 2000
    // bytes.
    int32_t pieces = nestingLevel < CLogFile::kMaxIndentation ? nestingLevel : CLogFile::kMaxIndentation;
    for (int32_t i = 0; i < pieces; ++i)
        line += "|  ";
    line += prefix;
    line += text != nullptr ? text : "";
    if (line.size() > CLogFile::kMaxLineBytes)
        line.resize(CLogFile::kMaxLineBytes);
    // Never end inside a multi-byte character: shorten until the last byte is ASCII.
    while (!line.empty() && static_cast<unsigned char>(line.back()) >= 0x80)
        line.pop_back();
    return line;
}

CLogFile::CLogFile(const char* name, const char* prefix, const char* folder, bool claimOwnership)
    : fName(name != nullptr ? name : ""), fPrefix(prefix != nullptr ? prefix : ""),
      fFolder(folder != nullptr ? folder : "")
{
    if (claimOwnership)
        SetLogOwnerThread();
    // With a null folder fTarget stays empty, and Write then leaves no trace of the line.
    if (folder != nullptr) {
        std::u16string fileName = MakeLogFileName(NSTextPackage::UTF8ToUnicode(fName), ".log");
        fTarget = std::make_unique<CLogTarget>(fileName, fFolder + NSTextPackage::UnicodeToUTF8(fileName, false));
    }
}

void CLogFile::Write(const char* text, bool unrestricted)
{
    if (!unrestricted && !IsLogOwnerThread())
        return;
    std::string line = MakeLogLine(fNestingLevel, fPrefix, text);
    if (!fTarget)
        return;
    // An exclusive, non-waiting lock stands in for opening without sharing: a writer that finds
    // the file busy loses its line, and so does one that cannot open it.
    int fd = ::open(fTarget->GetPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The end is sought under the lock, since another writer may have extended the file after
        // it was opened here. The line break follows only a completely written line.
        if (::lseek(fd, 0, SEEK_END) >= 0 && WriteAll(fd, line.data(), line.size()))
            WriteAll(fd, "\r\n", 2);
    }
    ::close(fd);
}

void CLogFile::Indent()
{
    if (IsLogOwnerThread())
        ++fNestingLevel;
}

void CLogFile::Outdent()
{
    if (IsLogOwnerThread())
        --fNestingLevel;
}

void CreateLogFile(std::unique_ptr<CLogFile>& holder, const char* name, const char* prefix, const char* folder,
                   bool claimOwnership)
{
    // The new log is built before the old one is destroyed, so a throwing constructor leaves the
    // holder as it was.
    holder = std::make_unique<CLogFile>(name, prefix, folder, claimOwnership);
}

void DestroyLogFile(std::unique_ptr<CLogFile>& holder) { holder.reset(); }

} // namespace NSCorvel
