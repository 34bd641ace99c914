/*
 * Moves data between media objects and the desktop clipboard, addressed by four-character codes
 * that are turned into format names. Putting copies the media's bytes into a shared buffer and
 * offers it through a supplier object the window library asks for data. Getting reads text through
 * its own call and other formats as raw bytes in two steps, size then content. The private
 * variants add an eight-byte header on top of these same calls. Format numbers live in a
 * process-wide table behind a mutex; the transfers go by name, not by number.
 */
#include "framework/services/ClipboardFormats.h"

#include "framework/CMemoryMedia.h"
#include "framework/FourCharCode.h"
#include "framework/services/ServicesSkarv.h"
#include "framework/services/ServicesSupport.h"

#include "platform/skarv/Skarv.h"

#include "base/TextConversion.h"

#include <cstring>
#include <map>
#include <mutex>

namespace NSTrasko {

namespace {

constexpr uint32_t kCodeUnicodeText = MakeFourCharCode("utxt");
constexpr uint32_t kCodeWave = MakeFourCharCode("WAVE");
// Registered formats are numbered from here, as the desktop numbers its own.
constexpr uint32_t kFirstRegisteredFormat = 0xC000;
constexpr uint32_t kMaxTextUnits = uint32_t(kMaxClipboardItemBytes / 2);

// Guards gRegistered. Entries are added and never removed, which keeps the numbers handed out
// unique and stable.
std::mutex gRegistryMutex;
std::map<std::u16string, uint32_t> gRegistered;

template <class T, class... A>
T* NewInSkarv(A&&... args)
{
    void* block = Skarv_New(sizeof(T));
    if (!block)
        ThrowEmpty<std::bad_alloc>();
    return new (block) T(std::forward<A>(args)...);
}

// Hands the window library one format's bytes when it asks.
class CBytesData final : public NSSkarv::IData
{
public:
    explicit CBytesData(std::shared_ptr<const std::string> bytes) : fBytes(std::move(bytes)) {}
    bool IsValid() override { return fBytes && !fBytes->empty(); }
    uint32_t GetSize(uint64_t* size) override
    {
        *size = fBytes ? fBytes->size() : 0;
        return NSSkarv::kSkarvSuccess;
    }
    // Copies count bytes from position or refuses the whole request. Comparing count with the
    // bytes left avoids a sum that could wrap: with 10 bytes held, position 8 and count 3 fails as
    // 3 > 2, while position 10 and count 0 passes.
    uint32_t Read(uint64_t position, uint64_t count, void* destination) override
    {
        if (!fBytes || position > fBytes->size() || count > fBytes->size() - position)
            return NSSkarv::kSkarvInvalidArgument;
        std::memcpy(destination, fBytes->data() + position, count);
        return NSSkarv::kSkarvSuccess;
    }

private:
    std::shared_ptr<const std::string> fBytes;
};

// Answers for one format name only. The data objects it makes share its buffer by shared_ptr, so
// they stay usable after the supplier is gone.
class CBytesSupplier final : public NSSkarv::IClipboardSupplier
{
public:
    CBytesSupplier(std::u16string name, std::shared_ptr<const std::string> bytes)
        : fName(std::move(name)), fBytes(std::move(bytes))
    {}
    NSSkarv::IData* GetData(const char16_t* formatName, uint32_t* result) override
    {
        if (!formatName || fName != formatName) {
            *result = NSSkarv::kSkarvLogicError;
            return nullptr;
        }
        *result = NSSkarv::kSkarvSuccess;
        return NewInSkarv<CBytesData>(fBytes);
    }

private:
    std::u16string fName;
    std::shared_ptr<const std::string> fBytes;
};

// An empty name offers zero formats, which is how ClearClipboard empties the clipboard; the array
// is still passed, but with a count of 0.
void Offer(const std::u16string& name, std::shared_ptr<const std::string> bytes)
{
    NSSkarv::ISkarv& skarv = GetServicesSkarv();
    const char16_t* names[] = {name.c_str()};
    ThrowIfSkarvFailure(
        skarv.SetClipboardData(names, name.empty() ? 0 : 1, NewInSkarv<CBytesSupplier>(name, std::move(bytes))));
}

} // namespace

std::u16string GetClipboardFormatName(uint32_t code)
{
    if (code == kCodeUnicodeText)
        return u"utxt";
    if (code == kCodeWave)
        return u"WAVE";
    return u"TRASKO_" + FourCharCodeToText(code);
}

uint32_t GetClipboardFormatForCode(uint32_t code)
{
    if (code == kCodeUnicodeText)
        return kClipboardFormatUnicodeText;
    if (code == kCodeWave)
        return kClipboardFormatWave;
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    // The map's size before insertion gives the next number: 0xC000 for the first new name, 0xC001
    // for the second. emplace leaves an existing entry alone, so a repeated code gets its first
    // number back.
    const auto [it, added] =
        gRegistered.emplace(GetClipboardFormatName(code), kFirstRegisteredFormat + uint32_t(gRegistered.size()));
    return it->second;
}

CClipboardItem::CClipboardItem(uint32_t code, const CMedia& data)
    : fCode(code), fMedia(std::make_unique<COwnedMemoryMedia>(data))
{}

CClipboardItem::CClipboardItem(const CClipboardItem& other)
    : fCode(other.fCode), fMedia(std::make_unique<COwnedMemoryMedia>(*other.fMedia))
{}

CClipboardItem& CClipboardItem::operator=(const CClipboardItem& other)
{
    if (this != &other) {
        // Copy first: if this throws, the item still has its old code and media.
        auto copy = std::make_unique<COwnedMemoryMedia>(*other.fMedia);
        fCode = other.fCode;
        fMedia = std::move(copy);
    }
    return *this;
}

bool IsClipboardDataAvailable(uint32_t code)
{
    GetClipboardFormatForCode(code);
    // The same name the data is put under; the question takes it as UTF-8.
    const std::string name = NSTextPackage::UnicodeToUTF8(GetClipboardFormatName(code), false);
    uint32_t available = 0;
    ThrowIfSkarvFailure(GetServicesSkarv().GetClipboardData(name.c_str(), &available));
    return available != 0;
}

void ClearClipboard()
{
    try {
        Offer(u"", nullptr);
    } catch (const std::exception&) {
        // Like a clipboard that cannot be opened: nothing to clear.
    }
}

CClipboardItem GetClipboardItem(uint32_t code)
{
    NSSkarv::ISkarv& skarv = GetServicesSkarv();
    if (code == kCodeUnicodeText) {
        if (!IsClipboardDataAvailable(code))
            ThrowEmpty<NSCorvel::XNotFound>();
        std::u16string text(kMaxTextUnits + 1, u'\0');
        uint32_t length = 0;
        ThrowIfSkarvFailure(skarv.GetClipboardText(text.data(), uint32_t(text.size()), &length));
        // The reported length is capped at the limit. With a length of 2, "Hi" ends as 3 units, 6
        // bytes, once the terminator is added.
        text.resize(std::min<size_t>(length, kMaxTextUnits));
        text.push_back(u'\0'); // the text format keeps its terminator
        text.shrink_to_fit();
        CMemoryMedia bytes(int64_t(text.size() * 2), reinterpret_cast<const uint8_t*>(text.data()));
        return CClipboardItem(code, bytes);
    }
    const std::u16string name = GetClipboardFormatName(code);
    uint64_t size = 0;
    // A null buffer of size 0 asks only for the byte count. kSkarvLogicError is taken as an absent
    // format, the same result CBytesSupplier gives for a name it does not hold.
    const uint32_t probe = skarv.GetClipboardBytes(name.c_str(), nullptr, 0, &size);
    if (probe == NSSkarv::kSkarvLogicError)
        ThrowEmpty<NSCorvel::XNotFound>();
    ThrowIfSkarvFailure(probe);
    if (size > uint64_t(kMaxClipboardItemBytes))
        ThrowEmpty<NSCorvel::XFormatViolation>();
    std::string bytes(size, '\0');
    uint64_t second = 0;
    ThrowIfSkarvFailure(skarv.GetClipboardBytes(name.c_str(), bytes.data(), size, &second));
    bytes.resize(std::min(size, second)); // the data may have changed in between
    CMemoryMedia media(int64_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()));
    return CClipboardItem(code, media);
}

