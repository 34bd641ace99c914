#pragma once

// A plain-text diagnostic log named after the moment it was opened. Each line opens the file,
// appends and closes it again, so a crash loses at most the line being written.

#include <cstdint>
#include <memory>
#include <string>

namespace NSCorvel {

class CLogTarget
{
public:
    CLogTarget(std::u16string fileName, std::string path) : fFileName(std::move(fileName)), fPath(std::move(path)) {}
    const std::u16string& GetFileName() const { return fFileName; }
    const std::string& GetPath() const { return fPath; }

private:
    std::u16string fFileName;
    std::string fPath; // UTF-8
};

class CLogFile
{
public:
    static constexpr int32_t kMaxIndentation = 250;
    static constexpr size_t kMaxLineBytes = 2000;

    // folder: UTF-8 ending with a separator, may be empty (current directory) or null (no file).
    CLogFile(const char* name, const char* prefix, const char* folder, bool claimOwnership);
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // A thread other than the owner writes nothing unless unrestricted.
    void Write(const char* text, bool unrestricted);
    // On the owner thread only.
    void Indent();
    void Outdent();

    int32_t GetNestingLevel() const { return fNestingLevel; }
    const CLogTarget* GetTarget() const { return fTarget.get(); }

private:
    std::string fName;
    std::string fPrefix;
    std::string fFolder;
    std::unique_ptr<CLogTarget> fTarget;
    int32_t fNestingLevel{0};
};

void CreateLogFile(std::unique_ptr<CLogFile>& holder, const char* name, const char* prefix, const char* folder,
                   bool claimOwnership);
void DestroyLogFile(std::unique_ptr<CLogFile>& holder);
// The name, one space, the local time as "%y%m%d %H%M%S", and the suffix.
std::u16string MakeLogFileName(const std::u16string& name, const char* suffix);
void SetLogOwnerThread();
// True when no owner is set or the caller is the owner.
bool IsLogOwnerThread();
// Forgets the owner (for tests).
void ClearLogOwnerThread();
// The line as the log writes it: indentation, prefix and text, cut at 2000 bytes to end on ASCII.
std::string MakeLogLine(int32_t nestingLevel, const std::string& prefix, const char* text);

} // namespace NSCorvel
