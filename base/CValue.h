/*
 * Defines a value that is nil, an integer, a float, a text of either character width or a short
 * name, kept as one tag and one 64-bit word. The tag tells how to read the word, for example as
 * the integer itself or as the address of a heap copy. Callers test the tag first and then use the
 * matching getter.
 */
#pragma once

#include "base/CShortName.h"

#include <cstdint>
#include <string>

namespace NSCorvel {

enum EValueTag : uint32_t {
    kValueTag_Nil = 20,
    kValueTag_Integer = 21,
    kValueTag_Float = 22,
    kValueTag_Text = 23,
    kValueTag_UnicodeText = 24,
    kValueTag_ShortName = 25
};

// Tagged value of an exception body field. Texts and short names are owned heap copies.
class CValue
{
public:
    CValue() noexcept {}
    CValue(int64_t value) noexcept;
    CValue(int32_t value) noexcept : CValue(static_cast<int64_t>(value)) {}
    CValue(float value) noexcept;
    CValue(const char* text);
    CValue(const std::string& text);
    CValue(const char16_t* text);
    CValue(const std::u16string& text);
    CValue(const CShortName& name);
    // Passing the const char* straight to CValue would select the text constructor; going through
    // CShortName gives a short name, cut at 64 bytes.
    static CValue MakeShortName(const char* name) { return CValue(CShortName(name)); }

    CValue(const CValue& other);
    CValue(CValue&& other) noexcept;
    CValue& operator=(const CValue& other);
    CValue& operator=(CValue&& other) noexcept;
    ~CValue();

    void Swap(CValue& other) noexcept;

    EValueTag GetTag() const noexcept { return fTag; }
    bool IsNil() const noexcept { return fTag == kValueTag_Nil; }
    bool IsInteger() const noexcept { return fTag == kValueTag_Integer; }
    bool IsFloat() const noexcept { return fTag == kValueTag_Float; }
    bool IsText() const noexcept { return fTag == kValueTag_Text; }
    bool IsUnicodeText() const noexcept { return fTag == kValueTag_UnicodeText; }
    bool IsShortName() const noexcept { return fTag == kValueTag_ShortName; }

    // Getters read the payload without checking the tag.
    int64_t GetInteger() const noexcept { return static_cast<int64_t>(fWord); }
    float GetFloat() const noexcept;
    // The pointer refers to the value's own copy, so it must not be used after the value is
    // destroyed. A default-constructed value gives null.
    const char* GetText() const noexcept { return reinterpret_cast<const char*>(fWord); }
    const char16_t* GetUnicodeText() const noexcept { return reinterpret_cast<const char16_t*>(fWord); }
    // Dereferences the word, so the tag must be checked first; a nil value has no name to refer
    // to.
    const CShortName& GetShortName() const noexcept { return *reinterpret_cast<const CShortName*>(fWord); }

    bool operator==(const CValue& other) const noexcept;
    bool operator!=(const CValue& other) const noexcept { return !(*this == other); }

private:
    void FreePayload() noexcept;

    // The two members must change together: a text tag over an integer word would hand out that
    // integer as an address.
    EValueTag fTag{kValueTag_Nil};
    uint64_t fWord{0};
};

// "<nil>", the integer's low 32 bits, "%f", or the text widened byte for byte as signed chars.
std::u16string ValueToText(const CValue& value);

} // namespace NSCorvel
