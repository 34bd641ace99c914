/*
 * Keeps one progress record for the whole job: each update changes a single field and hands the
 * entire record to the base class, so the last progress and text persist between calls. Only the
 * constructor sets the stop button's fields.
 */
#include "document/CTavorinLengthyOperation.h"

#include "framework/TResourceID.h"

namespace {

const NSTrasko::TResourceID kStopLabelText = NSTrasko::StringResourceID(129, 10011); // "Cancel"

} // namespace

CTavorinLengthyOperation::CTavorinLengthyOperation(const std::u16string& title, bool stopEnabled, TClock clock)
    : CSimpleLengthyOperation(title, std::move(clock))
{
    fInfo.fStopText = NSTrasko::GetProgramServices().LoadResourceText(kStopLabelText);
    fInfo.fStopEnabled = stopEnabled;
}

CTavorinLengthyOperation::~CTavorinLengthyOperation() = default;

void CTavorinLengthyOperation::SetProgress(uint32_t thousandths)
{
    fInfo.fProgress = thousandths;
    CSimpleLengthyOperation::SetProgress(fInfo);
}

void CTavorinLengthyOperation::SetProgressText(const std::u16string& text)
{
    fInfo.fText = text;
    CSimpleLengthyOperation::SetProgress(fInfo);
}

void CTavorinLengthyOperation::SetProgressComplete()
{
    // 1000 thousandths is the full job; the last text stays in the record.
    fInfo.fProgress = 1000;
    Finish(fInfo);
}
