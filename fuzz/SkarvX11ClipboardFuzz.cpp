// The clipboard owner's answers to other programs: selection requests for any target on any
// property, property deletions that step INCR transfers, offers changed and taken away, and time
// passing, in any order. A model of what a requestor should see checks every answer: the
// targets listed, whole data in one write or in steps that add up to it, windows watched exactly
// while a transfer to them is under way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/skarv/SkarvX11ClipboardAnswers.h"

namespace {

using namespace NSSkarvImpl;
using TClock = CClipboardAnswers::TClock;

constexpr TXId kClipboard = 1, kPrimary = 2, kTargets = 3, kTimestamp = 4, kIncr = 5, kAtom = 6, kInteger = 7;
constexpr TXId kFirstOffered = 100; // targets 100..103 may be offered, 104 never is
constexpr TXId kFirstWindow = 1000;
constexpr TXId kFirstProperty = 200;
constexpr size_t kChunk = CClipboardAnswers::kChunkBytes;

// Data of sizes around the step size, made once: bytes that tell their offsets apart.
const std::vector<std::shared_ptr<const std::string>>& Blocks()
{
    static const std::vector<std::shared_ptr<const std::string>> blocks = [] {
        std::vector<std::shared_ptr<const std::string>> made;
        for (size_t size :
             {size_t(0), size_t(1), size_t(26), kChunk, kChunk + 1, 2 * kChunk, 2 * kChunk + 7, size_t(700000)}) {
            std::string bytes(size, '\0');
            for (size_t i = 0; i < size; ++i)
                bytes[i] = char(i * 7 + i / 251);
            made.push_back(std::make_shared<const std::string>(std::move(bytes)));
        }
        return made;
    }();
    return blocks;
}

class CReader
{
public:
    CReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    bool More() const { return fAt < fSize; }
    uint8_t Byte() { return fAt < fSize ? fData[fAt++] : 0; }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fAt{0};
};

struct CModelTransfer
{
    std::shared_ptr<const std::string> fData;
    TXId fTarget;
    size_t fSent;
    TClock::time_point fLastStep;
};

// What a requestor may see, kept apart from the answers' own bookkeeping.
class CModel
{
public:
    explicit CModel(CClipboardAnswers& answers) : fAnswers(answers) {}

    void Offer(CClipboardAnswers::TOffer offer)
    {
        fOffer = offer;
        fAnswers.SetOffer(std::move(offer));
    }

    void Request(const CSelectionRequest& request)
    {
        const CClipboardActions actions = fAnswers.Answer(request, fNow);
        Check(actions.fReply);
        const TXId property = request.fProperty ? request.fProperty : request.fTarget;
        const auto key = std::make_pair(request.fRequestor, property);
        const auto offered = fOffer.find(request.fTarget);
        const bool known = request.fTarget == kTargets || request.fTarget == kTimestamp || offered != fOffer.end();
        bool refused = request.fSelection != kClipboard || fOffer.empty() || property == 0 || !known;
        const bool incr = !refused && offered != fOffer.end() && request.fTarget != kTargets &&
                          request.fTarget != kTimestamp && offered->second->size() > kChunk;
        if (incr && !fTransfers.count(key) && fTransfers.size() >= CClipboardAnswers::kMaxTransfers)
            refused = true;
        if (refused) {
            Check(actions.fReplyProperty == 0 && actions.fWrites.empty() && actions.fWatch.empty() &&
                  actions.fUnwatch.empty());
            return;
        }
        Check(actions.fReplyProperty == property && actions.fWrites.size() == 1);
        const CPropertyWrite& write = actions.fWrites[0];
        Check(write.fWindow == request.fRequestor && write.fProperty == property);
        // Whatever went on this property before is over.
        fTransfers.erase(key);
        if (request.fTarget == kTargets) {
            Check(write.fType == kAtom && write.fFormat == 32 && write.fItems.size() == fOffer.size() + 2);
            std::set<long> listed(write.fItems.begin(), write.fItems.end());
            Check(listed.size() == write.fItems.size() && listed.count(long(kTargets)) &&
                  listed.count(long(kTimestamp)));
            for (const auto& [target, data] : fOffer)
                Check(listed.count(long(target)) == 1);
        } else if (request.fTarget == kTimestamp) {
            Check(write.fType == kInteger && write.fFormat == 32 && write.fItems.size() == 1);
        } else if (incr) {
            Check(write.fType == kIncr && write.fFormat == 32 && write.fItems.size() == 1 &&
                  size_t(write.fItems[0]) == offered->second->size());
            fTransfers[key] = CModelTransfer{offered->second, request.fTarget, 0, fNow};
        } else {
            Check(write.fType == request.fTarget && write.fFormat == 8 && write.fOffset == 0 &&
                  write.fData == offered->second && write.fSize == offered->second->size());
        }
        Watch(actions);
    }

