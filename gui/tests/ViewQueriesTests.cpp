// Questions about the view tree and images of views, over the library's headless backend.
#include "gui/tests/GlueTestKit.h"

#include "gui/glue/CABCWindow.h"
#include "gui/glue/ViewQueries.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/DrawingEnvironment.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

using namespace NSSkarvGlue;
using NSGlueTest::CColourView;
using NSTrasko::CPoint;
using NSTrasko::CRect;

namespace {

class CQueryWindow : public CABCDocumentWindow
{
public:
    CQueryWindow(NSSkarv::IDocumentWindow* kind, int&) : CABCDocumentWindow(kind, {300, 200}, u"Views") {}
};

// A view that draws nothing.
class CBlankView final : public CABCView
{
public:
    CBlankView(CABCView* parent, const CRect& frame) : CABCView(parent, frame, "blank") {}
};

class ViewQueries : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        NSTrasko::CreateDrawingEnvironment(nullptr);
        int data = 0;
        fWindow = NewDocumentWindow<CQueryWindow>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        fContent = fWindow->GetContentView();
    }
    void TearDown() override
    {
        NSTrasko::DestroyDrawingEnvironment();
        CGlueTest::TearDown();
    }
    std::shared_ptr<CColourView> Colour(CABCView* parent, const CRect& frame, const std::string& name,
                                        uint32_t colour = 0xFF0000FFu)
    {
        return AdoptView(new CColourView(parent, frame, name, colour, fLog));
    }

    CQueryWindow* fWindow{nullptr};
    CABCView* fContent{nullptr};
};

uint32_t At(const NSTrasko::CVRAMBitmap& bitmap, uint32_t x, uint32_t y)
{
    NSTrasko::CConstLockedVRAMPixels pixels(bitmap);
    return pixels.GetRow32(y)[x];
}

// Pixel cells (of unit size) covered by the rectangles, counted with multiplicity.
int Cells(const std::vector<CRect>& list, int x, int y)
{
    return int(std::count_if(list.begin(), list.end(), [&](const CRect& r) { return r.Contains(x + 0.5f, y + 0.5f); }));
}

} // namespace

TEST_F(ViewQueries, HitsChildrenAncestorsAndClipping)
{
    auto a = Colour(fContent, CRect(10, 10, 110, 110), "a");
    auto b = Colour(a.get(), CRect(20, 20, 60, 60), "b");
    auto c = Colour(a.get(), CRect(50, 50, 200, 200), "c");
    auto d = Colour(b.get(), CRect(30, 30, 40, 40), "d");
    d->fMouseRects = {CRect()}; // never a hit itself
    auto e = Colour(d.get(), CRect(30, 30, 35, 35), "e");

    EXPECT_EQ(a->GetViewsAt(CPoint(55, 55)), (std::vector<CABCView*>{a.get(), b.get(), c.get()}));
    EXPECT_EQ(a->GetViewsAt(CPoint(32.9f, 31.2f)), (std::vector<CABCView*>{a.get(), b.get(), e.get()}));
    // Outside the view's own frame nothing is hit, even where a child's frame reaches.
    EXPECT_TRUE(a->GetViewsAt(CPoint(150, 150)).empty());
    EXPECT_EQ(a->GetSubviews(), (std::vector<CABCView*>{b.get(), c.get()}));
    EXPECT_TRUE(e->GetSubviews().empty());

    EXPECT_EQ(e->FindAncestorWithStateFlag2(), nullptr);
    a->SetStateFlags(a->GetStateFlags() | 2);
    EXPECT_EQ(e->FindAncestorWithStateFlag2(), a.get());
    EXPECT_EQ(a->FindAncestorWithStateFlag2(), nullptr);

    CRect r(0, 0, 300, 300);
    EXPECT_TRUE(e->ClipToAncestors(r));
    EXPECT_EQ(r, CRect(30, 30, 40, 40));
    CRect outside(70, 70, 80, 80); // inside a, outside b
    EXPECT_FALSE(d->ClipToAncestors(outside));

    EXPECT_TRUE(e->IsProxyAlive());
    EXPECT_TRUE(e->IsIntact());
}

TEST_F(ViewQueries, ConversionsAndViewLists)
{
    int data = 0;
    auto* other = NewDocumentWindow<CQueryWindow>(0xF00000, true, data);
    fControl->UserMove(fWindow->GetIWindow(), 100, 100);
    fControl->UserMove(other->GetIWindow(), 400, 150);
    fControl->RunPending();
    auto here = Colour(fContent, CRect(0, 0, 50, 50), "here");
    auto near = Colour(fContent, CRect(60, 0, 80, 50), "near");
    auto there = Colour(other->GetContentView(), CRect(0, 0, 50, 50), "there");
    // Within one window nothing changes; across windows the point keeps its place on the screen.
    EXPECT_EQ(here->ConvertToView(CPoint(5, 6), near.get()), CPoint(5, 6));
    const NSTrasko::CGlobalPoint global = here->LocalToGlobal(CPoint(5, 6));
    EXPECT_EQ(there->GlobalToLocal(global), here->ConvertToView(CPoint(5, 6), there.get()));
    const CPoint moved = here->ConvertToView(CPoint(5, 6), there.get());
    EXPECT_EQ(moved.x - 5, -300.0f);
    EXPECT_EQ(moved.y - 6, -50.0f);
    const CRect rect = here->ConvertToView(CRect(1, 2, 3, 4), there.get());
    EXPECT_EQ(rect, CRect(-299, -48, -297, -46));
    EXPECT_EQ(there->LocalToGlobal(rect), here->LocalToGlobal(CRect(1, 2, 3, 4)));

    // The window's view list (the focus order), and a view's own.
    near->AddToWindowViewList();
    here->AddToWindowViewList();
    near->AddToWindowViewList();
    EXPECT_EQ(fWindow->GetViewList(), (std::vector<NSSkarv::IView*>{near->GetIView(), here->GetIView()}));
    EXPECT_NO_THROW(fContent->SetViewList({here.get(), near.get()}));
    EXPECT_NO_THROW(fContent->SetViewList({}));
}

