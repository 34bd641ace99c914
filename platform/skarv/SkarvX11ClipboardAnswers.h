#pragma once

// What the clipboard owner answers to other programs' selection requests: the
// property writes for TARGETS, TIMESTAMP and the offered data, and INCR
// transfers for data larger than one request, step by step as the requestor
// deletes the property. Free of Xlib, so that tests and fuzzers can drive it;
// the owner's thread carries the writes out on its connection.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NSSkarvImpl {

// An X11 id (atom or window) as the protocol carries it; 0 is None.
using TXId = unsigned long;

// The atoms the answers are made of, interned by the owner.
struct CClipboardAtoms
{
    TXId fClipboard{0};
    TXId fTargets{0};
    TXId fTimestamp{0};
    TXId fIncr{0};
    TXId fAtomType{0};    // XA_ATOM
    TXId fIntegerType{0}; // XA_INTEGER
};

struct CSelectionRequest
{
    TXId fRequestor{0};
    TXId fSelection{0};
    TXId fTarget{0};
    TXId fProperty{0}; // None from clients of the old convention
};

// One property to replace on a requestor's window: 32-bit items (format 32),
// or a run of the offered bytes (format 8).
struct CPropertyWrite
{
    TXId fWindow{0};
    TXId fProperty{0};
    TXId fType{0};
    int fFormat{8};
    std::vector<long> fItems;
    std::shared_ptr<const std::string> fData;
    size_t fOffset{0};
    size_t fSize{0};
};

// What to do on the connection, in this order: watch windows' property
// changes, write properties, stop watching, then send the reply (when fReply).
struct CClipboardActions
{
    std::vector<TXId> fWatch;
    std::vector<CPropertyWrite> fWrites;
    std::vector<TXId> fUnwatch;
    bool fReply{false};
    TXId fReplyProperty{0}; // 0: the request is refused
};

class CClipboardAnswers
{
public:
    using TClock = std::chrono::steady_clock;
    using TOffer = std::map<TXId, std::shared_ptr<const std::string>>;

    // Bytes per property write; larger data goes in INCR steps of this size.
    static constexpr size_t kChunkBytes = 256 * 1024;
    // Transfers under way at once; a request that would start another is refused.
    static constexpr size_t kMaxTransfers = 64;
    // A transfer whose requestor stops asking is dropped after this long.
    static constexpr std::chrono::seconds kTransferTimeout{10};

    explicit CClipboardAnswers(const CClipboardAtoms& atoms) : fAtoms(atoms) {}

    // The data served under each target from now on; transfers under way finish.
    void SetOffer(TOffer offer) { fOffer = std::move(offer); }
    bool HasOffer() const { return !fOffer.empty(); }

    CClipboardActions Answer(const CSelectionRequest& request, TClock::time_point now);
    // The requestor deleted a property: the next step of the transfer on it, if any.
    CClipboardActions PropertyDeleted(TXId window, TXId property, TClock::time_point now);
    // Drops the transfers whose requestor stopped asking.
    CClipboardActions DropStale(TClock::time_point now);

    size_t TransferCount() const { return fTransfers.size(); }

private:
    struct CTransfer
    {
        TXId fRequestor;
        TXId fProperty;
        TXId fTarget;
        std::shared_ptr<const std::string> fData;
        size_t fOffset;
        TClock::time_point fLastStep;
    };

    // Removes a transfer; once its requestor has no other, stop watching it.
    void Remove(std::vector<CTransfer>::iterator transfer, CClipboardActions& actions);
    bool Watched(TXId window) const;

    CClipboardAtoms fAtoms;
    TOffer fOffer;
    std::vector<CTransfer> fTransfers;
};

} // namespace NSSkarvImpl