    void Delete(TXId window, TXId property)
    {
        const CClipboardActions actions = fAnswers.PropertyDeleted(window, property, fNow);
        Check(!actions.fReply);
        const auto found = fTransfers.find({window, property});
        if (found == fTransfers.end()) {
            Check(actions.fWrites.empty() && actions.fWatch.empty() && actions.fUnwatch.empty());
            return;
        }
        CModelTransfer& transfer = found->second;
        Check(actions.fWrites.size() == 1);
        const CPropertyWrite& write = actions.fWrites[0];
        const size_t expected = std::min(kChunk, transfer.fData->size() - transfer.fSent);
        Check(write.fWindow == window && write.fProperty == property && write.fType == transfer.fTarget &&
              write.fFormat == 8 && write.fData == transfer.fData && write.fOffset == transfer.fSent &&
              write.fSize == expected && write.fOffset + write.fSize <= write.fData->size());
        transfer.fSent += expected;
        transfer.fLastStep = fNow;
        if (expected == 0) {
            // The empty step: every byte went, in order.
            Check(transfer.fSent == transfer.fData->size());
            fTransfers.erase(found);
        }
        Watch(actions);
    }

    void Wait(int tenths)
    {
        fNow += std::chrono::milliseconds(100 * tenths);
        const CClipboardActions actions = fAnswers.DropStale(fNow);
        Check(actions.fWrites.empty() && !actions.fReply);
        for (auto it = fTransfers.begin(); it != fTransfers.end();)
            it = fNow - it->second.fLastStep > CClipboardAnswers::kTransferTimeout ? fTransfers.erase(it) : ++it;
        Watch(actions);
    }

private:
    static void Check(bool holds)
    {
        if (!holds)
            __builtin_trap();
    }

    // Windows are watched exactly while a transfer to them is under way.
    void Watch(const CClipboardActions& actions)
    {
        for (TXId window : actions.fWatch)
            Check(fWatched.insert(window).second);
        for (TXId window : actions.fUnwatch)
            Check(fWatched.erase(window) == 1);
        std::set<TXId> transferring;
        for (const auto& [key, transfer] : fTransfers)
            transferring.insert(key.first);
        Check(transferring == fWatched && fAnswers.TransferCount() == fTransfers.size());
    }

    CClipboardAnswers& fAnswers;
    CClipboardAnswers::TOffer fOffer;
    std::map<std::pair<TXId, TXId>, CModelTransfer> fTransfers;
    std::set<TXId> fWatched;
    TClock::time_point fNow{};
};

CClipboardAnswers::TOffer OfferFrom(uint8_t byte, uint8_t sizes)
{
    // Bit i of the first byte offers target 100+i; the second picks each one's data.
    CClipboardAnswers::TOffer offer;
    for (int i = 0; i < 4; ++i)
        if (byte & (1 << i))
            offer[kFirstOffered + TXId(i)] = Blocks()[(sizes >> (2 * i) & 3) + ((byte >> 4) & 1) * 4];
    return offer;
}

TXId TargetFrom(uint8_t byte)
{
    static constexpr TXId kTargetChoices[] = {
        kTargets,          kTimestamp,        kIncr, 0, kFirstOffered, kFirstOffered + 1, kFirstOffered + 2,
        kFirstOffered + 3, kFirstOffered + 4, kAtom};
    return kTargetChoices[byte % std::size(kTargetChoices)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CClipboardAnswers answers(CClipboardAtoms{kClipboard, kTargets, kTimestamp, kIncr, kAtom, kInteger});
    CModel model(answers);
    CReader in(data, size);
    // Each step: a kind byte whose high bits choose the window (and for a request, the property),
    // then the kind's own bytes.
    for (int steps = 0; in.More() && steps < 4000; ++steps) {
        const uint8_t kind = in.Byte();
        const TXId window = kFirstWindow + ((kind >> 3) & 3);
        // Many windows, to fill the table of transfers, when the top bit is set.
        const TXId manyWindow = kFirstWindow + 8 + (kind & 0x80 ? in.Byte() : 0);
        switch (kind & 7) {
        case 0:
        case 1: {
            const uint8_t choice = in.Byte();
            const TXId property = (choice >> 4) & 4 ? 0 : kFirstProperty + ((choice >> 4) & 3);
            const TXId selection = (choice & 0x80) ? kPrimary : kClipboard;
            model.Request({(kind & 0x80) ? manyWindow : window, selection, TargetFrom(choice & 15), property});
            break;
        }
        case 2:
        case 3: {
            const uint8_t choice = in.Byte();
            const TXId property = (choice & 8) ? TargetFrom(choice >> 4) : kFirstProperty + (choice & 3);
            model.Delete((kind & 0x80) ? manyWindow : window, property);
            break;
        }
        case 4:
            model.Wait(in.Byte());
            break;
        case 5:
        case 6: {
            const uint8_t byte = in.Byte();
            model.Offer(OfferFrom(byte, in.Byte()));
            break;
        }
        case 7:
            model.Offer({});
            break;
        }
    }
    return 0;
}
