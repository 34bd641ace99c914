#pragma once
// A "Help" push button of the widget library that tells its owner when it is pressed.
#include "gui/glue/CABCView.h"
#include "gui/views/RowGeometry.h"

#include "libs/tindra/Tindra.h"

#include <memory>

namespace NSTavorin {

class CHelpButton;
class CHelpButtonImpl;

class IHelpButtonBehaviour
{
public:
    virtual ~IHelpButtonBehaviour() = default;
    virtual void HelpButtonPressed(CHelpButton* button) = 0;
};

class CHelpButton final : public NSTrasko::ILayoutableView
{
public:
    CHelpButton(NSSkarvGlue::CABCView* parent, IHelpButtonBehaviour* behaviour, const NSTrasko::CRect& frame);
    ~CHelpButton() override;
    CHelpButton(const CHelpButton&) = delete;
    CHelpButton& operator=(const CHelpButton&) = delete;

    // Through the push button's state record.
    void SetFrame(const NSTrasko::CRect& frame) override;
    NSTrasko::CRect GetFrame(NSTrasko::CRect& out) const override;
    // The widget library's push button.
    NSTindra::IPushButtonView& GetPushButton() const;

    // The size the widget library prefers for such a button.
    static NSTrasko::CPoint GetPreferredSize();

private:
    std::shared_ptr<CHelpButtonImpl> fImpl;
};

} // namespace NSTavorin
