/*
 * Builds the controls the effect toolbars have in common and carries data both ways between them
 * and the document. A gesture arrives in a handler, which calls a virtual method of the concrete
 * toolbar to change the document and then ends undo merging. The document's notifications come
 * back through UpdateControls, which the concrete toolbar implements with the refresh helpers at
 * the end. The handlers never set a control themselves. Creation depends on order, since the other
 * controls are placed in the content view that CreateFrame makes.
 */
#include "app/toolbars/EffectToolbar.h"

#include "app/shell/ResourceIDs.h"
#include "app/shell/ToolbarHelpers.h"
#include "app/skin/CTavorinSkin.h"

#include "bindings/codes/TindraFailureCodes.h"
#include "document/CTavorinDocument.h"
#include "document/commands/DocumentUndoableAK.h"
#include "gui/glue/Alerts.h"
#include "gui/glue/Menus.h"
#include "gui/glue/ResourceText.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace NSTavorin {

namespace {

using NSTrasko::CRect;

const TResourceID kEffectOnOffToolTip = AppString(3500);   // "Effect On/Off"
const TResourceID kEffectPresetsToolTip = AppString(3501); // "Effect presets"
const TResourceID kPresetOutOfMemoryAlert = AppAlert(2303);
constexpr uint32_t kMenuItemEnabled = 2;
constexpr uint32_t kToolbarStyle = 19;
constexpr uint32_t kOnOffButtonKind = NSTindra::kGroupToolbarLarge;
constexpr uint32_t kSeparatorStyle = NSTindra::kSeparatorToolbar;
constexpr uint32_t kTextFont = NSTindra::kTextNormal2;

std::u16string Text(const TResourceID& id) { return NSSkarvUtils::LoadResourceText(id); }

void AppendItem(NSTindra::SToolbarRowRecord& entry, NSTindra::ILayoutable& layoutable)
{
    // Checked before the write, because the record holds a fixed array and itemCount is the index
    // of the next free entry.
    if (entry.itemCount >= std::size(entry.items))
        throw std::length_error("too many toolbar items");
    const NSTindraSupport::TLayoutItem item = NSTindraSupport::MakeLayoutItem(layoutable);
    entry.items[entry.itemCount++] = {item.view, int32_t(item.width), int32_t(item.height), 1, 0};
}

} // namespace

CEffectToolbar::CEffectToolbar(CTavorinDocument& document, const char* className, EEffectPresets presets,
                               std::span<const TPresetKey> keys)
    : fDocument(document), fClassName(className), fPresets(presets), fKeys(keys)
{}

CEffectToolbar::~CEffectToolbar()
{
    // An exception leaving a destructor would end the program, so it is swallowed. The destructor
    // also runs when a derived constructor throws before Finish, in which case this toolbar was
    // never added as a listener.
    try {
        fDocument.RemoveListener(this);
    } catch (...) {}
}

std::string CEffectToolbar::ViewName(const char* field) const { return fClassName + "::" + field; }

