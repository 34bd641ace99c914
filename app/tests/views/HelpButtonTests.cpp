// The Help push button over the real widget library and the window library's headless backend.
#include "app/views/HelpButton.h"

#include "gui/glue/WindowCreators.h"
#include "gui/tests/GlueTestKit.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include <stdexcept>

using NSTavorin::CHelpButton;
using NSTrasko::CRect;

namespace {

// Presses the real button with synthetic mouse events and checks what its owner is told. The
// fixture binds the widget library before it opens the window, the test puts the button on that
// window's content view, and each click travels through the headless control to a behaviour that
// logs the button's address. Teardown drops the button first, then the library, then the base
// fixture.
class CHelpWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CHelpWindow(NSSkarv::IDocumentWindow* kind, int&) : CABCDocumentWindow(kind, {300, 200}, u"Help") {}
};

struct CBehaviour final : NSTavorin::IHelpButtonBehaviour
{
    void HelpButtonPressed(CHelpButton* button) override
    {
        // Logged before the throw, so a failing press still counts.
        fPressed.push_back(button);
        if (fThrow)
            throw std::runtime_error("no help today");
    }
    std::vector<CHelpButton*> fPressed;
    bool fThrow{false};
};

class HelpButton : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        ASSERT_NE(NSTindraSupport::BindTindra(fSkarv), nullptr);
        int data = 0;
        fWindow = NSSkarvGlue::NewDocumentWindow<CHelpWindow>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
    }
    void TearDown() override
    {
        fButton.reset();
        NSTindraSupport::ReleaseTindra();
        CGlueTest::TearDown();
    }
    // Coordinates are the window's, not the button's. Pending work runs last, so the log is
    // complete when the test reads it.
    void Click(int32_t x, int32_t y)
    {
        fControl->MouseDown(fWindow->GetIWindow(), x, y);
        fControl->MouseUp(fWindow->GetIWindow(), x, y);
        fControl->RunPending();
    }

    CHelpWindow* fWindow{nullptr};
    std::unique_ptr<CHelpButton> fButton;
};

} // namespace

TEST_F(HelpButton, ReportsPressesAndKeepsItsFrameInTheButton)
{
    CBehaviour behaviour;
    fButton = std::make_unique<CHelpButton>(fWindow->GetContentView(), &behaviour, CRect(10.7f, 20, 90, 44));
    CRect frame;
    // The left edge 10.7 is cut to 10, not rounded to 11.
    EXPECT_EQ(fButton->GetFrame(frame), CRect(10, 20, 90, 44));
    EXPECT_EQ(frame, CRect(10, 20, 90, 44));
    EXPECT_EQ(std::u16string(NSTindraSupport::GetPushButtonState(fButton->GetPushButton()).title), u"Help");
    const NSTrasko::CPoint size = CHelpButton::GetPreferredSize();
    EXPECT_GT(size.x, 0);
    EXPECT_GT(size.y, 0);

    // A click on the button reaches the owner; a click beside it does not.
    Click(50, 32);
    Click(150, 32);
    EXPECT_EQ(behaviour.fPressed, std::vector<CHelpButton*>{fButton.get()});

    // Layout moves the widget itself.
    fButton->SetFrame(CRect(100, 100, 180, 124));
    EXPECT_EQ(fButton->GetFrame(frame), CRect(100, 100, 180, 124));
    // Inside the new frame and outside the old one, so a second press proves that the widget
    // moved.
    Click(150, 112);
    EXPECT_EQ(behaviour.fPressed.size(), 2u);

    // An owner's failure is reported, not thrown into the library.
    behaviour.fThrow = true;
    Click(150, 112);
    EXPECT_EQ(behaviour.fPressed.size(), 3u);
    ASSERT_EQ(fResponder.fReports.size(), 1u);
    EXPECT_EQ(fResponder.fReports[0], "no help today");
}
