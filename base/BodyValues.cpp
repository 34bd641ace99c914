/*
 * Implements the values that describe a failure: fixed-size names and source locations, the tagged
 * CValue, and the makers that pair a key with a value as a CField. A CValue is a tag and a 64-bit
 * word. Integers and float bits sit in the word itself, while text, Unicode text and short names
 * are heap copies whose address it holds. The tag thus decides how the word is copied, compared,
 * printed and freed, and a new tag needs a case in each of those switches.
 */
#include "base/CField.h"
#include "base/CShortName.h"
#include "base/CSourceLocation.h"
#include "base/CValue.h"
#include "base/ObjectTypes.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace NSCorvel {

namespace {

// Copies at most width - 1 characters and ends them with a zero: with width 4, "abcdef" becomes
// "abc". A null source gives an empty string. The width must be at least 1, since the terminator
// is written in every case; bytes behind it stay as they were.
void CopyCut(char* destination, size_t width, const char* source) noexcept
{
    size_t n = 0;
    if (source != nullptr) {
        while (n + 1 < width && source[n] != 0)
            ++n;
        std::memcpy(destination, source, n);
    }
    destination[n] = 0;
}

// The caller owns the copy and releases it with delete[], as FreePayload does. The text must not
// be null, so the constructors replace null by an empty string first.
char* DuplicateText(const char* text)
{
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

char16_t* DuplicateUnicode(const char16_t* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    char16_t* copy = new char16_t[n + 1];
    std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
    return copy;
}

} // namespace

// ---- CSourceLocation

CSourceLocation::CSourceLocation(const char* text1, const char* text2, const char* text3, uint32_t number) noexcept
{
    CopyCut(fText1, sizeof fText1, text1);
    CopyCut(fText2, sizeof fText2, text2);
    CopyCut(fText3, sizeof fText3, text3);
    fNumber = number;
}

void CSourceLocation::Clear() noexcept
{
    std::memset(fText1, 0, sizeof fText1);
    std::memset(fText2, 0, sizeof fText2);
    std::memset(fText3, 0, sizeof fText3);
    fNumber = 0;
}

// std::swap moves whole objects through a temporary and does not come back to this method.
void CSourceLocation::Swap(CSourceLocation& other) noexcept { std::swap(*this, other); }

bool CSourceLocation::operator==(const CSourceLocation& other) const noexcept
{
    // strcmp stops at the terminator, so leftover bytes behind it do not affect equality.
    return std::strcmp(fText1, other.fText1) == 0 && std::strcmp(fText2, other.fText2) == 0 &&
           std::strcmp(fText3, other.fText3) == 0 && fNumber == other.fNumber;
}

// ---- CShortName

void CShortName::Assign(const char* name) noexcept { CopyCut(fName, sizeof fName, name); }

void CShortName::Swap(CShortName& other) noexcept { std::swap(fName, other.fName); }

bool CShortName::operator==(const CShortName& other) const noexcept { return std::strcmp(fName, other.fName) == 0; }

// ---- CValue

CValue::CValue(int64_t value) noexcept : fTag(kValueTag_Integer), fWord(static_cast<uint64_t>(value)) {}

// The 32 bits go unchanged into the low half of the word, where GetFloat reads them back: 1.0f is
// kept as 0x3F800000.
CValue::CValue(float value) noexcept : fTag(kValueTag_Float)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    fWord = bits;
}

CValue::CValue(const char* text) : fTag(kValueTag_Text)
{
    fWord = reinterpret_cast<uintptr_t>(DuplicateText(text != nullptr ? text : ""));
}

// Goes through c_str(), so only the part before the first embedded zero is kept.
CValue::CValue(const std::string& text) : CValue(text.c_str()) {}

CValue::CValue(const char16_t* text) : fTag(kValueTag_UnicodeText)
{
    fWord = reinterpret_cast<uintptr_t>(DuplicateUnicode(text != nullptr ? text : u""));
}

CValue::CValue(const std::u16string& text) : CValue(text.c_str()) {}

CValue::CValue(const CShortName& name) : fTag(kValueTag_ShortName)
{
    fWord = reinterpret_cast<uintptr_t>(new CShortName(name));
}

// Gives the new value a payload of its own, because two values holding one address would both free
// it.
CValue::CValue(const CValue& other) : fTag(other.fTag)
{
    switch (other.fTag) {
    case kValueTag_Text:
        fWord = reinterpret_cast<uintptr_t>(DuplicateText(other.GetText()));
        break;
    case kValueTag_UnicodeText:
        fWord = reinterpret_cast<uintptr_t>(DuplicateUnicode(other.GetUnicodeText()));
        break;
    case kValueTag_ShortName:
        fWord = reinterpret_cast<uintptr_t>(new CShortName(other.GetShortName()));
        break;
    case kValueTag_Nil:
    case kValueTag_Integer:
    case kValueTag_Float:
        fWord = other.fWord;
        break;
    default:
        // An unknown tag is kept but its word is not, since nothing here tells whether that word
        // is a number or an owned address.
        fWord = 0;
        break;
    }
}