// Takes the whole media whatever its position. The size check comes before Offer, so a refused
// size leaves the clipboard as it was.
void PutClipboardItem(uint32_t code, CMedia& media)
{
    GetClipboardFormatForCode(code);
    const int64_t size = media.GetSize();
    if (size < 0 || size > kMaxClipboardItemBytes)
        ThrowEmpty<std::bad_alloc>();
    auto bytes = std::make_shared<std::string>(size_t(size), '\0');
    media.SetPosition(0);
    if (size)
        media.Read(size, bytes->data());
    Offer(GetClipboardFormatName(code), std::move(bytes));
    ThrowIfSkarvFailure(GetServicesSkarv().UpdateMenus());
}

// Checks the header, 4 bytes of magic and 4 of length, before copying. A length of 5 needs at
// least 13 bytes in all; bytes beyond the stated length are ignored.
std::unique_ptr<COwnedMemoryMedia> UnwrapPrivateClipboardData(CMedia& wrapped)
{
    wrapped.SetPosition(0);
    const int64_t size = wrapped.GetSize();
    if (size < 8 || wrapped.ReadUInt32BE() != kPrivateClipboardMagic)
        ThrowEmpty<NSCorvel::XFormatViolation>();
    const uint32_t length = wrapped.ReadUInt32BE();
    if (int64_t(length) > size - 8)
        ThrowEmpty<NSCorvel::XFormatViolation>();
    auto data = std::make_unique<COwnedMemoryMedia>(int64_t(length));
    CopyMedia(*data, length, wrapped, 8192);
    data->SetPosition(0);
    return data;
}

std::unique_ptr<COwnedMemoryMedia> GetPrivateClipboardData(uint32_t code)
{
    CClipboardItem item = GetClipboardItem(code);
    COwnedMemoryMedia copy(item.GetMedia());
    return UnwrapPrivateClipboardData(copy);
}

void PutPrivateClipboardData(uint32_t code, CMedia& media)
{
    const int64_t count = media.GetSize() - media.GetPosition();
    // The header's 8 bytes are taken off the limit so that the wrapped size passes
    // PutClipboardItem's own check; the bound also keeps count within the 32-bit length field.
    if (count < 0 || count > kMaxClipboardItemBytes - 8)
        ThrowEmpty<std::bad_alloc>();
    COwnedMemoryMedia wrapped(count + 8);
    wrapped.WriteUInt32BE(kPrivateClipboardMagic);
    wrapped.WriteUInt32BE(uint32_t(count));
    CopyMedia(wrapped, count, media, 8192);
    wrapped.SetPosition(0);
    PutClipboardItem(code, wrapped);
}

} // namespace NSTrasko
