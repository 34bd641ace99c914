/*
 * Keeps a supplier of clipboard data and passes what it offers to the system clipboard. Set takes
 * over the supplier, then lets Offer hand byte copies of its formats to the backend; where that
 * does not succeed, only the text goes out. Text, and Has for "utxt", read from the backend and so
 * also see text of other programs. Bytes, and Has for the other formats, work from the kept
 * supplier and the list of formats set with it, which belong together.
 */
#include "platform/skarv/SkarvClipboard.h"

#include <algorithm>
#include <cstring>

#include "platform/skarv/SkarvBackend.h"
#include "platform/skarv/SkarvText.h"

namespace NSSkarvImpl {

namespace {

// Counted in bytes: 16 MiB, which is 8,388,608 UTF-16 units of text.
constexpr uint64_t kMaxClipboardBytes = 16u << 20;
// Formats offered to other programs are copied; larger ones stay in this process.
constexpr uint64_t kMaxOfferedBytes = 256u << 20;

} // namespace

// True only when at least one format besides the text was read and the backend took the copies.
// Text alone gives false, and Set then sends it by SetClipboardText.
bool CClipboard::Offer(const std::vector<std::u16string>& formats, IClipboardSupplier* supplier)
{
    std::vector<std::pair<std::u16string, std::string>> offered;
    std::u16string text;
    bool hasText = false;
    for (const std::u16string& format : formats) {
        uint32_t result = kSkarvLogicError;
        std::unique_ptr<IData> data(supplier->GetData(format.c_str(), &result));
        uint64_t size = 0;
        // A format that the supplier cannot deliver, or that is too large, is skipped; the others
        // are still offered.
        if (!data || result != kSkarvSuccess || !data->IsValid() || data->GetSize(&size) != kSkarvSuccess ||
            size > (format == u"utxt" ? kMaxClipboardBytes : kMaxOfferedBytes))
            continue;
        // An empty format is offered as an empty copy, without a call of Read.
        std::string bytes(size, '\0');
        if (size && data->Read(0, size, bytes.data()) != kSkarvSuccess)
            continue;
        if (format == u"utxt") {
            // Halving the size drops an odd last byte: 5 bytes give 2 units.
            text.assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
            text.erase(std::find(text.begin(), text.end(), u'\0'), text.end());
            hasText = true;
        } else {
            offered.emplace_back(format, std::move(bytes));
        }
    }
    return !offered.empty() && fBackend.OfferClipboardBytes(offered, hasText ? &text : nullptr);
}

uint32_t CClipboard::Set(const char16_t* const* formatNames, uint32_t count, IClipboardSupplier* supplier)
{
    std::vector<std::u16string> formats;
    for (uint32_t i = 0; i < count; ++i)
        formats.push_back(formatNames[i] ? FromBuffer(formatNames[i], 64) : std::u16string());
    // Resetting to the pointer already held would delete the supplier and then keep a dangling
    // pointer to it.
    if (supplier != fSupplier.get())
        fSupplier.reset(supplier);
    fFormats = formats;
    // Where the backend offers other formats to other programs, copies of them and of the
    // text go there now; they also stay in this process.
    if (Offer(formats, supplier))
        return kSkarvSuccess;
    // Otherwise the text goes to the system clipboard, other formats stay in this process.
    std::u16string text;
    if (std::find(formats.begin(), formats.end(), u"utxt") != formats.end()) {
        uint32_t result = kSkarvLogicError;
        std::unique_ptr<IData> data(supplier->GetData(u"utxt", &result));
        uint64_t size = 0;
        if (data && result == kSkarvSuccess && data->IsValid() && data->GetSize(&size) == kSkarvSuccess &&
            size <= kMaxClipboardBytes) {
            std::u16string read(size / 2, u'\0');
            if (size / 2 == 0 || data->Read(0, (size / 2) * 2, read.data()) == kSkarvSuccess) {
                read.erase(std::find(read.begin(), read.end(), u'\0'), read.end());
                fBackend.SetClipboardText(read);
            }
        }
    } else {
        // With no text among the formats, an empty text replaces what the system clipboard had.
        fBackend.SetClipboardText(text);
    }
    return kSkarvSuccess;
}

bool CClipboard::Has(const std::string& format)
{
    if (format == "utxt") {
        std::u16string text;
        return fBackend.GetClipboardText(text) && !text.empty();
    }
    return fSupplier && std::find(fFormats.begin(), fFormats.end(), ToU16(format)) != fFormats.end();
}

void CClipboard::Text(char16_t* buffer, uint32_t capacity, uint32_t& length)
{
    std::u16string text;
    fBackend.GetClipboardText(text);
    // Outside data: bounded and cut at the first NUL.
    text.erase(std::find(text.begin(), text.end(), u'\0'), text.end());
    // The caller must pass a capacity of at least 1, since 0 - 1 would wrap round. With a capacity
    // of 10 and 20 units of text, 9 units and the closing NUL are written and length is 9.
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::copy(text.begin(), text.begin() + long(n), buffer);
    buffer[n] = 0;
    length = uint32_t(n);
}

uint32_t CClipboard::Bytes(const std::u16string& format, void* buffer, uint64_t capacity, uint64_t& size)
{
    size = 0;
    if (!fSupplier || std::find(fFormats.begin(), fFormats.end(), format) == fFormats.end())
        return kSkarvLogicError;
    uint32_t result = kSkarvLogicError;
    std::unique_ptr<IData> data(fSupplier->GetData(format.c_str(), &result));
    // Success without a data object still counts as a failure; otherwise the supplier's own code
    // goes back.
    if (!data || result != kSkarvSuccess)
        return result == kSkarvSuccess ? kSkarvLogicError : result;
    uint64_t total = 0;
    uint32_t code = data->IsValid() ? data->GetSize(&total) : kSkarvSuccess;
    if (code == kSkarvSuccess) {
        // The full size is answered even when the buffer is smaller, so a call with capacity 0
        // tells how much room is needed.
        size = total;
        const uint64_t n = std::min(total, capacity);
        if (n)
            code = data->Read(0, n, buffer);
    }
    return code;
}

void CClipboard::TakeOutsideText(const std::u16string& text)
{
    fSupplier.reset();
    fFormats.clear();
    fBackend.SetClipboardText(text);
}

} // namespace NSSkarvImpl
