/*
 * Wraps a Tindra push button titled "Help" and passes its presses on to a behaviour object. The
 * handler class creates the button with itself as the receiver of events, so a press arrives in
 * OnPressed and goes from there to HelpButtonPressed. Frame changes do not touch a view directly:
 * they read the button's state record, replace the frame in it and write the record back.
 */
#include "app/views/HelpButton.h"

#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include "base/CallScopes.h"

namespace NSTavorin {

namespace {

const std::u16string kHelpTitle = u"Help";

} // namespace

class CHelpButtonImpl final : public NSTindra::IPushButtonViewHandler
{
public:
    CHelpButtonImpl(CHelpButton* owner, IHelpButtonBehaviour* behaviour, NSSkarvGlue::CABCView* parent,
                    const NSTrasko::CRect& frame)
        : fOwner(owner), fBehaviour(behaviour)
    {
        NSTindraSupport::CreatePushButtonView(fButton, parent->GetIView(), this, frame, kHelpTitle, nullptr, u"", 97,
                                              87, 105, 88, 96, "fPushButtonView");
    }

    uint32_t OnFocusGained(NSTindra::IPushButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::IPushButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t* answer) override
    {
        *answer = NSTindra::kLetControlAct;
        return NSTindra::kTindraSuccess;
    }
    // The try block also covers the entry scope, so no exception from either reaches the library,
    // and the press is answered with success in every case.
    uint32_t OnPressed(NSTindra::IPushButtonView*) override
    {
        // The owner's failure is reported; the press itself went through.
        try {
            NSCorvel::CEntryScope scope;
            if (fBehaviour)
                fBehaviour->HelpButtonPressed(fOwner);
        } catch (...) {
            NSCorvel::RespondToCurrentException();
        }
        return NSTindra::kTindraSuccess;
    }

    NSTindra::IPushButtonView& Button() const { return *fButton; }

private:
    // Handed back to the behaviour on each press; CHelpButton cannot be copied, so the address
    // stays that of the one owner.
    CHelpButton* fOwner;
    // Not owned, and may be null, in which case a press does nothing.
    IHelpButtonBehaviour* fBehaviour;
    std::shared_ptr<NSTindra::IPushButtonView> fButton;
};

CHelpButton::CHelpButton(NSSkarvGlue::CABCView* parent, IHelpButtonBehaviour* behaviour, const NSTrasko::CRect& frame)
    : fImpl(std::make_shared<CHelpButtonImpl>(this, behaviour, parent, frame))
{}

CHelpButton::~CHelpButton() = default;

NSTindra::IPushButtonView& CHelpButton::GetPushButton() const { return fImpl->Button(); }

void CHelpButton::SetFrame(const NSTrasko::CRect& frame)
{
    // Starting from the current state keeps every other field of the record as it was.
    NSTindra::SPushButtonState state = NSTindraSupport::GetPushButtonState(fImpl->Button());
    // The casts drop fractions, so a left edge of 10.7 is stored as 10 and GetFrame gives back
    // 10.0.
    state.frame = {int32_t(frame.left), int32_t(frame.top), int32_t(frame.right), int32_t(frame.bottom)};
    NSTindraSupport::SetPushButtonState(fImpl->Button(), state);
}

NSTrasko::CRect CHelpButton::GetFrame(NSTrasko::CRect& out) const
{
    const NSTindra::SPushButtonState state = NSTindraSupport::GetPushButtonState(fImpl->Button());
    out = NSTrasko::CRect(float(state.frame.left), float(state.frame.top), float(state.frame.right),
                          float(state.frame.bottom));
    return out;
}

NSTrasko::CPoint CHelpButton::GetPreferredSize()
{
    // Title and the four numbers match those given to CreatePushButtonView in the constructor;
    // change both together or the size will no longer fit the button.
    return NSTindraSupport::GetPushButtonSize(kHelpTitle, NSTrasko::CPoint(), 87, 105, 88, 96);
}

} // namespace NSTavorin
