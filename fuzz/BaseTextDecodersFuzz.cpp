// The UTF-8 and UTF-16 decoders, the marked-text, ASCII and Mac Roman readers and the user-folder
// list over arbitrary bytes: they either give text or raise XFormatViolation, never read past
// the input.

#include "base/CStringReader.h"
#include "base/Exceptions.h"
#include "base/IExceptionBodyStorage.h"
#include "base/TextConversion.h"
#include "base/UTF8.h"
#include "base/UserDirs.h"
#include "fuzz/FuzzStartUp.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace NSTextPackage;

namespace {

bool HasLoneSurrogate(const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] >= 0xE000)
                return true;
            ++i;
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            return true;
        }
    }
    return false;
}

template <typename F>
void Guarded(F f)
{
    try {
        f();
    } catch (const NSCorvel::XFormatViolation&) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSFuzz::StartUpOnce();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    Guarded([&] {
        std::u16string text = UTF8ToUnicode(bytes);
        if (!HasLoneSurrogate(text) && UTF8ToUnicode(UnicodeToUTF8(text, false)) != text)
            std::abort();
    });
    const std::u16string replaced = DecodeUTF8Text(bytes);
    if (replaced.size() > bytes.size())
        std::abort();
    // The standard's forms are one-to-one: what decodes encodes back to the same bytes.
    std::u16string strict;
    if (TryUTF8ToUTF16(bytes, strict)) {
        std::string again;
        if (!TryUTF16ToUTF8(strict, again) || again != bytes || replaced != strict)
            std::abort();
    }
    Guarded([&] { UTF8ToUTF32(bytes); });

    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    Guarded([&] {
        std::string utf8 = UnicodeToUTF8(units, true);
        if (UTF8ToUnicode(utf8.substr(3)) != units)
            std::abort();
    });
    Guarded([&] { UnicodeToUTF32(units); });

    NSTextPackageUtils::CStringReader reader(bytes);
    Guarded([&] {
        int64_t position = 0;
        ReadUTF8Text(reader, &position, static_cast<int64_t>(size));
    });
    Guarded([&] {
        int64_t position = 0;
        ReadUTF16Text(reader, &position, static_cast<int64_t>(size));
    });
    Guarded([&] {
        int64_t position = 0;
        if (ReadASCIIText(reader, &position, static_cast<int64_t>(size), u'?').size() != size)
            std::abort();
    });
    Guarded([&] {
        int64_t position = 0;
        if (ReadMacRomanText(reader, &position, static_cast<int64_t>(size)).size() != size)
            std::abort();
    });
    // A user folder named by the list is absolute, whatever the list holds.
    const std::string folder = NSUserDirs::FindUserDir(bytes, "XDG_DOCUMENTS_DIR", "/home/u");
    if (!folder.empty() && folder[0] != '/')
        std::abort();
    if (!NSCorvel::GetExceptionBodyStorage()->GetHandles().empty())
        std::abort();
    return 0;
}