TEST(DisjointRects, AddingKeepsTheListDisjointAndItsUnion)
{
    std::vector<CRect> list{CRect(10, 10, 20, 20)};
    // Already covered, empty: nothing changes.
    for (const CRect& r : {CRect(10, 10, 20, 20), CRect(12, 12, 15, 20), CRect(30, 30, 30, 40)}) {
        AddDisjointRect(r, list);
        EXPECT_EQ(list, std::vector<CRect>{CRect(10, 10, 20, 20)});
    }
    // Around the entry: left, above, right, below.
    AddDisjointRect(CRect(5, 5, 25, 25), list);
    EXPECT_EQ(list, (std::vector<CRect>{CRect(10, 10, 20, 20), CRect(5, 5, 10, 25), CRect(10, 5, 25, 10),
                                        CRect(20, 10, 25, 25), CRect(10, 20, 20, 25)}));

    // Any order of additions gives the same union, each cell once.
    const std::vector<CRect> pieces{CRect(0, 0, 8, 6), CRect(4, 3, 12, 9), CRect(2, 5, 6, 12), CRect(10, 0, 14, 4),
                                    CRect(1, 1, 3, 3)};
    std::vector<size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), 0);
    do {
        std::vector<CRect> added;
        for (size_t i : order)
            AddDisjointRect(pieces[i], added);
        EXPECT_EQ(GetBoundingRect(added), CRect(0, 0, 14, 12));
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 15; ++x)
                ASSERT_EQ(Cells(added, x, y), Cells(pieces, x, y) > 0 ? 1 : 0) << x << ", " << y;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(GetBoundingRect({}), CRect());
}

TEST_F(ViewQueries, ImagesOfViews)
{
    auto wide = Colour(fContent, CRect(10, 20, 110, 70), "wide", 0xFF00FF00u);
    // 100 x 50 x 4 = 20000 bytes.
    EXPECT_EQ(CreateViewsImage({wide.get()}, 200, 19999), nullptr);
    auto image = CreateViewsImage({wide.get()}, 200, 20000);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetSize(), NSTrasko::CIntSize(100, 50));
    EXPECT_EQ(At(*image, 0, 0), 0xC800FF00u); // drawn, with the asked alpha
    EXPECT_EQ(At(*image, 99, 49), 0xC800FF00u);

    // Views with empty bounds give no image.
    auto empty = Colour(fContent, CRect(5, 5, 5, 30), "empty");
    EXPECT_EQ(CreateViewsImage({empty.get()}, 255, 0), nullptr);

    // Two views apart: between them the fill colour keeps its own alpha; inside a view that drew
    // nothing the fill either takes the alpha or, as a transparent colour, becomes clear.
    auto blank = AdoptView(new CBlankView(fContent, CRect(150, 20, 160, 30)));
    const NSTrasko::CColor fill(10, 20, 30, 40);
    for (const bool transparent : {false, true}) {
        auto both = CreateViewsImage({wide.get(), blank.get()}, {}, {}, 128, fill, transparent, 0);
        ASSERT_NE(both, nullptr);
        EXPECT_EQ(both->GetSize(), NSTrasko::CIntSize(150, 50));
        EXPECT_EQ(At(*both, 5, 5), 0x8000FF00u);
        EXPECT_EQ(At(*both, 120, 5), 0x280A141Eu);                                   // between: the fill as it is
        EXPECT_EQ(At(*both, 145, 5), transparent ? 0u : 0x800A141Eu) << transparent; // the blank view
    }

    // Offsets move a view within the image; clips cut what it shows.
    auto right = Colour(fContent, CRect(200, 100, 220, 110), "right", 0xFFFF0000u);
    auto moved = CreateViewsImage({wide.get(), right.get()}, {{0, 0}, {-100, -80}},
                                  {CRect(0, 0, 300, 200), CRect(200, 100, 205, 110)}, 255, fill, true, 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetSize(), NSTrasko::CIntSize(100, 50));
    EXPECT_EQ(At(*moved, 92, 0), 0xFFFF0000u); // the right view's kept quarter at (100, 20)
    EXPECT_EQ(At(*moved, 97, 0), 0xFF00FF00u); // the rest is clipped: the wide view shows
    EXPECT_THROW(CreateViewsImage({wide.get(), right.get()}, {{0, 0}}, {}, 255, fill, true, 0), std::out_of_range);

    // Drawing into a given bitmap: the origin lands on pixel (0, 0).
    std::shared_ptr<NSTrasko::CVRAMBitmap> target = NSTrasko::CVRAMBitmap::Create32(20, 20);
    DrawViewsInto(target, {right.get()}, NSTrasko::CPointBase(195, 95));
    EXPECT_EQ(At(*target, 5, 5) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_NE(At(*target, 4, 4) & 0xFFFFFFu, 0xFF0000u);
}