void CEffectToolbar::CreateFrame(NSSkarv::IView* container)
{
    const float height = GetToolbarHeight();
    NSTindraSupport::CreateToolbarView(fToolbarView, container, CRect(0, 0, 1000, height),
                                       NSTindraSupport::kSizeRegular, kToolbarStyle, ViewName("fToolbarView"));
    NSSkarv::IView* content = nullptr;
    if (const uint32_t code = fToolbarView->GetContentView(&content); code != NSTindra::kTindraSuccess)
        NSTindraSupport::ThrowTindraResult(code);
    fContentView = NSSkarvGlue::WrapNativeView(content);

    NSTavorinSkin::CTavorinSkin* skin = NSTavorinSkin::GetSkin();
    // The on/off button takes its bitmap from the skin, so the skin has to exist before any effect
    // toolbar is built.
    if (!skin)
        throw std::logic_error("the skin is not made");
    NSTindraSupport::CreateToggleButtonGroupView(
        fOnOffButton, content, this, CRect(0, 0, 0, 0), {skin->GetEffectOnButtonBitmap().get()}, {u""},
        {Text(kEffectOnOffToolTip)}, {false}, NSTindraSupport::kSizeRegular, 425, NSTindraSupport::kSizeRegular,
        kOnOffButtonKind, ViewName("fOnOffButton"));

    // Every slot gives an item, empty ones too, so that an item's index is its slot.
    std::vector<NSSkarv::TMenuItem> items;
    for (const TResourceID& id : GetPresetSlotIDs(fPresets))
        items.push_back(
            NSSkarvUtils::MakeMenuItem(NSSkarvUtils::kTopLevel, GetPresetName(Text(id)), kMenuItemEnabled, 0));
    const std::u16string title = u"Presets";
    // The size is measured with the same title, sizes and popup kind that the button is then
    // created with; change one call and the other must follow, or the button no longer fits its
    // title.
    const NSTrasko::CPoint size =
        NSTindraSupport::GetMenuButtonSize(NSTrasko::CPoint(0, 0), title, NSTindraSupport::kSizeScaled, 323,
                                           NSTindraSupport::kSizeRegular, NSTindra::kPopupDrawn);
    NSTindraSupport::CreateMenuButtonView(fPresetMenuButton, content, this, CRect(0, 0, size.x, size.y), title,
                                          Text(kEffectPresetsToolTip), items, NSTindraSupport::kSizeScaled, 323,
                                          NSTindraSupport::kSizeRegular, NSTindra::kPopupDrawn,
                                          ViewName("fPresetMenuButton"));
}

// Needs the content view, so it can only be called after CreateFrame. The same holds for
// CreateText, CreateKnob and CreateLogo.
TSeparatorPtr CEffectToolbar::CreateSeparator(const char* field)
{
    const float thickness = NSTindraSupport::GetSeparatorLineThickness(kSeparatorStyle, kSeparatorStyle);
    TSeparatorPtr separator;
    NSTindraSupport::CreateSeparatorLineView(separator, GetContentView()->GetIView(),
                                             CRect(0, 0, thickness, GetToolbarHeight()), kSeparatorStyle,
                                             kSeparatorStyle, ViewName(field));
    return separator;
}

TStaticTextPtr CEffectToolbar::CreateText(const std::u16string& text, const char* field, uint32_t alignment,
                                          float extraWidth)
{
    TStaticTextPtr view;
    NSTindraSupport::CreateFittedStaticTextView(view, GetContentView()->GetIView(), text, alignment, kTextFont, u"",
                                                NSTindraSupport::kSizeRegular, extraWidth, ViewName(field));
    return view;
}

// Both kinds of knob come back as the base type, so callers and the knob handlers treat them
// alike. The rectangle is left empty here. toolTip is a string entry number, not the text itself.
TKnobPtr CEffectToolbar::CreateKnob(bool logarithmic, int32_t minimum, int32_t maximum, float dragFactor,
                                    float fineDragFactor, int32_t defaultValue, int32_t toolTip, const char* field)
{
    const std::u16string tip = Text(AppString(toolTip));
    if (logarithmic)
        return NSSkarvGlue::AdoptView<CTavorinKnobView>(
            new CTavorinLogKnobView(GetContentView(), CRect(), this, minimum, maximum, dragFactor, fineDragFactor, true,
                                    defaultValue, tip, ViewName(field)));
    return NSSkarvGlue::AdoptView(new CTavorinKnobView(GetContentView(), CRect(), this, minimum, maximum, dragFactor,
                                                       fineDragFactor, true, defaultValue, tip, ViewName(field)));
}

// GetLayout dereferences the logo without a test, so each concrete toolbar must call this before
// its layout is asked for.
void CEffectToolbar::CreateLogo(int16_t picture, const char* field)
{
    fLogoPicture = NSSkarvGlue::AdoptView(
        new CStaticBitmapView(GetContentView(), CRect(), NSTavorinSkin::MakeSkinBitmapSpec(picture), ViewName(field)));
}

