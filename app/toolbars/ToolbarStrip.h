#pragma once
// The strip of toolbars above a document window's waveform: the widget library's toolbar manager
// and the five toolbars inside it (top, second, envelope, transient shaper, equalizer), in rows. Also what the toolbars share: the row entry each
// fills, their toolbar view, labels and separators, and the handler-call rules.
#include "app/shell/CPreferences.h"
#include "app/toolbars/ToolbarGaps.h"

#include "document/IDocumentListener.h"

#include "framework/CRect.h"
#include "libs/tindra/StaticViews.h"
#include "libs/tindra/TextFieldView.h"
#include "libs/tindra/Tindra.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSTavorin {

class CTavorinDocument;
class CWinTopToolBar;
class CSecondToolBar;
class CEnvelopeToolbar;
class CTransientToolbar;
class CEqualizerToolBar;

// ---- What the toolbars share

// A toolbar's row entry: cleared, filled item by item (more than the record holds is refused with
// std::length_error), then closed with the toolbar's view, the toolbar height and flag 1.
void ClearLayoutEntry(NSTindra::SToolbarRowRecord& entry);
void AppendLayoutItem(NSTindra::SToolbarRowRecord& entry, NSTindra::ILayoutable& item);
void FinishLayoutEntry(NSTindra::SToolbarRowRecord& entry, NSTindra::IToolbarView& view);

// A toolbar's own view inside the strip's container; answers the library view every widget of
// the toolbar is made in.
NSSkarv::IView* CreateToolbarContentView(std::shared_ptr<NSTindra::IToolbarView>& view, NSSkarv::IView* container,
                                         const std::string& name);
// A label or value text fitted to its (sample) text, left-aligned unless alignment says otherwise.
void CreateToolbarText(std::shared_ptr<NSTindra::IStaticTextView>& view, NSSkarv::IView* parent,
                       const std::u16string& text, const std::string& name, uint32_t alignment = 7,
                       float extraWidth = 3);
// A vertical line as tall as the toolbar.
void CreateToolbarSeparator(std::shared_ptr<NSTindra::ISeparatorLineView>& view, NSSkarv::IView* parent,
                            const std::string& name);
// Entry n of string list 129.
std::u16string LoadToolbarText(int32_t entry);
// Entry n of string list 129 split at ";".
std::vector<std::u16string> LoadToolbarTextList(int32_t entry);

// Runs a handler call's work: 12000, or the widget library's code of the exception it raised.
template <class TWork>
uint32_t GuardToolbarCall(TWork&& work) noexcept;
uint32_t CurrentToolbarCallResult() noexcept;

template <class TWork>
uint32_t GuardToolbarCall(TWork&& work) noexcept
{
    try {
        work();
    } catch (...) {
        return CurrentToolbarCallResult();
    }
    return NSTindra::kTindraSuccess;
}

// A text field's key is Escape, which gives up what was typed.
bool IsEscapeKey(const NSTindra::SKeyEvent* event) noexcept;

// The text fields' Edit menu support: Cut, Copy, Paste, Clear and Select All of the focused field.
uint32_t UpdateToolbarFieldEditMenu(NSTindra::ITextFieldView* view, uint64_t menu) noexcept;
uint32_t HandleToolbarFieldEditCommand(NSTindra::ITextFieldView* view, uint32_t command, uint32_t* handled) noexcept;

// ---- The strip

class CToolbar final : public IDocumentListener, public IPreferencesListener
{
public:
    // parent: the window's content view; the document outlives the strip.
    CToolbar(NSSkarv::IView* parent, CTavorinDocument& document);
    ~CToolbar();
    CToolbar(const CToolbar&) = delete;
    CToolbar& operator=(const CToolbar&) = delete;

    // Hands the manager the entries of every toolbar, in the strip's order.
    void Relayout();
    // The strip's top-left corner (truncated); its rows may be 10000 pixels wide.
    void SetPosition(const NSTrasko::CRect& frame);
    // The height of the arranged rows.
    float GetHeight() const;
    // Whether one of the strip's text fields has the keyboard: it then serves the Edit menu.
    bool HasTextFieldFocus() const;

    NSTindra::IToolbarManager& GetToolbarManager() const { return *fToolbarManager; }
    CWinTopToolBar& GetTopToolbar() const { return *fTopToolbar; }
    CSecondToolBar& GetSecondToolbar() const { return *fSecondToolbar; }
    CEnvelopeToolbar& GetEnvelopeToolbar() const { return *fEnvelopeToolbar; }
    CTransientToolbar& GetTransientToolbar() const { return *fTransientToolbar; }
    CEqualizerToolBar& GetEqualizerToolbar() const { return *fEqualizerToolbar; }

    void ParametersChanged() override {}
    void SlicesChanged() override {}
    void WaveSampleChanged() override {}
    void ViewAndEditAttributesChanged() override;
    void UndoHistoryChanged() override {}
    void TitleChanged() override {}
    void PlayPositionChanged() override {}
    void PreferencesDisplayChanged() override {}
    void PreferencesOptionsChanged() override;

private:
    void RemoveListeners() noexcept;
    void ReleaseToolbars() noexcept;

    CTavorinDocument& fDocument;
    std::shared_ptr<NSTindra::IToolbarManager> fToolbarManager;
    std::shared_ptr<CWinTopToolBar> fTopToolbar;
    std::shared_ptr<CSecondToolBar> fSecondToolbar;
    std::shared_ptr<CEnvelopeToolbar> fEnvelopeToolbar;
    std::shared_ptr<CTransientToolbar> fTransientToolbar;
    std::shared_ptr<CEqualizerToolBar> fEqualizerToolbar;
};

} // namespace NSTavorin
