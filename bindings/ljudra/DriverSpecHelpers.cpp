/*
 * Lists, finds, sorts, names and stores driver specs. Lists start from LibrarySpecs, whose result
 * lives only for the duration of a call, so specs handed to callers are clones. Questions about a
 * spec go through its record, which is fetched anew each time, and a failed fetch usually throws.
 * The two byte adapters at the end let the library write and read a spec through a plain byte
 * vector and answer with result codes, as the library is their caller.
 */
#include "bindings/ljudra/DriverSpecHelpers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/TextConversion.h"
#include "base/TextFormatting.h"
#include "bindings/codes/LjudraFailureCodes.h"

namespace NSLjudraUtils {

using namespace NSLjudra2;
using NSTextPackage::kCompare_Equal;

namespace {

// Listed in order of preference: SortDriverSpecsByFamily puts earlier names ahead of later ones,
// so reordering this array reorders the sorted lists.
constexpr const char* kFamilyOrder[] = {"CoreAudio HAL", "ASIO", "DX", "MME", "SM"};

// Stops at the first zero or after 256 units, so a field filled to the end without a terminator is
// still read within its bounds.
std::u16string TextOf(const char16_t (&field)[256])
{
    size_t length = 0;
    while (length < 256 && field[length] != 0)
        ++length;
    return std::u16string(field, length);
}

CDriverSpecRecord ReadRecord(const IDriverSpec& spec)
{
    CDriverSpecRecord record;
    std::memset(&record, 0, sizeof(record));
    GetSpecRecord(spec, &record);
    return record;
}

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    return NSTextPackage::CompareTextIgnoringCase(a, b) == kCompare_Equal;
}

// The library's list, deleted again whatever happens.
std::unique_ptr<IVector<const IDriverSpec*>> LibrarySpecs()
{
    uint32_t code = kLjudraSuccess;
    std::unique_ptr<IVector<const IDriverSpec*>> specs(GetLjudra()->GetDriverSpecs(&code));
    ThrowIfLjudraFailure(code);
    // A success code without a list is treated as a failure, so callers can use the result without
    // a null test.
    if (!specs)
        ThrowLjudraFailure(kLjudraLogicError);
    return specs;
}

// A spec of the family that plays, and also records unless that is not required.
class CFamilyMatch
{
public:
    // Keeps a reference to the family text, not a copy. The string must outlive the predicate, so
    // the sort holds it in a named local.
    CFamilyMatch(const std::u16string& family, bool recordingRequired)
        : fFamily(family), fRecordingRequired(recordingRequired)
    {}
    bool operator()(const TDriverSpecPtr& spec) const
    {
        const CDriverSpecRecord record = ReadRecord(*spec);
        return record.fFlags[0] != 0 && (record.fFlags[1] != 0 || !fRecordingRequired) &&
               EqualIgnoringCase(TextOf(record.fFamily), fFamily);
    }

private:
    const std::u16string& fFamily;
    bool fRecordingRequired;
};

} // namespace

TDriverSpecList GetAllDriverSpecs()
{
    // Held in a local for the whole loop; the list is deleted on return, hence the clones.
    const auto specs = LibrarySpecs();
    TDriverSpecList list;
    for (uint32_t i = 0; i < specs->GetCount(); ++i)
        list.push_back(CloneDriverSpec(*specs->GetData()[i]));
    return list;
}

TDriverSpecList GetSelectableDriverSpecs()
{
    const auto specs = LibrarySpecs();
    TDriverSpecList list;
    // Starts at 1: the library's first entry is left out whatever its flags are. An empty list
    // simply gives an empty result.
    for (uint32_t i = 1; i < specs->GetCount(); ++i)
        if (SpecHasFlag0(*specs->GetData()[i]))
            list.push_back(CloneDriverSpec(*specs->GetData()[i]));
    return list;
}

void AddDriverSpecIfMissing(TDriverSpecList& list, const IDriverSpec& spec)
{
    if (FindDriverSpec(spec, list) < 0)
        list.push_back(CloneDriverSpec(spec));
}

int32_t FindDriverSpec(const IDriverSpec& spec, const TDriverSpecList& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (IsSameDriverSpec(list[i].get(), &spec))
            return static_cast<int32_t>(i);
    return -1;
}

TDriverSpecPtr FindDriverSpecByNames(const std::u16string& family, const std::u16string& deviceName)
{
    const auto specs = LibrarySpecs();
    for (uint32_t i = 0; i < specs->GetCount(); ++i) {
        CDriverSpecRecord record;
        // A spec whose record cannot be read is skipped here and does not end the search with an
        // exception. The first match is returned, and an empty pointer means there was none.
        if (specs->GetData()[i]->GetRecord(&record) != kLjudraSuccess)
            continue;
        if (NSTextPackage::CompareText(TextOf(record.fFamily), family) == kCompare_Equal &&
            NSTextPackage::CompareText(TextOf(record.fDevice), deviceName) == kCompare_Equal)
            return CloneDriverSpec(*specs->GetData()[i]);
    }
    return {};
}

// An index past the end throws std::out_of_range.
TDriverSpecPtr GetDriverSpecAt(uint16_t index, const TDriverSpecList& list) { return list.at(index); }

