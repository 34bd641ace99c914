/*
 * Keeps the recently used documents with the newest first, and writes and reads such a list
 * through a media. Each entry holds a URL, from which the file is found again, and a shortened
 * path for display. The methods that change the entries end by notifying the listeners, so these
 * see the finished list. One global list serves the program: it must be created before listeners
 * can join, and the free functions that add or remove listeners do nothing while it does not
 * exist.
 */
#include "app/shell/RecentlyUsedDocuments.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "app/shell/ResourceIDs.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/codes/ArkelFailureCodes.h"
#include "framework/CRawByteReader.h"

namespace NSTavorin {

namespace {

std::unique_ptr<CRecentlyUsedDocuments> gRecentDocuments;

constexpr size_t kMaxNameLength = 50;
// 47 characters and the three dots make exactly the 50 allowed.
constexpr size_t kShortenedLength = 47; // what is kept before "..."
// The longest tail, separator included, that still leaves 5 of the 47 characters for the front of
// the path.
constexpr size_t kMaxTailLength = 42;
constexpr char16_t kPathSeparator = u'/';
// Written before each stored name and counted in its length.
const uint8_t kUTF8Mark[3] = {0xEF, 0xBB, 0xBF};

// The entry's folder and file; a code other than success throws.
NSArkelSupport::TFileSpecPtr InterpretEntry(const TRecentDocument& entry)
{
    std::vector<char16_t> leaf(NSArkel::kNameBufferUnits, 0);
    int result = NSArkel::kArkelSuccess;
    NSArkel::IArkel* arkel = NSArkelSupport::GetArkel();
    // One call gives both parts: the folder as the returned object and the file's name in leaf.
    // The object is held before the code is checked, so it has an owner even when the check
    // throws.
    const auto folder = NSArkelSupport::HoldArkelObject(arkel->InterpretURL(entry.fURL.c_str(), leaf.data(), &result));
    NSArkelSupport::ThrowIfArkelFailure(result);
    // Ends the text even if the name filled the buffer to its last unit.
    leaf.back() = 0;
    const auto file = NSArkelSupport::HoldArkelObject(arkel->GetChildFile(folder.get(), leaf.data(), &result));
    NSArkelSupport::ThrowIfArkelFailure(result);
    return file;
}

// Whether the entry's file is gone; a failure other than "not found" throws.
bool IsMissing(const TRecentDocument& entry)
{
    NSArkelSupport::TFileSpecPtr file;
    try {
        // A URL that cannot be turned into a file counts as gone, whatever the failure was; only
        // the query below tells failures apart.
        file = InterpretEntry(entry);
    } catch (...) {
        return true;
    }
    NSArkel::TFileInfo info{};
    const int code = NSArkelSupport::GetArkel()->GetFileInfo(file.get(), &info);
    if (code == NSArkel::kArkelNotFound)
        return true;
    // Another failure does not prove that the file is gone, so it throws instead of costing the
    // user the entry.
    NSArkelSupport::ThrowIfArkelFailure(code);
    return false;
}

// A length from the media, checked against what is left of it.
uint32_t ReadLength(NSTrasko::CMedia& media)
{
    const uint32_t length = media.ReadUInt32BE();
    // A length equal to the rest passes. With 8 bytes left, 9 throws before the caller sets aside
    // memory for it.
    if (int64_t(length) > media.GetSize() - media.GetPosition())
        throw NSCorvel::XFormatViolation("recent documents entry runs past its data");
    return length;
}

} // namespace

void CRecentlyUsedDocuments::AddDocument(const NSArkel::IFileSpec& file)
{
    std::vector<char> url(NSArkel::kPathBufferUnits, 0);
    NSArkelSupport::ThrowIfArkelFailure(NSArkelSupport::GetArkel()->GetFileURL(&file, url.data()));
    url.back() = 0;
    // URL and name are complete before the list is touched, so a failure up to here leaves it
    // unchanged.
    TRecentDocument entry{MakeRecentDocumentName(file), std::string(url.data())};
    // The old entry goes before the trim: in a full list, adding a document that is already there
    // frees its own place and no other entry is lost. The trim is a loop because SetDocuments may
    // have left a longer list.
    std::erase_if(fDocuments, [&](const TRecentDocument& d) { return d.fURL == entry.fURL; });
    while (fDocuments.size() > kMaxDocuments - 1)
        fDocuments.pop_back();
    fDocuments.insert(fDocuments.begin(), std::move(entry));
    NotifyListeners();
}

void CRecentlyUsedDocuments::RemoveDocument(size_t index)
{
    if (index >= fDocuments.size())
        throw std::out_of_range("no recent document at that index");
    fDocuments.erase(fDocuments.begin() + std::ptrdiff_t(index));
    NotifyListeners();
}

bool CRecentlyUsedDocuments::RemoveMissingDocuments()
{
    bool erased = false;
    for (size_t i = 0; i < fDocuments.size();) {
        // After an erase the next entry slides into position i, so i moves on only when an entry
        // is kept. With A, B and C, of which A and B are gone, i stays 0 until C is there.
        if (IsMissing(fDocuments[i])) {
            fDocuments.erase(fDocuments.begin() + std::ptrdiff_t(i));
            erased = true;
        } else {
            ++i;
        }
    }
    // Listeners are told even when nothing was erased; the return value tells the caller the
    // difference.
    NotifyListeners();
    return erased;
}

void CRecentlyUsedDocuments::Clear()
{
    fDocuments.clear();
    NotifyListeners();
}

void CRecentlyUsedDocuments::SetDocuments(const std::vector<TRecentDocument>& documents)
{
    // Taken as given, without a limit or a search for duplicates.
    fDocuments = documents;
    NotifyListeners();
}

std::shared_ptr<NSArkel::IFileSpec> CRecentlyUsedDocuments::GetDocumentFile(size_t index) const
{
    return InterpretEntry(fDocuments.at(index));
}

void CRecentlyUsedDocuments::CheckDocument(size_t index) const
{
    const auto file = GetDocumentFile(index);
    NSArkel::TFileInfo info{};
    // The call is made for its result code alone. Here a missing file throws like other failures,
    // where IsMissing would answer true.
    NSArkelSupport::ThrowIfArkelFailure(NSArkelSupport::GetArkel()->GetFileInfo(file.get(), &info));
}

void CRecentlyUsedDocuments::RemoveListener(IRecentlyUsedDocumentsListener* listener)
{
    const auto found = std::find(fListeners.begin(), fListeners.end(), listener);
    if (found != fListeners.end())
        fListeners.erase(found);
}

void CRecentlyUsedDocuments::NotifyListeners()
{
    // A copy lets a listener add or remove listeners during its call without upsetting the loop.
    // One removed that way may still be called in this round, so it has to live until the round
    // ends.
    const std::vector<IRecentlyUsedDocumentsListener*> listeners = fListeners;
    for (IRecentlyUsedDocumentsListener* listener : listeners) {
        try {
            // An exception is dropped so that the remaining listeners still hear of the change.
            listener->RecentlyUsedDocumentsChanged();
        } catch (...) {}
    }
}

// A further call replaces the list, its entries and its listeners with an empty one.
void CreateRecentlyUsedDocuments() { gRecentDocuments = std::make_unique<CRecentlyUsedDocuments>(); }
void DeleteRecentlyUsedDocuments() { gRecentDocuments.reset(); }
bool HasRecentlyUsedDocuments() { return gRecentDocuments != nullptr; }
// Null before creation and after deletion; the global keeps ownership.
CRecentlyUsedDocuments* GetRecentlyUsedDocuments() { return gRecentDocuments.get(); }

void AddRecentlyUsedDocumentsListener(IRecentlyUsedDocumentsListener* listener)
{
    if (gRecentDocuments)
        gRecentDocuments->AddListener(listener);
}

void RemoveRecentlyUsedDocumentsListener(IRecentlyUsedDocumentsListener* listener)
{
    if (gRecentDocuments)
        gRecentDocuments->RemoveListener(listener);
}

std::u16string ShortenDocumentPath(const std::u16string& path)
{
    std::u16string name = path;
    if (name.size() > kMaxNameLength) {
        const size_t lastSeparator = path.rfind(kPathSeparator);
        // The tail keeps its separator, so "/song.abc" counts 9. Without a separator it is the
        // whole path, which is over 50 here and so takes the long-tail branch.
        const std::u16string tail = lastSeparator == std::u16string::npos ? path : path.substr(lastSeparator);
        if (tail.size() > kMaxTailLength) {
            name = lastSeparator == std::u16string::npos ? tail : tail.substr(1);
        } else {
            // A tail of 9 leaves 38 characters for the head, which is cut back to its last
            // separator so that no folder name is shown in half, as in "/home/music/.../song.abc".
            // Head, dots and tail together stay within 50.
            std::u16string head = path.substr(0, kShortenedLength - tail.size());
            const size_t cut = head.rfind(kPathSeparator);
            head = cut == std::u16string::npos ? std::u16string() : head.substr(0, cut + 1);
            name = head + u"..." + tail;
        }
    }
    // Only a long file name is still over the limit here: one of 50 characters stays whole, one of
    // 51 is cut to 47 and the dots.
    if (name.size() > kMaxNameLength)
        name = name.substr(0, kShortenedLength) + u"...";
    return name;
}

// The path as the user is shown it: its URL keeps the bytes, the name is text to show and store.
std::u16string MakeRecentDocumentName(const NSArkel::IFileSpec& file)
{
    return ShortenDocumentPath(NSTextPackage::PathToDisplayText(NSArkelSupport::GetWinPathOfFile(&file)));
}

void WriteRecentDocuments(const std::vector<TRecentDocument>& documents, NSTrasko::CMedia& media)
{
    kRecentDocumentsVersion.WriteTo(media);
    // The count is stored in one byte, so entries after the 255th are left out.
    const size_t count = std::min<size_t>(documents.size(), 255);
    media.WriteUInt8(uint8_t(count));
    for (size_t i = 0; i < count; ++i) {
        const TRecentDocument& d = documents[i];
        // The closing zero is counted and written: a URL of 20 bytes has the length 21.
        media.WriteUInt32BE(uint32_t(d.fURL.size() + 1));
        media.Write(int64_t(d.fURL.size() + 1), d.fURL.c_str());
        const std::string name = NSTextPackage::UnicodeToUTF8(d.fName, false);
        // The three bytes of the mark count too: a name of 10 ASCII characters has the length 13.
        media.WriteUInt32BE(uint32_t(sizeof kUTF8Mark + name.size()));
        media.Write(sizeof kUTF8Mark, kUTF8Mark);
        media.Write(int64_t(name.size()), name.data());
    }
}

std::vector<TRecentDocument> ReadRecentDocuments(NSTrasko::CMedia& media)
{
    const NSTrasko::CVersionNumber version(media);
    if (version.GetMajor() != kRecentDocumentsVersion.GetMajor())
        throw NSCorvel::XUnsupportedFormat("incompatible prefs file version");
    const uint8_t count = media.ReadUInt8();
    std::vector<TRecentDocument> documents;
    for (uint8_t i = 0; i < count; ++i) {
        try {
            TRecentDocument entry;
            const uint32_t urlLength = ReadLength(media);
            std::string url(urlLength, '\0');
            media.Read(int64_t(urlLength), url.data());
            // Drops the stored closing zero and anything behind it; a URL without one is kept
            // whole.
            entry.fURL = url.substr(0, url.find('\0'));
            const uint32_t nameLength = ReadLength(media);
            NSTrasko::CRawByteReader reader(media);
            int64_t position = media.GetPosition();
            entry.fName = NSTextPackage::ReadUTF8Text(reader, &position, nameLength, u'_');
            // The text was read through a position of its own, so the media is moved to where the
            // name ended before the next entry is read.
            media.SetPosition(position);
            // Added only once both parts are read; an entry that ends in XNotFound is left out.
            documents.push_back(std::move(entry));
        } catch (const NSCorvel::XNotFound&) {}
    }
    return documents;
}

} // namespace NSTavorin