void CEffectToolbar::Finish()
{
    // UpdateControls is pure virtual here, so Finish may only run from the concrete toolbar's
    // constructor body, once its controls exist. Listening starts last so that no notification can
    // reach a toolbar that is still half built.
    UpdateControls();
    fDocument.AddListener(this);
}

void CEffectToolbar::GetLayout(NSTindra::SToolbarRowRecord& entry)
{
    // Clearing the record sets itemCount to 0, which AppendItem relies on, and wipes what an
    // earlier layout left in it.
    std::memset(&entry, 0, sizeof entry);
    AppendItem(entry, *NSTindraSupport::GetButtonGroupLayoutable(*fOnOffButton));
    AppendItem(entry, *fLogoPicture);
    AppendItem(entry, *NSTindraSupport::GetMenuButtonLayoutable(*fPresetMenuButton));
    // The envelope toolbar, for example, returns 18 items here, which with the three shared ones
    // makes an itemCount of 21.
    for (NSTindra::ILayoutable* item : GetOwnLayoutItems())
        AppendItem(entry, *item);
    entry.toolbar = fToolbarView.get();
    entry.lineHeight = uint32_t(GetToolbarHeight());
    entry.shown = 1;
}

// ---- Knobs

void CEffectToolbar::KnobPressed(CTavorinKnobView&) {}

// Runs for each value the knob reports, so one drag can cause many document operations. They stay
// one undo step until KnobReleased stops the merging.
void CEffectToolbar::KnobValueChanged(CTavorinKnobView& knob, int32_t value) { SetKnobParameter(knob, value); }

void CEffectToolbar::KnobReleased(CTavorinKnobView&) { NSDocumentUndoableAK::StopUndoMerging(fDocument); }

// ---- On/off button and preset menu

uint32_t CEffectToolbar::OnFocusGained(NSTindra::IButtonGroupView*) { return NSTindra::kTindraSuccess; }

uint32_t CEffectToolbar::HandleMouseDown(NSTindra::IButtonGroupView*, const NSSkarv::TIntPoint*, uint64_t,
                                         uint32_t* answer)
{
    // The answer pointer is optional and is tested before the write; the press itself is left to
    // the control.
    if (answer)
        *answer = NSTindra::kLetControlAct;
    return NSTindra::kTindraSuccess;
}

uint32_t CEffectToolbar::OnButtonPressed(NSTindra::IButtonGroupView* view, uint16_t)
{
    // Exceptions are turned into result codes here, because the caller is the Tindra library,
    // which expects a code. The button's look is not changed in this method; it follows when the
    // document reports the change.
    try {
        if (view == fOnOffButton.get()) {
            ToggleEffect();
            NSDocumentUndoableAK::StopUndoMerging(fDocument);
        }
        return NSTindra::kTindraSuccess;
    } catch (...) {
        return NSTindraSupport::TindraResultFromCurrentException();
    }
}

uint32_t CEffectToolbar::OnFocusGained(NSTindra::IMenuButtonView*) { return NSTindra::kTindraSuccess; }

uint32_t CEffectToolbar::HandleMouseDown(NSTindra::IMenuButtonView*, const NSSkarv::TIntPoint*, uint64_t,
                                         uint32_t* answer)
{
    if (answer)
        *answer = NSTindra::kLetControlAct;
    return NSTindra::kTindraSuccess;
}

