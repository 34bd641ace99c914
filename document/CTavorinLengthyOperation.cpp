#include "document/CTavorinLengthyOperation.h"

#include "gui/SkarvUtils.h"

namespace {

CTavorinLengthyOperation::CRecord gLastRecord;
std::function<bool()> gStopRequester;

} // namespace

CTavorinLengthyOperation::CTavorinLengthyOperation(const std::u16string& title, bool stopEnabled)
{
    gLastRecord = CRecord{};
    gLastRecord.fTitle = title;
    gLastRecord.fStopEnabled = stopEnabled;
    gLastRecord.fProgress.push_back(0);
}

CTavorinLengthyOperation::~CTavorinLengthyOperation() { gLastRecord.fClosed = true; }

void CTavorinLengthyOperation::SetProgressText(const std::u16string& text) { gLastRecord.fText = text; }

void CTavorinLengthyOperation::SetProgress(uint32_t progress) { gLastRecord.fProgress.push_back(progress); }

void CTavorinLengthyOperation::SetProgressComplete()
{
    gLastRecord.fProgress.push_back(1000);
    gLastRecord.fCompleted = true;
}

bool CTavorinLengthyOperation::IsStopped()
{
    if (!fStopped && gStopRequester && gStopRequester())
        fStopped = true;
    return fStopped;
}

void CTavorinLengthyOperation::Stop() { fStopped = true; }

const CTavorinLengthyOperation::CRecord& CTavorinLengthyOperation::GetLastRecord() { return gLastRecord; }

void CTavorinLengthyOperation::SetStopRequester(std::function<bool()> requester)
{
    gStopRequester = std::move(requester);
}
