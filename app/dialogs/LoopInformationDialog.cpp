/*
 * Fills a modal dialog with three lines of text worked out from a document and its wave sample.
 * Run checks that both exist and opens the dialog; the constructor then makes the views and passes
 * each line through SetTemplateText, which puts the values into the text the view already carries.
 * The static helpers work on plain numbers and touch no dialog state.
 */
#include "app/dialogs/LoopInformationDialog.h"

#include "base/TextFormatting.h"
#include "document/CTavorinDocument.h"
#include "document/DisplayFormatting.h"
#include "engine/CABCWaveSample.h"
#include "gui/tindra/TindraState.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace NSTavorin {

using namespace NSTindraSupport;
using namespace NSTextPackage;

namespace {

enum : uint32_t { kHeadingItem = 1, kFormatItem = 2, kLengthItem = 3, kOKItem = 4 };

// Limits the upper end only: a larger value becomes 2147483647 instead of wrapping in the cast.
int32_t ToInt32(int64_t value) { return int32_t(std::min<int64_t>(value, std::numeric_limits<int32_t>::max())); }

} // namespace

void CLoopInformationDialog::Run(uint64_t parentValue, CTavorinDocument* document)
{
    // The constructor dereferences the document and its sample without checking, so this test has
    // to come before the dialog opens.
    if (!document || !document->GetWaveSample())
        throw std::invalid_argument("no loop to describe");
    CLoopInformationDialogData data{document};
    RunModalDialog<CLoopInformationDialog>(parentValue, false, 0, data);
}

void CLoopInformationDialog::SetTemplateText(NSTindra::IStaticTextView& view, const std::u16string& p0,
                                             const std::u16string& p1, const std::u16string& p2)
{
    // The view's current text is the template and the filled text replaces it, so a second call on
    // the same view would find no placeholders left.
    const NSTindra::SStaticTextState state = GetStaticTextState(view);
    std::vector<std::u16string> parameters{p0};
    if (!p1.empty())
        parameters.push_back(p1);
    if (!p2.empty())
        parameters.push_back(p2);
    // The search for the terminator stops after 1024 units, so a full buffer is not overrun.
    std::u16string text =
        ReplaceParameters(std::u16string(state.text, std::find(state.text, state.text + 1024, u'\0')), parameters);
    if (text.size() > kTextLimit)
        text.resize(kTextLimit);
    SetStaticTextText(view, text);
}

std::u16string CLoopInformationDialog::SliceCountText(uint32_t count)
{
    return FormatInteger(count, kNumberPunctuation_Locale) + (count == 1 ? u" slice" : u" slices");
}

int64_t CLoopInformationDialog::LoopMilliseconds(uint64_t frames, uint32_t sampleRate)
{
    // Multiplying before dividing keeps the part below a second: 66150 frames at 44100 give 1500
    // ms. A rate of zero gives 0 instead of a division by zero.
    return sampleRate == 0 ? 0 : int64_t(frames * 1000 / sampleRate);
}

int64_t CLoopInformationDialog::LoopBytes(uint64_t frames, bool stereo, uint32_t bitDepth)
{
    // The depth is rounded up to whole bytes, so 20 and 24 bits both take 3; 1000 stereo frames at
    // 24 bits are 6000 bytes.
    return int64_t(frames * (stereo ? 2 : 1) * ((bitDepth + 7) / 8));
}

CLoopInformationDialog::CLoopInformationDialog(NSSkarv::IModalDialog* kind, const CLoopInformationDialogData& data)
    : CSchemeModalDialog(kind, kLoopInformationDialogID)
{
    CTavorinDocument& document = *data.fDocument;
    const CABCWaveSample& sample = *document.GetWaveSample();
    MakeStaticText(fHeadingStaticText, kHeadingItem, "fHeadingStaticText");
    MakeStaticText(fSampleFormatStaticText, kFormatItem, "fSampleFormatStaticText");
    MakeStaticText(fLoopLengthStaticText, kLengthItem, "fLoopLengthStaticText");
    MakeOK(kOKItem, "fOKButton");
    SetTemplateText(*fHeadingStaticText, document.GetTitle(), u"", u"");
    SetTemplateText(*fSampleFormatStaticText, sample.IsStereo() ? u"Stereo" : u"Mono",
                    FormatSampleRate(sample.GetSampleRate()), FormatBitDepth(sample.GetBitDepth()));
    // The loop the user hears between the locators, not the export items with their tails.
    const uint32_t left = document.GetLeftLocator(), right = document.GetRightLocator();
    // The locators are unsigned, so the subtraction would wrap if right lay before left; such a
    // loop counts as empty.
    const uint64_t frames = right > left ? right - left : 0;
    SetTemplateText(*fLoopLengthStaticText, SliceCountText(document.GetExportItemCount()),
                    FormatMilliseconds(ToInt32(LoopMilliseconds(frames, sample.GetSampleRate()))),
                    FormatByteSize(LoopBytes(frames, sample.IsStereo(), sample.GetBitDepth())));
    SetFocusOrder(*fOK);
}

} // namespace NSTavorin
