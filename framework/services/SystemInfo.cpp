/*
 * Gathers facts about the machine from system calls, processor instructions and kernel files, and
 * turns them into text. CollectSystemInfo fills a fresh TSystemInfo on each call, passing the
 * kernel release and host name through ParseKernelRelease and RecordComputerName. Processor
 * details take a separate path: ReadProcessorInfo goes to one of two builds of
 * ReadProcessorIdentification, by CPUID on x86 and through ParseProcessorInfo elsewhere.
 * ReportSystemInfo runs both paths and the formatters in turn. Nothing is cached between calls.
 */
#include "framework/services/SystemInfo.h"

#include "framework/services/ServicesSupport.h"

#include "base/TextConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace NSTrasko {

namespace {

constexpr uint64_t kMiB = 0x100000;

// Indexed directly by OS kind, so the order is fixed: FormatOSName looks entries up here and
// IsWindowsXP relies on 9 being the XP row. Each format must take exactly three ints, because the
// snprintf call passes major, minor and build whatever the row.
const char* const kOSFormats[] = {
    nullptr,
    "MacOS %d.%d.%d",
    "Microsoft Win32s %d.%03d (Build %d)",
    "Microsoft Windows 95 %d.%03d (Build %d)",
    "Microsoft Windows 95 %d.%03d (Build %d)",
    "Microsoft Windows 98 %d.%03d (Build %d)",
    "Microsoft Windows NT %d.%02d (Build %d)",
    "Microsoft Windows NT %d.%02d (Build %d)",
    "Microsoft Windows 2000 %d.%02d (Build %d)",
    "Microsoft Windows XP %d.%02d (Build %d)",
    "Microsoft Windows Server 2003 %d.%02d (Build %d)",
    "Microsoft Windows Vista %d.%02d (Build %d)",
    "Microsoft Windows Server 2008 %d.%02d (Build %d)",
    "Microsoft Windows 7 %d.%02d (Build %d)",
};

std::u16string Widen(const std::string& text) { return NSTextPackage::DecodeUTF8Text(text); }

// Strips spaces and tabs at both ends, and at the tail also a carriage return; blank text gives an
// empty string.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Returns at most limit bytes, and an empty string when the file cannot be opened. It reads until
// the stream ends instead of asking for a size, since files under /proc and /sys do not report a
// useful one.
std::string ReadBounded(const char* path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char block[4096];
    while (in && text.size() < limit) {
        in.read(block, std::streamsize(std::min(sizeof block, limit - text.size())));
        // The last read usually comes up short and sets the fail state, yet its bytes count, so
        // gcount is appended before the loop tests the stream again.
        text.append(block, size_t(in.gcount()));
    }
    return text;
}

#if defined(__x86_64__) || defined(__i386__)
// What /proc/cpuinfo says of a processor, asked of the processor itself: the vendor of
// identification leaf 0 and the brand text of leaves 0x80000002..4 (the kernel's "vendor_id"
// and "model name"), and the loaded microcode's revision from sysfs. Reading /proc/cpuinfo
// makes the kernel sample the clock of every processor, which takes long on a busy machine.
bool ReadProcessorIdentification(uint32_t index, std::u16string& vendor, std::u16string& identifier,
                                 std::u16string& updateStatus)
{
    const long count = sysconf(_SC_NPROCESSORS_CONF);
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // The index is checked against configured processors, not just those online. It selects the
    // microcode file below; the CPUID answers come from whichever processor is running this
    // thread.
    if (count <= 0 || index >= uint64_t(count) || !__get_cpuid(0, &a, &b, &c, &d))
        return false;
    char vendorText[13] = {};
    // The vendor text lies in EBX, EDX, ECX order: "Genu", "ineI", "ntel" make "GenuineIntel". The
    // thirteenth byte stays zero as the terminator.
    std::memcpy(vendorText, &b, 4);
    std::memcpy(vendorText + 4, &d, 4);
    std::memcpy(vendorText + 8, &c, 4);
    std::string brand;
    // Leaf 0x80000000 returns the highest extended leaf in EAX. Without all three brand leaves the
    // brand stays empty, and the function still succeeds.
    if (__get_cpuid(0x80000000, &a, &b, &c, &d) && a >= 0x80000004)
        for (unsigned int leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
            unsigned int r[4] = {};
            __get_cpuid(leaf, &r[0], &r[1], &r[2], &r[3]);
            brand.append(reinterpret_cast<const char*>(r), sizeof r);
        }
    // The three leaves give 48 bytes, padded with zeros when the name is shorter; this cuts at the
    // first zero.
    brand.resize(std::strlen(brand.c_str()));
    const std::string microcode =
        ReadBounded(("/sys/devices/system/cpu/cpu" + std::to_string(index) + "/microcode/version").c_str(), 64);
    vendor = Widen(vendorText);
    identifier = Widen(Trimmed(brand));
    updateStatus = Widen(Trimmed(microcode.substr(0, microcode.find('\n'))));
    return true;
}
#else
constexpr size_t kMaxCpuinfoBytes = 4 << 20;

bool ReadProcessorIdentification(uint32_t index, std::u16string& vendor, std::u16string& identifier,
                                 std::u16string& updateStatus)
{
    return ParseProcessorInfo(ReadBounded("/proc/cpuinfo", kMaxCpuinfoBytes), index, vendor, identifier, updateStatus);
}
#endif

} // namespace

