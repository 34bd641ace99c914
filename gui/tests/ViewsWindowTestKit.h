// A headless glue test for the framework's views: the drawing environment and one plain document
// window, whose content holds the views; a view is drawn alone into a white surface of the
// window's size.
#pragma once

#include "gui/tests/GlueTestKit.h"
#include "gui/tests/GraphicsTestSupport.h"

#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace NSGraphicsTests {

class CViewsWindowTest : public NSGlueTest::CGlueTest
{
protected:
    CViewsWindowTest(int32_t width, int32_t height) : fSize{width, height} {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        fWindow = NSSkarvGlue::NewDocumentWindow<CPlainWindow>(0xF00000, true, fSize);
        ASSERT_NE(fWindow, nullptr);
        fContent = fWindow->GetContentView();
        fIWindow = fWindow->GetIWindow();
    }
    void TearDown() override
    {
        NSTrasko::DestroyDrawingEnvironment();
        CGlueTest::TearDown();
    }

    std::unique_ptr<CTestSurface> DrawAlone(NSSkarvGlue::CABCView& view)
    {
        auto surface = std::make_unique<CTestSurface>(fSize.x, fSize.y, 0xFFFFFFFFu);
        CTestDrawTools tools(*surface);
        CScreenDrawing drawing(&tools);
        view.Draw(&tools);
        return surface;
    }

    NSTrasko::CBitmapCacheFetcher fFetcher;
    NSSkarvGlue::CABCDocumentWindow* fWindow{nullptr};
    NSSkarvGlue::CABCView* fContent{nullptr};
    NSSkarv::IWindow* fIWindow{nullptr};

private:
    class CPlainWindow : public NSSkarvGlue::CABCDocumentWindow
    {
    public:
        CPlainWindow(NSSkarv::IDocumentWindow* kind, NSSkarv::TIntPoint& size)
            : CABCDocumentWindow(kind, size, u"Views")
        {}
    };

    NSSkarv::TIntPoint fSize;
};

} // namespace NSGraphicsTests
