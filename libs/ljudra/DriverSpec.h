// Driver specifications: one registered driver named by its key plus a plain record, the
// read-only vectors handed to the host, matching a spec to the registered drivers, and the
// stored form of a spec (kept in the host's preferences).
#pragma once

#include "Ljudra.h"
#include "libs/ljudra/SoundDriverRegistry.h"

#include <string>
#include <vector>

namespace NSLjudra2 {

constexpr uint32_t kDriverSpecMagic = 0x9911FF73;     // UTF-16 texts
constexpr uint32_t kDriverSpecMagicANSI = 0x9911FF71; // 8-bit texts, read only
// A stored key longer than this is not a key (the record texts have their own 255 limit).
constexpr uint32_t kMaxStoredKeyBytes = 65536;

// Objects handed to the host are allocated and freed through the library's allocator pair.
struct CLjudraAllocated
{
    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;
};

class CDriverSpecImpl final : public IDriverSpec, public CLjudraAllocated
{
public:
    CDriverSpecImpl(std::u16string key, const CDriverSpecRecord& record);
    ~CDriverSpecImpl() override;
    uint32_t GetRecord(CDriverSpecRecord* out) const override;
    uint32_t IsEqual(const IDriverSpec* other, uint32_t* equal) const override;
    IDriverSpec* Clone(uint32_t* code) const override;
    uint32_t IsValid() const override { return 1; }

    const std::u16string& GetKey() const { return fKey; }
    const CDriverSpecRecord& Record() const { return fRecord; }

private:
    std::u16string fKey;
    CDriverSpecRecord fRecord;
};

class CVectorU32 final : public IVector<uint32_t>, public CLjudraAllocated
{
public:
    explicit CVectorU32(std::vector<uint32_t> values) : fValues(std::move(values)) {}
    ~CVectorU32() override;
    uint32_t GetCount() const override { return static_cast<uint32_t>(fValues.size()); }
    const uint32_t* GetData() const override { return fValues.empty() ? nullptr : fValues.data(); }
    uint32_t IsValid() const override { return 1; }

private:
    std::vector<uint32_t> fValues;
};

class CStringVector final : public IVector<const char16_t*>, public CLjudraAllocated
{
public:
    explicit CStringVector(std::vector<std::u16string> texts);
    ~CStringVector() override;
    uint32_t GetCount() const override { return static_cast<uint32_t>(fPointers.size()); }
    const char16_t* const* GetData() const override;
    uint32_t IsValid() const override { return fTexts.size() == fPointers.size() ? 1 : 0; }

private:
    std::vector<std::u16string> fTexts;
    std::vector<const char16_t*> fPointers;
};

class CDriverSpecVector final : public IVector<const IDriverSpec*>, public CLjudraAllocated
{
public:
    explicit CDriverSpecVector(std::vector<CDriverSpecImpl> specs);
    ~CDriverSpecVector() override;
    uint32_t GetCount() const override { return static_cast<uint32_t>(fPointers.size()); }
    const IDriverSpec* const* GetData() const override;
    uint32_t IsValid() const override { return fSpecs.size() == fPointers.size() ? 1 : 0; }

private:
    std::vector<CDriverSpecImpl> fSpecs;
    std::vector<const IDriverSpec*> fPointers;
};

CDriverSpecRecord MakeDriverSpecRecord(const NSTrasko::CRegisteredSoundDriverInfo& info);
CDriverSpecImpl MakeDriverSpec(const NSTrasko::CRegisteredSoundDriverInfo& info);

// The registered driver a spec denotes: first by key, then by family, device and maker texts
// and the play and record flags. Answers 993 for a foreign or null spec, 999 when none fits.
NSTrasko::CRegisteredDriverPtr FindRegisteredDriver(const IDriverSpec* spec, uint32_t* code);

// Stored form. Both throw; host stream codes come back as their own exceptions.
void WriteStoredDriverSpec(const CDriverSpecImpl& spec, IByteWriter& writer, uint64_t& position);
CDriverSpecImpl* ReadStoredDriverSpec(IByteReader& reader, uint64_t& position);

// Text comparison of the second matching pass: case respected, width ignored, a leading
// byte-order mark skipped.
bool TextsMatch(const char16_t* a, const char16_t* b);

} // namespace NSLjudra2
