#pragma once
// A summary of the open loop: its name, sample format, slice count, and the duration and size of
// the loop between the locators.
// Only OK; Escape is not taken.
#include "app/dialogs/DialogScheme.h"

namespace NSTavorin {

class CTavorinDocument;

struct CLoopInformationDialogData
{
    CTavorinDocument* fDocument{nullptr};
};

class CLoopInformationDialog : public CSchemeModalDialog
{
public:
    static void Run(uint64_t parentValue, CTavorinDocument* document);

    CLoopInformationDialog(NSSkarv::IModalDialog* kind, const CLoopInformationDialogData& data);

    // The view's template text with ^0 and the non-empty ^1 and ^2 filled (at most 1023 units).
    static void SetTemplateText(NSTindra::IStaticTextView& view, const std::u16string& p0, const std::u16string& p1,
                                const std::u16string& p2);
    // "n slice" or "n slices"; the duration (ms) and byte size of a loop of frames.
    static std::u16string SliceCountText(uint32_t count);
    static int64_t LoopMilliseconds(uint64_t frames, uint32_t sampleRate);
    static int64_t LoopBytes(uint64_t frames, bool stereo, uint32_t bitDepth);

    NSTindra::IStaticTextView& GetSampleFormatText() const { return *fSampleFormatStaticText; }
    NSTindra::IStaticTextView& GetLoopLengthText() const { return *fLoopLengthStaticText; }
    NSTindra::IStaticTextView& GetHeadingText() const { return *fHeadingStaticText; }

protected:
    void PressOK() override { Close(); }

private:
    std::shared_ptr<NSTindra::IStaticTextView> fHeadingStaticText;
    std::shared_ptr<NSTindra::IStaticTextView> fSampleFormatStaticText;
    std::shared_ptr<NSTindra::IStaticTextView> fLoopLengthStaticText;
};

} // namespace NSTavorin