// Reads up to three dotted numbers and stops at the first other character, so "6.8.0-45-generic"
// gives 6, 8, 0. Parts that are absent stay 0.
void ParseKernelRelease(const std::string& release, uint32_t& major, uint32_t& minor, uint32_t& build)
{
    uint32_t parts[3] = {0, 0, 0};
    size_t i = 0;
    for (size_t part = 0; part < 3 && i < release.size(); ++part) {
        uint64_t value = 0;
        size_t digits = 0;
        // Nine digits at most keep the value within 32 bits. A longer run ends the parse, because
        // the next character is then a digit and not a dot.
        while (i < release.size() && release[i] >= '0' && release[i] <= '9' && digits < 9) {
            value = value * 10 + uint64_t(release[i++] - '0');
            ++digits;
        }
        parts[part] = uint32_t(value);
        if (i >= release.size() || release[i] != '.')
            break;
        ++i;
    }
    major = parts[0];
    minor = parts[1];
    // The build is kept to its low 16 bits: 70000 becomes 4464.
    build = parts[2] & 0xFFFF;
}

// Cuts at the first NUL, falls back to "noname" for an empty name, and limits the length in UTF-16
// units, not bytes.
std::u16string RecordComputerName(const std::string& name)
{
    std::u16string text = Widen(name.substr(0, name.find('\0')));
    if (text.empty())
        return u"noname";
    return text.substr(0, kMaxComputerNameUnits);
}

// Only a failing uname throws; the other queries leave a default or fallback value when they fail.
std::unique_ptr<TSystemInfo> CollectSystemInfo()
{
    auto info = std::make_unique<TSystemInfo>();
    info->fComputerName = u"noname";
    utsname names{};
    if (uname(&names) != 0)
        ThrowPlainException();
    ParseKernelRelease(names.release, info->fMajor, info->fMinor, info->fBuild);
    const std::string machine = names.machine;
    info->f64Bit = machine == "x86_64" || machine == "aarch64" || machine == "ppc64le" || machine == "riscv64" ||
                   machine == "s390x";

    struct sysinfo memory
    {};
    if (sysinfo(&memory) == 0) {
        // The product of two kernel counts is taken in 128 bits so that neither it nor the
        // rounding can overflow. Rounding goes up to a whole MiB: 1048577 bytes become 2097152.
        // The result is then capped at the 64-bit maximum.
        const unsigned __int128 total = (unsigned __int128)memory.totalram * memory.mem_unit;
        const unsigned __int128 rounded = (total + kMiB - 1) / kMiB * kMiB;
        info->fPhysicalMemory = rounded > UINT64_MAX ? UINT64_MAX : uint64_t(rounded);
        info->fCommitMemory = memory.totalswap > 0;
    }
    char host[1024] = {};
    // Passing one byte less than the buffer keeps the final zero, so a truncated name is still
    // terminated.
    if (gethostname(host, sizeof host - 1) == 0)
        info->fComputerName = RecordComputerName(host);
    struct statvfs root
    {};
    if (statvfs("/", &root) == 0)
        info->fSystemVolumeSerial = Widen(std::to_string(uint32_t(root.f_fsid)));
    const long page = sysconf(_SC_PAGESIZE);
    info->fPageSize = page > 0 ? uint32_t(page) : 0;
    info->fAllocationGranularity = info->fPageSize;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // Never below 1, even when the query fails.
    info->fProcessorCount = processors > 0 ? uint32_t(processors) : 1;
    return info;
}

std::u16string FormatOSName(uint32_t kind, uint32_t major, uint32_t minor, uint32_t build,
                            const std::u16string& unknownText)
{
    // Row 0 is a null pointer and must not reach snprintf, so kind 0 is answered like a kind past
    // the end of the table.
    if (kind == 0 || kind >= std::size(kOSFormats))
        return unknownText;
    char text[128];
    std::snprintf(text, sizeof text, kOSFormats[kind], int(major), int(minor), int(build));
    return Widen(text);
}

