/*
 * Stores a list of flags as a tagged, versioned record and loads it back, checking each part
 * before relying on it. Writer and reader must keep the same field order: tag, version, count,
 * flag bytes. The rest counts set flags, hands out sequence numbers from one shared counter and
 * indents debugger output for a scope.
 */
#include "framework/FourCharCode.h"
#include "framework/extras/BitVector.h"

#include "framework/extras/ExtrasErrors.h"

#include "framework/CMedia.h"

#include "base/CallScopes.h"

#include <algorithm>

namespace NSTrasko {

namespace {

constexpr uint32_t kBitVectorTag = MakeFourCharCode("SBOy");

uint32_t gSequenceCounter = 0;

} // namespace

void WriteBitVector(CMedia& media, const std::vector<bool>& bits)
{
    const uint32_t count = uint32_t(bits.size());
    // std::vector<bool> has no data() to write from, so the flags are first spread into one byte
    // each.
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = bits[i] ? 1 : 0;
    media.WriteUInt32BE(kBitVectorTag);
    kBitVectorFormatVersion.WriteTo(media);
    media.WriteUInt32BE(count);
    media.Write(int64_t(count), bytes.data());
}

std::vector<bool> ReadBitVector(CMedia& media)
{
    if (media.ReadUInt32BE() != kBitVectorTag)
        NSExtrasErrors::ThrowFormatViolation();
    if (!CVersionNumber(media).HasSameMajor(kBitVectorFormatVersion))
        NSExtrasErrors::ThrowFormatViolation();
    const uint32_t count = media.ReadUInt32BE();
    // The count comes from outside: the bytes must be there before anything is allocated.
    const int64_t remaining = media.GetSize() - media.GetPosition();
    // With 10 bytes left a count of 11 fails here, while a count of 0 passes and gives an empty
    // list.
    if (remaining < 0 || int64_t(count) > remaining)
        NSExtrasErrors::ThrowFormatViolation();

    std::vector<uint8_t> bytes(count);
    media.Read(int64_t(count), bytes.data());
    std::vector<bool> bits(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes[i] == 1)
            bits[i] = true;
        else if (bytes[i] != 0)
            NSExtrasErrors::ThrowFormatViolation();
    }
    return bits;
}

size_t CountSetBits(const std::vector<bool>& bits) { return size_t(std::count(bits.begin(), bits.end(), true)); }

CSequenceNumber::CSequenceNumber() : fValue(++gSequenceCounter) {}

CTraceIndent::CTraceIndent()
{
    // Without a debugger the object does nothing.
    if (NSCorvel::IDebugger* debugger = NSCorvel::GetDebugger())
        debugger->Indent();
}

CTraceIndent::~CTraceIndent()
{
    if (NSCorvel::IDebugger* debugger = NSCorvel::GetDebugger())
        debugger->Outdent();
}

} // namespace NSTrasko