// Works in two stages. The first reads all values without touching the document, so a preset that
// lacks one key changes nothing at all. The second applies them as one undo step.
uint32_t CEffectToolbar::OnMenuItemChosen(NSTindra::IMenuButtonView*, int32_t index)
{
    std::vector<int32_t> values;
    try {
        const auto& slots = GetPresetSlotIDs(fPresets);
        // The index is the slot: for the envelope, 2 reads string 7102, while -1 or 20 is ignored
        // and still counts as success.
        if (index < 0 || uint32_t(index) >= slots.size())
            return NSTindra::kTindraSuccess;
        values = ReadPresetValues(Text(slots[size_t(index)]), fKeys);
    } catch (const std::out_of_range&) {
        // An empty slot, or a text without one of the effect's keys: nothing to apply.
        return NSTindra::kTindraSuccess;
    } catch (...) {
        return NSTindraSupport::TindraResultFromCurrentException();
    }
    // A separate block, so that a std::out_of_range thrown while applying is not mistaken for an
    // empty slot. Failures here are shown to the user as an alert, and the library still gets
    // success.
    try {
        SelectPreset(values);
        NSDocumentUndoableAK::StopUndoMerging(fDocument);
    } catch (const std::bad_alloc&) {
        NSSkarvUtils::ShowAlert(kPresetOutOfMemoryAlert);
    } catch (...) {
        NSSkarvUtils::ShowAlert(kInternalErrorAlert);
    }
    return NSTindra::kTindraSuccess;
}

// ---- Document

void CEffectToolbar::ParametersChanged() { UpdateControls(); }

void CEffectToolbar::ViewAndEditAttributesChanged() { UpdateControls(); }

// ---- Refresh helpers

bool CEffectToolbar::UpdateFrameControls()
{
    // Without a wave or without preview the button and the menu are disabled, but the button still
    // shows whether the effect is on.
    const bool available = !fDocument.IsBlank() && fDocument.IsPreviewActive();
    const bool on = IsEffectOn();
    auto state = NSTindraSupport::GetButtonGroupState(*fOnOffButton);
    // The state is written back only if one of the two flags differs, so repeated notifications do
    // not set the button again for nothing.
    if ((state->enabled != 0) != available || (state->items[0].selected != 0) != on) {
        state->enabled = available ? 1 : 0;
        state->items[0].selected = on ? 1 : 0;
        NSTindraSupport::SetButtonGroupState(*fOnOffButton, *state);
    }
    NSTindraSupport::SetMenuButtonEnabled(*fPresetMenuButton, available);
    // The menu depends on availability alone, so a preset can be chosen while the effect is off;
    // the parameters need both.
    return available && on;
}

// An inactive parameter has its texts disabled and its knob hidden, yet value and text are still
// brought up to date, so they are right when the effect is switched on again.
void CEffectToolbar::ShowParameter(bool active, NSTindra::IStaticTextView& heading, CTavorinKnobView& knob,
                                   NSTindra::IStaticTextView& valueText, int32_t knobValue, const std::u16string& text)
{
    SetTextEnabled(heading, active);
    knob.SetVisible(active);
    SetTextEnabled(valueText, active);
    knob.SetValue(knobValue);
    SetText(valueText, text);
}

void CEffectToolbar::SetTextEnabled(NSTindra::IStaticTextView& view, bool enabled)
{
    // Compares first and leaves a view alone that is already in the wanted state, since this runs
    // at each refresh.
    if ((NSTindraSupport::GetStaticTextState(view).enabled == 1) != enabled)
        NSTindraSupport::SetStaticTextEnabled(view, enabled);
}

void CEffectToolbar::SetText(NSTindra::IStaticTextView& view, const std::u16string& text)
{
    NSTindra::SStaticTextState state = NSTindraSupport::GetStaticTextState(view);
    // The copy makes this a comparison of characters, not of addresses.
    if (std::u16string(state.text) != text)
        NSTindraSupport::SetStaticTextText(view, text);
}

NSTindra::ILayoutable* CEffectToolbar::Layoutable(NSTindra::IStaticTextView& view)
{
    return NSTindraSupport::GetStaticTextLayoutable(view);
}

NSTindra::ILayoutable* CEffectToolbar::Layoutable(NSTindra::ISeparatorLineView& view)
{
    return NSTindraSupport::GetSeparatorLineLayoutable(view);
}

} // namespace NSTavorin
