// The effect toolbars over the real widget library in a window of their own: a toolbar manager
// in the window's content holds the envelope, transient shaper and equalizer rows, laid out as
// the strip lays them out, over a document whose preview is on.
#pragma once

#include "app/shell/CPreferences.h"
#include "app/skin/CTavorinSkin.h"
#include "app/toolbars/EnvelopeToolbar.h"
#include "app/toolbars/EqualizerToolBar.h"
#include "app/toolbars/TransientToolbar.h"

#include "base/TextFormatting.h"
#include "document/CTavorinDocument.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/tests/DocumentTestSupport.h"
#include "gui/glue/CABCWindow.h"
#include "gui/glue/GlueProgramServices.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tests/GlueTestKit.h"
#include "gui/tests/QuietGlueServices.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace NSToolbarTest {

using NSTavorin::CTavorinDocument;

// Builds a live window holding the three effect rows, so that a test can work their controls and
// read the document back. CToolbarTest::SetUp starts the window library through its base, then the
// session, then a document with its preview active, and passes that document to the window through
// this struct, which borrows it. The window creates the rows inside the manager's container and
// hands their layouts back to the manager. Teardown goes the other way: windows, document,
// session, because the toolbars listen to the document and their views come from the bound widget
// library.
struct CEffectsData
{
    CTavorinDocument* document;
};

// The three effect rows under one toolbar manager, in the strip's order.
class CEffectsWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    static constexpr int32_t kWidth = 1200;

    CEffectsWindow(NSSkarv::IDocumentWindow* kind, CEffectsData& data)
        : CABCDocumentWindow(kind, {kWidth, 160}, u"Effects")
    {
        uint32_t result = 0;
        fManager.reset(NSTindraSupport::Library().CreateToolbarManager(GetContentView()->GetIView(),
                                                                       NSTindraSupport::kSizeRegular, &result));
        // Code and pointer are both tested, so a failed creation leaves by the exception before
        // fManager is dereferenced below.
        if (result != NSTindra::kTindraSuccess || !fManager)
            throw std::runtime_error("no toolbar manager");
        NSSkarv::IView* container = nullptr;
        fManager->GetContentView(&container);
        fEnvelope = std::make_unique<NSTavorin::CEnvelopeToolbar>(container, *data.document);
        fTransient = std::make_unique<NSTavorin::CTransientToolbar>(container, *data.document);
        fEqualizer = std::make_unique<NSTavorin::CEqualizerToolBar>(container, *data.document);
        Relayout();
    }
    ~CEffectsWindow() override
    {
        fEqualizer.reset();
        fTransient.reset();
        fEnvelope.reset();
        fManager.reset();
    }
    // Builds the whole layout anew and replaces the manager's earlier one, so it can be called
    // again after a row has changed its items. Throws when the manager refuses the layout.
    void Relayout()
    {
        auto layout = std::make_unique<NSTindra::SToolbarManagerLayout>();
        std::memset(layout.get(), 0, sizeof *layout);
        layout->right = kWidth;
        layout->shown = 1;
        // The casts give the list a single element type. rowCount is both index and counter: from
        // 0, the envelope fills rows[0], the transient shaper rows[1], the equalizer rows[2], and
        // the count ends at 3.
        for (NSTavorin::CEffectToolbar* toolbar : {static_cast<NSTavorin::CEffectToolbar*>(fEnvelope.get()),
                                                   static_cast<NSTavorin::CEffectToolbar*>(fTransient.get()),
                                                   static_cast<NSTavorin::CEffectToolbar*>(fEqualizer.get())})
            toolbar->GetLayout(layout->rows[layout->rowCount++]);
        if (fManager->SetLayout(layout.get()) != NSTindra::kTindraSuccess)
            throw std::runtime_error("layout refused");
    }

    // Declared before the rows, because members are destroyed in reverse: if Relayout throws in
    // the constructor, the destructor body does not run, yet the rows still go before the manager.
    std::shared_ptr<NSTindra::IToolbarManager> fManager;
    std::unique_ptr<NSTavorin::CEnvelopeToolbar> fEnvelope;
    std::unique_ptr<NSTavorin::CTransientToolbar> fTransient;
    std::unique_ptr<NSTavorin::CEqualizerToolBar> fEqualizer;
};