CValue::CValue(CValue&& other) noexcept : fTag(other.fTag), fWord(other.fWord)
{
    // The source gives up its payload; otherwise both destructors would free it.
    other.fTag = kValueTag_Nil;
    other.fWord = 0;
}

CValue& CValue::operator=(const CValue& other)
{
    // The copy is complete before anything changes, so a failed allocation leaves this value as it
    // was. After the swap the old payload is freed with the local.
    CValue copy(other);
    Swap(copy);
    return *this;
}

CValue& CValue::operator=(CValue&& other) noexcept
{
    // Passing through a local lets a value be moved onto itself and keep its content: it goes out
    // here and comes back with the swap.
    CValue moved(std::move(other));
    Swap(moved);
    return *this;
}

CValue::~CValue() { FreePayload(); }

// Each delete must match the new that made the payload: the array form for both kinds of text, the
// single form for a CShortName. The tag is left as it was.
void CValue::FreePayload() noexcept
{
    switch (fTag) {
    case kValueTag_Text:
        delete[] reinterpret_cast<char*>(fWord);
        break;
    case kValueTag_UnicodeText:
        delete[] reinterpret_cast<char16_t*>(fWord);
        break;
    case kValueTag_ShortName:
        delete reinterpret_cast<CShortName*>(fWord);
        break;
    default:
        break;
    }
    fWord = 0;
}

void CValue::Swap(CValue& other) noexcept
{
    std::swap(fTag, other.fTag);
    std::swap(fWord, other.fWord);
}

float CValue::GetFloat() const noexcept
{
    uint32_t bits = static_cast<uint32_t>(fWord);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Different tags are never equal: integer 1 differs from float 1.0, and narrow text differs from
// Unicode text with the same letters.
bool CValue::operator==(const CValue& other) const noexcept
{
    if (fTag != other.fTag)
        return false;
    switch (fTag) {
    case kValueTag_Nil:
        return true;
    case kValueTag_Integer:
        return GetInteger() == other.GetInteger();
    case kValueTag_Float:
        // Compared as numbers and not as bits, so 0.0 equals -0.0 and a NaN does not equal even
        // itself.
        return GetFloat() == other.GetFloat();
    case kValueTag_Text:
        return std::strcmp(GetText(), other.GetText()) == 0;
    case kValueTag_ShortName:
        return GetShortName() == other.GetShortName();
    case kValueTag_UnicodeText:
        return std::u16string_view(GetUnicodeText()) == std::u16string_view(other.GetUnicodeText());
    default:
        return false;
    }
}

std::u16string ValueToText(const CValue& value)
{
    // Each byte is widened with its sign and not decoded: 0x41 becomes 0x0041, but 0xE9 becomes
    // 0xFFE9.
    auto widenSigned = [](const char* text) {
        std::u16string out;
        for (; *text != 0; ++text)
            out.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(*text))));
        return out;
    };
    char buffer[400];
    switch (value.GetTag()) {
    case kValueTag_Nil:
        return u"<nil>";
    case kValueTag_Integer:
        // Prints the low 32 bits as a signed number, so 4294967298 gives "2".
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(static_cast<int32_t>(value.GetInteger())));
        return widenSigned(buffer);
    case kValueTag_Float:
        // Six decimals are written, so 1.5 gives "1.500000". The longest finite float takes 47
        // characters, which fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value.GetFloat()));
        return widenSigned(buffer);
    case kValueTag_Text:
        return widenSigned(value.GetText());
    case kValueTag_ShortName:
        return widenSigned(value.GetShortName().GetName());
    case kValueTag_UnicodeText:
        return value.GetUnicodeText();
    default:
        return {};
    }
}

// ---- Field keys and makers

CShortName FieldKeyTargetObjectType() { return "target_object_type"; }
CShortName FieldKeyTargetObjectId() { return "target_object_id"; }
CShortName FieldKeyErrorCode() { return "error_code"; }
CShortName FieldKeyErrorString() { return "error_string"; }
CShortName FieldKeyVersionNumber() { return "version_number"; }
CShortName FieldKeyVersionString() { return "version_string"; }
CShortName FieldKeySecondaryObjectType() { return "secondary_object_type"; }
CShortName FieldKeySecondaryObjectId() { return "secondary_object_id"; }

