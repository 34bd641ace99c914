/*
 * Decides what each selection request gets and keeps the state of transfers too large for one
 * write. Answer either fills a property at once or announces a transfer, PropertyDeleted then
 * hands out one chunk per deletion, and DropStale clears away transfers that stand still. Nothing
 * is sent from here: the caller carries out the returned actions and passes in the time. A
 * transfer shares ownership of its data, so a new offer does not disturb it. A window is watched
 * exactly as long as it has a transfer in fTransfers.
 */
#include "platform/skarv/SkarvX11ClipboardAnswers.h"

#include <algorithm>

namespace NSSkarvImpl {

namespace {

// An INCR announcement carries a lower bound of the size in a 32-bit item.
constexpr size_t kLargestAnnouncedSize = 0x7FFFFFFF;

} // namespace

CClipboardActions CClipboardAnswers::Answer(const CSelectionRequest& request, TClock::time_point now)
{
    CClipboardActions actions;
    actions.fReply = true;
    // Clients of the old convention name no property: the target stands for it.
    const TXId property = request.fProperty == 0 ? request.fTarget : request.fProperty;
    // Returning early leaves fReplyProperty at 0, so the requestor still gets a reply, namely a
    // refusal.
    if (request.fSelection != fAtoms.fClipboard || fOffer.empty() || property == 0)
        return actions;

    CPropertyWrite write;
    write.fWindow = request.fRequestor;
    write.fProperty = property;
    bool startsTransfer = false;
    const auto found = fOffer.find(request.fTarget);
    if (request.fTarget == fAtoms.fTargets) {
        write.fType = fAtoms.fAtomType;
        write.fFormat = 32;
        write.fItems = {long(fAtoms.fTargets), long(fAtoms.fTimestamp)};
        for (const auto& [target, data] : fOffer)
            write.fItems.push_back(long(target));
    } else if (request.fTarget == fAtoms.fTimestamp) {
        write.fType = fAtoms.fIntegerType;
        write.fFormat = 32;
        write.fItems = {0}; // CurrentTime: the owner keeps no server time
    } else if (found != fOffer.end()) {
        const std::shared_ptr<const std::string>& data = found->second;
        // Exactly 262144 bytes still go in one write; 262145 start a transfer.
        if (data->size() <= kChunkBytes) {
            write.fType = request.fTarget;
            write.fData = data;
            write.fSize = data->size();
        } else {
            // Too large for one request: announce the size, then send a step each time the
            // requestor deletes the property.
            startsTransfer = true;
            write.fType = fAtoms.fIncr;
            write.fFormat = 32;
            write.fItems = {long(std::min(data->size(), kLargestAnnouncedSize))};
        }
    } else {
        return actions;
    }

    // Taken before the list changes and compared with the state afterwards, so that a window with
    // several transfers is watched once and released only with its last one.
    const bool wasWatched = Watched(request.fRequestor);
    // This answer replaces whatever was being sent on the property: a requestor that asks
    // again starts over.
    const auto earlier = std::find_if(fTransfers.begin(), fTransfers.end(), [&](const CTransfer& t) {
        return t.fRequestor == request.fRequestor && t.fProperty == property;
    });
    const bool replaces = earlier != fTransfers.end();
    // Checked before anything is erased, so a refusal leaves the list untouched. With 64 transfers
    // under way a new one is refused, but one that restarts on its own property is let in, since
    // the count stays the same.
    if (startsTransfer && !replaces && fTransfers.size() >= kMaxTransfers)
        return actions;
    if (replaces)
        fTransfers.erase(earlier);
    if (startsTransfer)
        fTransfers.push_back(CTransfer{request.fRequestor, property, request.fTarget, found->second, 0, now});
    const bool watched = Watched(request.fRequestor);
    if (watched && !wasWatched)
        actions.fWatch.push_back(request.fRequestor);
    if (wasWatched && !watched)
        actions.fUnwatch.push_back(request.fRequestor);
    actions.fWrites.push_back(std::move(write));
    actions.fReplyProperty = property;
    return actions;
}

CClipboardActions CClipboardAnswers::PropertyDeleted(TXId window, TXId property, TClock::time_point now)
{
    CClipboardActions actions;
    const auto transfer = std::find_if(fTransfers.begin(), fTransfers.end(), [&](const CTransfer& t) {
        return t.fRequestor == window && t.fProperty == property;
    });
    if (transfer == fTransfers.end())
        return actions;
    CPropertyWrite write;
    write.fWindow = window;
    write.fProperty = property;
    write.fType = transfer->fTarget;
    write.fData = transfer->fData;
    write.fOffset = transfer->fOffset;
    // The first deletion is that of the size announcement and brings the first chunk. For 600000
    // bytes the steps are 262144, 262144, 75712 and then 0.
    write.fSize = std::min(transfer->fData->size() - transfer->fOffset, kChunkBytes);
    actions.fWrites.push_back(write);
    transfer->fOffset += write.fSize;
    transfer->fLastStep = now;
    // The empty write must still go out, as it tells the requestor that the data is complete. It
    // was added to the actions above, and the iterator is not used after Remove.
    if (write.fSize == 0) // the empty step ends the transfer
        Remove(transfer, actions);
    return actions;
}

CClipboardActions CClipboardAnswers::DropStale(TClock::time_point now)
{
    CClipboardActions actions;
    for (auto it = fTransfers.begin(); it != fTransfers.end();) {
        // A transfer exactly ten seconds old stays. Each step renews fLastStep, so a slow but
        // active requestor is not cut off.
        if (now - it->fLastStep > kTransferTimeout) {
            // Erasing invalidates the iterator, so the position is kept as an index; afterwards it
            // refers to the next transfer.
            const auto at = it - fTransfers.begin();
            Remove(it, actions);
            it = fTransfers.begin() + at;
        } else {
            ++it;
        }
    }
    return actions;
}

void CClipboardAnswers::Remove(std::vector<CTransfer>::iterator transfer, CClipboardActions& actions)
{
    const TXId requestor = transfer->fRequestor;
    // Erased before asking Watched, which would otherwise still count this transfer.
    fTransfers.erase(transfer);
    if (!Watched(requestor))
        actions.fUnwatch.push_back(requestor);
}

bool CClipboardAnswers::Watched(TXId window) const
{
    return std::any_of(fTransfers.begin(), fTransfers.end(),
                       [&](const CTransfer& t) { return t.fRequestor == window; });
}

} // namespace NSSkarvImpl