void SortDriverSpecsByFamily(TDriverSpecList& list)
{
    // The work is done on a copy and swapped in at the end, because reading a record can throw in
    // the middle of a partition and the caller's list must then stay intact.
    TDriverSpecList copy = list;
    if (!copy.empty()) {
        // Everything before position has its final place, and each pass only rearranges the rest.
        // Stable partitions keep the library's order within a group. For example, MME playing
        // only, ASIO playing only, ASIO with recording and a maker's own interface end up as the
        // own interface, ASIO with recording, ASIO playing only, MME.
        auto position = std::stable_partition(copy.begin(), copy.end(),
                                              [](const TDriverSpecPtr& spec) { return IsMakersOwnInterface(*spec); });
        for (const char* name : kFamilyOrder) {
            if (position == copy.end())
                break;
            const std::u16string family = NSTextPackage::ANSIToUnicode(name);
            // The strict pass comes first, so specs that also record precede those of the same
            // family that only play. Specs that match neither pass of any family remain at the
            // end.
            position = std::stable_partition(position, copy.end(), CFamilyMatch(family, true));
            if (position != copy.end())
                position = std::stable_partition(position, copy.end(), CFamilyMatch(family, false));
        }
    }
    list.swap(copy);
}

CDriverSpecRecord* GetSpecRecord(const IDriverSpec& spec, CDriverSpecRecord* out)
{
    ThrowIfLjudraFailure(spec.GetRecord(out));
    return out;
}

bool SpecHasFlag0(const IDriverSpec& spec) { return ReadRecord(spec).fFlags[0] != 0; }
bool SpecHasFlag1(const IDriverSpec& spec) { return ReadRecord(spec).fFlags[1] != 0; }
bool SpecHasFlag2(const IDriverSpec& spec) { return ReadRecord(spec).fFlags[2] != 0; }
bool SpecHasFlag3(const IDriverSpec& spec) { return ReadRecord(spec).fFlags[3] != 0; }

std::u16string GetSpecFamily(const IDriverSpec& spec) { return TextOf(ReadRecord(spec).fFamily); }
std::u16string GetSpecDeviceName(const IDriverSpec& spec) { return TextOf(ReadRecord(spec).fDevice); }
std::u16string GetSpecThirdText(const IDriverSpec& spec) { return TextOf(ReadRecord(spec).fVersion); }
std::u16string GetSpecMaker(const IDriverSpec& spec) { return TextOf(ReadRecord(spec).fMaker); }

// Either text is enough: the maker is tested first, then the device name. Both must match in full,
// apart from case.
bool IsMakersOwnInterface(const IDriverSpec& spec)
{
    const CDriverSpecRecord record = ReadRecord(spec);
    if (EqualIgnoringCase(TextOf(record.fMaker), u"Brannvik"))
        return true;
    return EqualIgnoringCase(TextOf(record.fDevice), u"Kelvast");
}

std::u16string GetDriverSpecDisplayName(const IDriverSpec& spec)
{
    const CDriverSpecRecord record = ReadRecord(spec);
    return NSTextPackage::ReplaceParameters(u"^0 ^1", {TextOf(record.fFamily), TextOf(record.fDevice)});
}

std::vector<std::u16string> GetDriverSpecDisplayNames(const TDriverSpecList& list)
{
    std::vector<std::u16string> names;
    for (const auto& spec : list)
        names.push_back(GetDriverSpecDisplayName(*spec));
    return names;
}

std::vector<std::u16string> FormatNumberList(const std::vector<uint32_t>& numbers)
{
    std::vector<std::u16string> texts;
    for (uint32_t n : numbers)
        texts.push_back(NSTextPackage::FormatInteger(n, NSTextPackage::kNumberPunctuation_Locale));
    return texts;
}

std::vector<uint8_t> WriteDriverSpec(const IDriverSpec& spec)
{
    std::vector<uint8_t> bytes;
    ByteVectorByteWriter writer(bytes);
    // Starts at 0 to agree with the empty vector, since the writer accepts only a position equal
    // to the current size.
    uint64_t position = 0;
    ThrowIfLjudraFailure(GetLjudra()->WriteDriverSpec(&spec, &writer, &position));
    return bytes;
}

// Reports failure by an empty pointer, unlike WriteDriverSpec, which throws. A spec returned
// together with a failure code is released and not passed on.
TDriverSpecPtr ReadDriverSpec(const std::vector<uint8_t>& bytes)
{
    TDriverSpecPtr spec;
    try {
        ByteVectorByteReader reader(bytes);
        uint64_t position = 0;
        uint32_t code = kLjudraSuccess;
        spec.reset(GetLjudra()->ReadDriverSpec(&reader, &position, &code));
        if (code != kLjudraSuccess)
            spec.reset();
    } catch (...) {
        spec.reset();
    }
    return spec;
}

uint32_t ByteVectorByteWriter::WriteAt(uint64_t position, uint64_t count, const void* bytes)
{
    // Writing is append-only: after 8 bytes the next position must be 8, so gaps and overwrites
    // are refused. A null pointer is refused even for a count of 0.
    if (position != fTarget.size() || bytes == nullptr)
        return kLjudraInvalidArgument;
    if (count == 0)
        return kLjudraSuccess;
    try {
        const auto* data = static_cast<const uint8_t*>(bytes);
        fTarget.insert(fTarget.end(), data, data + count);
        return kLjudraSuccess;
    } catch (...) {
        // Growing the vector can throw, and the library expects a result code, so the exception is
        // converted here.
        return LjudraResultFromException();
    }
}

uint32_t ByteVectorByteReader::ReadAt(uint64_t position, uint64_t count, void* bytes)
{
    // The position is tested first, so the subtraction cannot go below zero, and adding position
    // and count, which could wrap, is avoided. With 10 bytes, position 8 and count 3 fail because
    // only 2 are left; position 10 with count 0 succeeds.
    if (bytes == nullptr || position > fBytes.size() || count > fBytes.size() - position)
        return kLjudraInvalidArgument;
    if (count == 0)
        return kLjudraSuccess;
    std::memcpy(bytes, fBytes.data() + position, count);
    return kLjudraSuccess;
}

} // namespace NSLjudraUtils
