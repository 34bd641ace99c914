#pragma once
// The documents the user closed last, newest first (at most eight), for one run of the program,
// with the list's own stored form.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/CMedia.h"
#include "libs/arkel/Arkel.h"

namespace NSTavorin {

struct TRecentDocument
{
    std::u16string fName; // shown to the user
    std::string fURL;     // "file://" URL; identifies the entry
};

class IRecentlyUsedDocumentsListener
{
public:
    virtual void RecentlyUsedDocumentsChanged() = 0;

protected:
    ~IRecentlyUsedDocumentsListener() = default;
};

class CRecentlyUsedDocuments
{
public:
    static constexpr size_t kMaxDocuments = 8;

    // Puts the file at the front, dropping an entry of the same URL and the oldest past eight.
    // A failing URL request throws before anything changes.
    void AddDocument(const NSArkel::IFileSpec& file);
    // An index past the list throws std::out_of_range and changes nothing.
    void RemoveDocument(size_t index);
    // Erases the entries whose file is gone; notifies in every case. True when one was erased.
    bool RemoveMissingDocuments();
    void Clear();
    void SetDocuments(const std::vector<TRecentDocument>& documents);
    std::vector<TRecentDocument> GetDocuments() const { return fDocuments; }
    std::u16string GetDocumentName(size_t index) const { return fDocuments.at(index).fName; }
    std::shared_ptr<NSArkel::IFileSpec> GetDocumentFile(size_t index) const;
    // Throws unless the entry's file and its information can be had.
    void CheckDocument(size_t index) const;

    void AddListener(IRecentlyUsedDocumentsListener* listener) { fListeners.push_back(listener); }
    void RemoveListener(IRecentlyUsedDocumentsListener* listener);
    // Every listener in order; an exception of one is dropped.
    void NotifyListeners();

private:
    std::vector<TRecentDocument> fDocuments;
    std::vector<IRecentlyUsedDocumentsListener*> fListeners;
};

// The global list: made at start-up, deleted at tear-down.
void CreateRecentlyUsedDocuments();
void DeleteRecentlyUsedDocuments();
bool HasRecentlyUsedDocuments();
CRecentlyUsedDocuments* GetRecentlyUsedDocuments();
// On the global list; Remove does nothing when there is none.
void AddRecentlyUsedDocumentsListener(IRecentlyUsedDocumentsListener* listener);
void RemoveRecentlyUsedDocumentsListener(IRecentlyUsedDocumentsListener* listener);

// The name shown for a file: its path, shortened in the middle to at most 50 characters.
std::u16string MakeRecentDocumentName(const NSArkel::IFileSpec& file);
std::u16string ShortenDocumentPath(const std::u16string& path);

// The list's stored form: version 2.0.0, a count byte, then per entry the URL with its zero
// byte and the name in UTF-8 with its mark, each after its big-endian length.
void WriteRecentDocuments(const std::vector<TRecentDocument>& documents, NSTrasko::CMedia& media);
// Refuses another major version and any length past the end of the media.
std::vector<TRecentDocument> ReadRecentDocuments(NSTrasko::CMedia& media);

} // namespace NSTavorin
