#pragma once
// Facts about the computer for the start-up report: the system, the processors, memory, the
// computer's name and the system volume's serial number. No Windows version runs here, so the
// system kind is 0 ("Unknown OS") and the processor kind, which only some kinds set, stays 0.
#include <cstdint>
#include <memory>
#include <string>

namespace NSTrasko {

class TSystemInfo
{
public:
    uint32_t GetOSKind() const { return fOSKind; }
    void GetOSVersion(uint32_t& major, uint32_t& minor, uint32_t& build) const
    {
        major = fMajor;
        minor = fMinor;
        build = fBuild;
    }
    uint32_t GetProcessorKind() const { return fProcessorKind; }
    uint32_t GetProcessorCount() const { return fProcessorCount; }
    uint16_t GetProcessorRevision() const { return fProcessorRevision; }
    uint64_t GetPhysicalMemory() const { return fPhysicalMemory; }
    uint32_t GetAllocationGranularity() const { return fAllocationGranularity; }
    uint32_t GetPageSize() const { return fPageSize; }
    bool Is64BitSystem() const { return f64Bit; }
    bool HasCommitMemory() const { return fCommitMemory; }
    std::u16string GetComputerName() const { return fComputerName; }
    std::u16string GetServicePack() const { return fServicePack; }
    std::u16string GetSystemVolumeSerial() const { return fSystemVolumeSerial; }

    uint32_t fOSKind{0};
    uint32_t fMajor{0};
    uint32_t fMinor{0};
    uint32_t fBuild{0}; // low 16 bits
    uint32_t fProcessorKind{0};
    uint32_t fProcessorCount{1};
    uint16_t fProcessorRevision{0};
    uint64_t fPhysicalMemory{0}; // rounded up to whole MiB
    uint32_t fAllocationGranularity{0};
    uint32_t fPageSize{0};
    bool f64Bit{false};
    bool fCommitMemory{false}; // swap space exists
    std::u16string fComputerName;
    std::u16string fServicePack;
    std::u16string fSystemVolumeSerial{u"Noname"};
};

constexpr size_t kMaxComputerNameUnits = 63;

std::unique_ptr<TSystemInfo> CollectSystemInfo();
// The kernel's release, as major, minor and build ("6.1.0-13-amd64" gives 6, 1, 0).
void ParseKernelRelease(const std::string& release, uint32_t& major, uint32_t& minor, uint32_t& build);
// The computer name as the record keeps it: at most 63 units, "noname" when empty.
std::u16string RecordComputerName(const std::string& name);

std::u16string FormatOSName(uint32_t kind, uint32_t major, uint32_t minor, uint32_t build,
                            const std::u16string& unknownText);
std::u16string FormatByteSize(uint64_t bytes);
double RoundToTenth(double value);

// The processor's vendor, its identification and its microcode level, from /proc/cpuinfo.
bool ReadProcessorInfo(uint32_t index, std::u16string& vendor, std::u16string& identifier,
                       std::u16string& updateStatus);
// The same from a cpuinfo text.
bool ParseProcessorInfo(const std::string& cpuinfo, uint32_t index, std::u16string& vendor, std::u16string& identifier,
                        std::u16string& updateStatus);

// The start-up check: collects and formats the facts and keeps nothing; refuses nothing.
void ReportSystemInfo();
bool IsWindowsXP();

bool HasHyperThreadingSupport();
uint32_t GetLogicalProcessorsPerPackage();
uint32_t GetInitialAPICID();
uint32_t UseOneLogicalProcessorPerPackage();

} // namespace NSTrasko
