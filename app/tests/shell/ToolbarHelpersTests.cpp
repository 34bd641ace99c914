/*
 * Checks two toolbar helpers: one asks a view for its layout info and turns it into a layout item,
 * the other turns on icon scaling for a check button. The first needs just a stand-alone
 * layoutable with fixed answers. The second needs a real control, so its fixture binds the Tindra
 * library and makes a document window to hold it.
 */
#include "app/shell/ToolbarHelpers.h"

#include "gui/tests/GlueTestKit.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include <gtest/gtest.h>

using namespace NSTindra;

namespace {

struct CFixedItem final : ILayoutable
{
    uint32_t SetFrame(int32_t, int32_t, int32_t, int32_t) override { return kTindraSuccess; }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        *info = {48, 22, 3, 3, 3, 3, 11, 0};
        return fCode;
    }
    // Returned after the info has been filled in, so a test can have a failure together with sizes
    // that look valid.
    uint32_t fCode{kTindraSuccess};
};

class ToolbarHelpers : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp leaves just that function; the macro makes this
        // one stop too, before fSkarv is used.
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        ASSERT_NE(NSTindraSupport::BindTindra(fSkarv), nullptr);
        fDoc = NSSkarvTest::MakeDocumentWindow(fSkarv, fLog, "doc", 300, 100);
        ASSERT_NE(fDoc.fContent, nullptr);
    }
    void TearDown() override
    {
        // Released before the base class takes down what SetUp bound it to, the reverse of the
        // order there.
        NSTindraSupport::ReleaseTindra();
        CGlueTest::TearDown();
    }
    NSSkarvTest::CMadeDocument fDoc;
};

} // namespace

TEST(ToolbarLayoutItem, TakesThePreferredSizeOrThrows)
{
    CFixedItem item;
    const NSTindraSupport::TLayoutItem made = NSTindraSupport::MakeLayoutItem(item);
    EXPECT_EQ(made.view, &item);
    EXPECT_EQ(made.width, 48u);
    EXPECT_EQ(made.height, 22u);
    EXPECT_EQ(made.shown, 1u);
    item.fCode = kTindraRuntimeError;
    // The sizes are still 48 by 22, so it is the result code alone that makes this throw.
    EXPECT_ANY_THROW(NSTindraSupport::MakeLayoutItem(item));
}

TEST_F(ToolbarHelpers, CheckButtonIconScaledKeepsTheRestOfItsState)
{
    std::shared_ptr<ICheckButtonView> check;
    NSTindraSupport::CreateCheckButtonView(check, fDoc.fContent, nullptr, NSTrasko::CRect(10, 10, 120, 27), u"Loop",
                                           u"", 87, 96, 87, 96, "");
    ASSERT_NE(check, nullptr);
    // Set beforehand, so that the check mark and the title can be seen to survive when the scaling
    // flag goes from 0 to 1.
    NSTindraSupport::SetCheckButtonChecked(*check, true);
    EXPECT_EQ(NSTindraSupport::GetCheckButtonState(*check).scaleIcon, 0u);
    NSTavorin::MakeCheckButtonIconScaled(*check);
    const SCheckButtonState state = NSTindraSupport::GetCheckButtonState(*check);
    EXPECT_EQ(state.scaleIcon, 1u);
    EXPECT_EQ(state.checked, 1u);
    EXPECT_EQ(std::u16string(state.title), u"Loop");
}
