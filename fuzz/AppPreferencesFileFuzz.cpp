// Reads arbitrary bytes as the preferences file (its AUDI chunk as the driver restore reads it,
// without opening a driver) and, from the second byte on, as the recent-documents list. A read
// fails with an exception or succeeds; what is read is written and read again unchanged.
#include "app/shell/CPreferences.h"
#include "app/shell/PreferencesFile.h"
#include "app/shell/RecentlyUsedDocuments.h"
#include "bindings/ljudra/CDriverSettings.h"

#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include "fuzz/FuzzStartUp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    return 0;
}

namespace {

void ReadAudioChunk(NSTrasko::CMedia& media)
{
    NSTavorin::ReadDriverSpecBlob(media);
    NSLjudraUtils::CDriverSettings settings;
    settings.Read(media);
}

void FuzzPreferences(const uint8_t* data, size_t size)
{
    NSTavorin::CPreferences preferences;
    try {
        NSTrasko::CMemoryMedia media(int64_t(size), data);
        NSTavorin::ReadPreferences(media, preferences, ReadAudioChunk);
    } catch (const std::exception&) {
        return;
    }
    NSTrasko::COwnedMemoryMedia first;
    NSTavorin::WritePreferences(first, preferences, nullptr);
    NSTavorin::CPreferences again;
    first.SetPosition(0);
    NSTavorin::ReadPreferences(first, again, nullptr);
    NSTrasko::COwnedMemoryMedia second;
    NSTavorin::WritePreferences(second, again, nullptr);
    if (first.GetSize() != second.GetSize() ||
        std::memcmp(first.GetBuffer(), second.GetBuffer(), size_t(first.GetSize())) != 0)
        std::abort();
}

void FuzzRecentDocuments(const uint8_t* data, size_t size)
{
    std::vector<NSTavorin::TRecentDocument> documents;
    try {
        NSTrasko::CMemoryMedia media(int64_t(size), data);
        documents = NSTavorin::ReadRecentDocuments(media);
    } catch (const std::exception&) {
        return;
    }
    NSTrasko::COwnedMemoryMedia copy;
    NSTavorin::WriteRecentDocuments(documents, copy);
    copy.SetPosition(0);
    const auto again = NSTavorin::ReadRecentDocuments(copy);
    if (again.size() != documents.size())
        std::abort();
    for (size_t i = 0; i < again.size(); ++i)
        if (again[i].fURL != documents[i].fURL || again[i].fName != documents[i].fName)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPreferences(data, size);
    if (size > 0)
        FuzzRecentDocuments(data + 1, size - 1);
    return 0;
}
