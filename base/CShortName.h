#pragma once

namespace NSCorvel {

// A name of at most 64 bytes (object types, field keys). Longer names are cut.
class CShortName
{
public:
    static constexpr int kMaxLength = 64;

    CShortName() noexcept { fName[0] = 0; }
    CShortName(const char* name) noexcept { Assign(name); } // NOLINT: implicit like a string
    CShortName& operator=(const char* name) noexcept
    {
        Assign(name);
        return *this;
    }

    void Clear() noexcept { fName[0] = 0; }
    bool IsEmpty() const noexcept { return fName[0] == 0; }
    bool HasName() const noexcept { return fName[0] != 0; }
    const char* GetName() const noexcept { return fName; }
    void Swap(CShortName& other) noexcept;

    bool operator==(const CShortName& other) const noexcept;
    bool operator!=(const CShortName& other) const noexcept { return !(*this == other); }

    char fName[kMaxLength + 1];

private:
    void Assign(const char* name) noexcept;
};

static_assert(sizeof(CShortName) == 65, "short name is a 65-byte record");

} // namespace NSCorvel