// Rounds to the nearest tenth with halves going away from zero: 1.26 gives q = 12.6, floor 12,
// remainder 0.6, so 13 and then 1.3; -1.26 mirrors this to -1.3.
double RoundToTenth(double value)
{
    const double q = value / 0.1;
    double r;
    if (q >= 0) {
        r = std::floor(q);
        if (q - r >= 0.5)
            r = std::ceil(q);
    } else {
        r = std::ceil(q);
        if (q - r <= -0.5)
            r = std::floor(q);
    }
    return r * 0.1;
}

// Units are powers of 1024 and are tested from the largest down, so 1023 stays "1023 bytes" while
// 1024 moves to kB. The last branch only sees values below 1024, which makes its narrowing casts
// lossless.
std::u16string FormatByteSize(uint64_t bytes)
{
    char text[64];
    if (bytes >= (uint64_t(1) << 30))
        std::snprintf(text, sizeof text, "%.1g GB", RoundToTenth(double(bytes) / double(uint64_t(1) << 30)));
    else if (bytes >= (uint64_t(1) << 20))
        std::snprintf(text, sizeof text, "%.1g MB", RoundToTenth(double(bytes) / double(uint64_t(1) << 20)));
    else if (bytes >= 1024)
        std::snprintf(text, sizeof text, "%.1g kB", RoundToTenth(double(bytes) / 1024.0));
    else if (bytes == 1)
        std::snprintf(text, sizeof text, "1 byte");
    else
        std::snprintf(text, sizeof text, "%d bytes", int(uint32_t(bytes)));
    return Widen(text);
}

// Returns false and leaves the three outputs untouched when no block has the index. A block that
// lacks some keys still succeeds, with empty text for those.
bool ParseProcessorInfo(const std::string& cpuinfo, uint32_t index, std::u16string& vendor, std::u16string& identifier,
                        std::u16string& updateStatus)
{
    // Blocks separated by empty lines, one per processor, each opened by "processor : n".
    std::istringstream lines(cpuinfo);
    std::string line;
    bool inBlock = false;
    bool found = false;
    std::string foundVendor, foundIdentifier, foundUpdate;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        // A line without a colon separates blocks: it ends the search once the wanted block has
        // been read, and is skipped before that.
        if (colon == std::string::npos) {
            if (inBlock)
                break;
            continue;
        }
        const std::string key = Trimmed(line.substr(0, colon));
        const std::string value = Trimmed(line.substr(colon + 1));
        if (key == "processor") {
            if (inBlock)
                break;
            inBlock = value == std::to_string(index);
            found = found || inBlock;
        } else if (inBlock) {
            // Two spellings are accepted because ARM kernels use other keys than x86. "model name"
            // wins over "CPU part" in either order, since the part number is taken only while the
            // identifier is empty.
            if (key == "vendor_id" || key == "CPU implementer")
                foundVendor = value;
            else if (key == "model name" || (key == "CPU part" && foundIdentifier.empty()))
                foundIdentifier = value;
            else if (key == "microcode")
                foundUpdate = value;
        }
    }
    if (!found)
        return false;
    vendor = Widen(foundVendor);
    identifier = Widen(foundIdentifier);
    updateStatus = Widen(foundUpdate);
    return true;
}

bool ReadProcessorInfo(uint32_t index, std::u16string& vendor, std::u16string& identifier, std::u16string& updateStatus)
{
    return ReadProcessorIdentification(index, vendor, identifier, updateStatus);
}

// A failing uname throws out of here too. The result of ReadProcessorInfo is ignored, so an
// unreadable processor does not stop the loop.
void ReportSystemInfo()
{
    const std::unique_ptr<TSystemInfo> info = CollectSystemInfo();
    uint32_t major = 0, minor = 0, build = 0;
    info->GetOSVersion(major, minor, build);
    const std::u16string line =
        FormatOSName(info->GetOSKind(), major, minor, build, u"Unknown OS") + u" " + info->GetServicePack();
    for (uint32_t i = 0; i < info->GetProcessorCount(); ++i) {
        std::u16string vendor, identifier, update;
        ReadProcessorInfo(i, vendor, identifier, update);
    }
    const std::u16string memory = FormatByteSize(info->GetPhysicalMemory());
    (void)line, (void)memory; // the report is made and dropped, as the start-up check asks
}

// Collects the whole system information anew on each call, and can throw as CollectSystemInfo
// does.
bool IsWindowsXP() { return CollectSystemInfo()->GetOSKind() == 9; }

// This and the three functions below give fixed answers without asking the processor.
bool HasHyperThreadingSupport() { return false; }
uint32_t GetLogicalProcessorsPerPackage() { return 1; }
uint32_t GetInitialAPICID() { return 255; }
uint32_t UseOneLogicalProcessorPerPackage() { return 0; }

} // namespace NSTrasko