CField TargetObjectTypeField(const CShortName& objectType)
{
    return CField(FieldKeyTargetObjectType(), CValue(objectType));
}
CField TargetObjectIdField(const CValue& id) { return CField(FieldKeyTargetObjectId(), id); }
// Widening keeps the sign, so code -1 is stored as integer -1.
CField ErrorCodeField(int32_t code) { return CField(FieldKeyErrorCode(), CValue(static_cast<int64_t>(code))); }
CField ErrorStringField(const char* text) { return CField(FieldKeyErrorString(), CValue(text)); }
CField ErrorStringField(const char16_t* text) { return CField(FieldKeyErrorString(), CValue(text)); }
CField VersionNumberField(uint32_t version)
{
    // Widened from an unsigned number: 0xFFFFFFFF is stored as 4294967295, not as -1.
    return CField(FieldKeyVersionNumber(), CValue(static_cast<int64_t>(version)));
}
CField VersionStringField(const char* text) { return CField(FieldKeyVersionString(), CValue(text)); }
CField SecondaryObjectTypeField(const CShortName& objectType)
{
    return CField(FieldKeySecondaryObjectType(), CValue(objectType));
}
CField SecondaryObjectIdField(const CValue& id) { return CField(FieldKeySecondaryObjectId(), id); }

// ---- Base object types

const char* const kBaseObjectTypes[kBaseObjectTypeCount] = {
    "range", "length", "memory",   "format",         "buffer",   "dll",      "disk",      "volume", "drive",
    "file",  "driver", "network",  "socket",         "port",     "message",  "handle",    "symbol", "interface",
    "api",   "thread", "property", "authentication", "user",     "password", "reference", "server", "item",
    "magic", "path",   "unicode",  "file_handle",    "directory"};

// Exact, case-sensitive search through the table. Null is answered first because strcmp must not
// be given one.
bool IsBaseObjectType(const char* name)
{
    if (name == nullptr)
        return false;
    for (const char* entry : kBaseObjectTypes)
        if (std::strcmp(entry, name) == 0)
            return true;
    return false;
}

// This and the functions below pick their names by position, so the table's order is tied to these
// indices. A name inserted at the front would make this one return the new name and shift all the
// others.
CShortName ObjectTypeRange() { return kBaseObjectTypes[0]; }
CShortName ObjectTypeLength() { return kBaseObjectTypes[1]; }
CShortName ObjectTypeMemory() { return kBaseObjectTypes[2]; }
CShortName ObjectTypeFormat() { return kBaseObjectTypes[3]; }
CShortName ObjectTypeBuffer() { return kBaseObjectTypes[4]; }
CShortName ObjectTypeDll() { return kBaseObjectTypes[5]; }
CShortName ObjectTypeDisk() { return kBaseObjectTypes[6]; }
CShortName ObjectTypeVolume() { return kBaseObjectTypes[7]; }
CShortName ObjectTypeDrive() { return kBaseObjectTypes[8]; }
CShortName ObjectTypeFile() { return kBaseObjectTypes[9]; }
CShortName ObjectTypeDriver() { return kBaseObjectTypes[10]; }
CShortName ObjectTypeNetwork() { return kBaseObjectTypes[11]; }
CShortName ObjectTypeSocket() { return kBaseObjectTypes[12]; }
CShortName ObjectTypePort() { return kBaseObjectTypes[13]; }
CShortName ObjectTypeMessage() { return kBaseObjectTypes[14]; }
CShortName ObjectTypeHandle() { return kBaseObjectTypes[15]; }
CShortName ObjectTypeSymbol() { return kBaseObjectTypes[16]; }
CShortName ObjectTypeInterface() { return kBaseObjectTypes[17]; }
CShortName ObjectTypeApi() { return kBaseObjectTypes[18]; }
CShortName ObjectTypeThread() { return kBaseObjectTypes[19]; }
CShortName ObjectTypeProperty() { return kBaseObjectTypes[20]; }
CShortName ObjectTypeAuthentication() { return kBaseObjectTypes[21]; }
CShortName ObjectTypeUser() { return kBaseObjectTypes[22]; }
CShortName ObjectTypePassword() { return kBaseObjectTypes[23]; }
CShortName ObjectTypeReference() { return kBaseObjectTypes[24]; }
CShortName ObjectTypeServer() { return kBaseObjectTypes[25]; }
CShortName ObjectTypeItem() { return kBaseObjectTypes[26]; }
CShortName ObjectTypeMagic() { return kBaseObjectTypes[27]; }
CShortName ObjectTypePath() { return kBaseObjectTypes[28]; }
CShortName ObjectTypeUnicode() { return kBaseObjectTypes[29]; }
CShortName ObjectTypeFileHandle() { return kBaseObjectTypes[30]; }
CShortName ObjectTypeDirectory() { return kBaseObjectTypes[31]; }

} // namespace NSCorvel