// What the effect toolbars need around them over a bound window library: number texts, the
// widget library, the drawing environment, the skin and quiet program services.
class CEffectsSession
{
public:
    // A failed ASSERT_NE returns from this method alone, so the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void Start(NSSkarv::ISkarv* skarv)
    {
        NSTextPackage::InitNumberFormatting(std::locale::classic());
        ASSERT_NE(NSTindraSupport::BindTindra(skarv), nullptr);
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        NSTavorinSkin::CreateSkin();
        // The replaced services are kept for End, which must put them back because fServices dies
        // with this object.
        fPreviousServices = NSTrasko::InstallProgramServices(&fServices);
    }
    // Once the toolbars' windows are closed.
    void End()
    {
        NSTrasko::InstallProgramServices(fPreviousServices);
        NSTavorinSkin::DeleteSkin();
        NSTrasko::DestroyDrawingEnvironment();
        NSTindraSupport::ReleaseTindra();
    }

private:
    NSTrasko::CBitmapCacheFetcher fFetcher;
    NSGlueTest::CQuietGlueServices fServices;
    NSTrasko::IProgramServices* fPreviousServices{nullptr};
};

class CToolbarTest : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(fSession.Start(fSkarv));
        fHost.fLoopLengthAnswer = 1;
        auto sample = NSDocumentTest::MakeLoopSample();
        fDocument = std::make_unique<CTavorinDocument>(sample, u"Loop.wav", false);
        // The preview is active only when it is switched on and the loop has a length, so the one
        // bar is set along with the toggle.
        NSTavorin::NSDocumentUndoableAK::SetLoopLength(*fDocument, 1, 0);
        NSTavorin::NSDocumentUndoableAK::TogglePreviewPlay(*fDocument);
        // Closes the merge, so a test's first edit becomes an undo step of its own.
        NSTavorin::NSDocumentUndoableAK::StopUndoMerging(*fDocument);
        ASSERT_TRUE(fDocument->IsPreviewActive());
        CEffectsData data{fDocument.get()};
        fWindow = NSSkarvGlue::NewDocumentWindow<CEffectsWindow>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        fNative = fWindow->GetIWindow();
        fControl->RunPending();
    }
    void TearDown() override
    {
        // The pointer is borrowed, so it is cleared before the windows close and take the object
        // with them.
        fWindow = nullptr;
        uint32_t cancelled = 0;
        fSkarv->CloseAllWindows(&cancelled); // the toolbars leave the document's listeners
        fDocument.reset();
        fSession.End();
        CGlueTest::TearDown();
    }

    NSTavorin::CEnvelopeToolbar& Envelope() { return *fWindow->fEnvelope; }
    NSTavorin::CTransientToolbar& Transient() { return *fWindow->fTransient; }
    NSTavorin::CEqualizerToolBar& Equalizer() { return *fWindow->fEqualizer; }

    static std::u16string TextOf(NSTindra::IStaticTextView& view)
    {
        return NSTindraSupport::GetStaticTextState(view).text;
    }
    static bool IsEnabled(NSTindra::IStaticTextView& view)
    {
        return NSTindraSupport::GetStaticTextState(view).enabled == 1;
    }
    static bool IsEnabled(NSTindra::IMenuButtonView& view)
    {
        return NSTindraSupport::GetMenuButtonState(view).enabled == 1;
    }
    static bool IsEnabled(NSTindra::IButtonGroupView& view)
    {
        return NSTindraSupport::GetButtonGroupState(view)->enabled != 0;
    }
    // Looks at the first button alone, so it tells nothing about the other buttons of a larger
    // group.
    static bool IsPressed(NSTindra::IButtonGroupView& view)
    {
        return NSTindraSupport::GetButtonGroupState(view)->items[0].selected != 0;
    }
    // How many undo steps back the document can go.
    int UndoDepth()
    {
        int depth = 0;
        // Counts by really undoing, then redoes the same number: three steps give 3 and the
        // document ends where it began. The walk notifies nothing to the caller but ends an open
        // merge, so it does not belong in the middle of a gesture.
        while (fDocument->CanUndo()) {
            fDocument->Undo();
            ++depth;
        }
        for (int i = 0; i < depth; ++i)
            fDocument->Redo();
        return depth;
    }

    NSDocumentTest::CRecordingHost fHost;
    CEffectsSession fSession;
    std::unique_ptr<CTavorinDocument> fDocument;
    CEffectsWindow* fWindow{nullptr};
    NSSkarv::IWindow* fNative{nullptr};
};

} // namespace NSToolbarTest
