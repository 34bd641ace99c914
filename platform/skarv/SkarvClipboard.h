#pragma once

// The clipboard: text goes to the system's clipboard through the backend; other
// formats stay in this process with the program's supplier and, where the backend
// can, go to the desktop clipboard as copies too.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/skarv/Skarv.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

class CBackend;

class CClipboard
{
public:
    explicit CClipboard(CBackend& backend) : fBackend(backend) {}

    // Takes the supplier; the text format ("utxt") is copied to the system now.
    uint32_t Set(const char16_t* const* formatNames, uint32_t count, IClipboardSupplier* supplier);
    bool Has(const std::string& format);
    // Bounded and cut at the first NUL.
    void Text(char16_t* buffer, uint32_t capacity, uint32_t& length);
    uint32_t Bytes(const std::u16string& format, void* buffer, uint64_t capacity, uint64_t& size);
    // Someone else put text on the clipboard: the supplier's formats are gone.
    void TakeOutsideText(const std::u16string& text);
    void Clear() { fSupplier.reset(); }
    // A supplier handed over with a refused call: deleted unless it is the one in use.
    void Discard(IClipboardSupplier* supplier)
    {
        if (supplier != fSupplier.get())
            delete supplier;
    }

private:
    bool Offer(const std::vector<std::u16string>& formats, IClipboardSupplier* supplier);

    CBackend& fBackend;
    std::unique_ptr<IClipboardSupplier> fSupplier;
    std::vector<std::u16string> fFormats;
};

} // namespace NSSkarvImpl
