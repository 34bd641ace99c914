#pragma once
// What the envelope, equalizer and transient shaper toolbars share: an on/off button, the
// effect's logo, a "Presets" menu button, and for each parameter a heading, a knob and a value
// text. Every gesture is one undoable document operation; the controls show only what the
// document reports, so undo moves a knob back.
#include "app/toolbars/EffectPresets.h"
#include "app/views/KnobViews.h"
#include "app/views/LayoutableViews.h"

#include "document/IDocumentListener.h"
#include "libs/tindra/CheckButtonView.h"
#include "libs/tindra/MenuButtons.h"
#include "libs/tindra/StaticViews.h"
#include "libs/tindra/Tindra.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace NSTavorin {

class CTavorinDocument;

using TStaticTextPtr = std::shared_ptr<NSTindra::IStaticTextView>;
using TSeparatorPtr = std::shared_ptr<NSTindra::ISeparatorLineView>;
using TKnobPtr = std::shared_ptr<CTavorinKnobView>;

class CEffectToolbar : public ITavorinKnobViewHandler,
                       public NSTindra::IButtonGroupViewHandler,
                       public NSTindra::IMenuButtonViewHandler,
                       public IDocumentListener
{
public:
    CEffectToolbar(const CEffectToolbar&) = delete;
    CEffectToolbar& operator=(const CEffectToolbar&) = delete;
    // Leaves the document's listeners, then releases the controls, last made first.
    virtual ~CEffectToolbar();

    // Every control from the document.
    virtual void UpdateControls() = 0;
    // The strip's entry for this toolbar: its view, height and items (more than the record
    // holds raises std::length_error).
    void GetLayout(NSTindra::SToolbarRowRecord& entry);

    // ---- Knobs: a value goes to the knob's document operation; a release ends the undo step.
    void KnobPressed(CTavorinKnobView& knob) override;
    void KnobValueChanged(CTavorinKnobView& knob, int32_t value) override;
    void KnobReleased(CTavorinKnobView& knob) override;

    // ---- The on/off button and the preset menu (no exception leaves these)
    uint32_t OnFocusGained(NSTindra::IButtonGroupView* view) override;
    uint32_t HandleMouseDown(NSTindra::IButtonGroupView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                             uint32_t* answer) override;
    uint32_t OnButtonPressed(NSTindra::IButtonGroupView* view, uint16_t index) override;
    uint32_t OnFocusGained(NSTindra::IMenuButtonView* view) override;
    uint32_t HandleMouseDown(NSTindra::IMenuButtonView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                             uint32_t* answer) override;
    // Applies the preset of the slot the index names.
    uint32_t OnMenuItemChosen(NSTindra::IMenuButtonView* view, int32_t index) override;

    // ---- The document: parameter and attribute changes refresh the controls.
    void ParametersChanged() override;
    void SlicesChanged() override {}
    void WaveSampleChanged() override {}
    void ViewAndEditAttributesChanged() override;
    void UndoHistoryChanged() override {}
    void TitleChanged() override {}
    void PlayPositionChanged() override {}

    NSTindra::IToolbarView* GetToolbarView() const { return fToolbarView.get(); }
    NSTindra::IButtonGroupView* GetOnOffButton() const { return fOnOffButton.get(); }
    NSTindra::IMenuButtonView* GetPresetMenuButton() const { return fPresetMenuButton.get(); }
    CStaticBitmapView* GetLogoPicture() const { return fLogoPicture.get(); }

protected:
    // className names the views ("CEnvelopeToolbar::fAttackKnob").
    CEffectToolbar(CTavorinDocument& document, const char* className, EEffectPresets presets,
                   std::span<const TPresetKey> keys);

    // Construction, in this order: the frame (toolbar view, on/off button, preset menu), the
    // toolbar's own controls, the logo, then Finish (one refresh, then the document listener).
    void CreateFrame(NSSkarv::IView* container);
    TSeparatorPtr CreateSeparator(const char* field);
    TStaticTextPtr CreateText(const std::u16string& text, const char* field, uint32_t alignment = NSTindra::kAlignLeft,
                              float extraWidth = 3.0f);
    TKnobPtr CreateKnob(bool logarithmic, int32_t minimum, int32_t maximum, float dragFactor, float fineDragFactor,
                        int32_t defaultValue, int32_t toolTip, const char* field);
    void CreateLogo(int16_t picture, const char* field);
    void Finish();
    NSSkarvGlue::CABCView* GetContentView() const { return fContentView.get(); }
    CTavorinDocument& GetDocument() const { return fDocument; }

    // ---- What each effect adds
    virtual bool IsEffectOn() const = 0;
    virtual void ToggleEffect() = 0;
    // The preset's values in key order.
    virtual void SelectPreset(const std::vector<int32_t>& values) = 0;
    // Nothing for a knob that is not the toolbar's.
    virtual void SetKnobParameter(CTavorinKnobView& knob, int32_t value) = 0;
    // The items after on/off button, logo and preset menu, with their gaps.
    virtual std::vector<NSTindra::ILayoutable*> GetOwnLayoutItems() = 0;

    // ---- Refresh helpers. The on/off button and the preset menu; answers whether the effect is
    // active (available and on), which enables the parameters' controls.
    bool UpdateFrameControls();
    static void ShowParameter(bool active, NSTindra::IStaticTextView& heading, CTavorinKnobView& knob,
                              NSTindra::IStaticTextView& valueText, int32_t knobValue, const std::u16string& text);
    static void SetTextEnabled(NSTindra::IStaticTextView& view, bool enabled);
    static void SetText(NSTindra::IStaticTextView& view, const std::u16string& text);
    static NSTindra::ILayoutable* Layoutable(NSTindra::IStaticTextView& view);
    static NSTindra::ILayoutable* Layoutable(NSTindra::ISeparatorLineView& view);

private:
    std::string ViewName(const char* field) const;

    CTavorinDocument& fDocument;
    std::string fClassName;
    EEffectPresets fPresets;
    std::span<const TPresetKey> fKeys;
    std::shared_ptr<NSTindra::IToolbarView> fToolbarView;
    std::shared_ptr<NSSkarvGlue::CABCView> fContentView;
    std::shared_ptr<NSTindra::IButtonGroupView> fOnOffButton;
    std::shared_ptr<CStaticBitmapView> fLogoPicture;
    std::shared_ptr<NSTindra::IMenuButtonView> fPresetMenuButton;
};

} // namespace NSTavorin
