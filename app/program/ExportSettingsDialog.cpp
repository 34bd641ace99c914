/*
 * Lets the user pick sample rate, bit depth and an extra MIDI file in a modal dialog, then reports
 * the outcome to a handler. The choice starts from the preferences, fitted to the values on offer,
 * and lives in a data block on the caller's stack. The panel changes it in place through the
 * dialog and asks for a redraw. Once the dialog has closed, the accepted flag decides whether the
 * choice is saved and passed on or dropped.
 */
#include "app/program/ExportSettingsDialog.h"

#include "app/shell/CPreferences.h"

#include "gui/glue/CABCView.h"
#include "gui/glue/KeyPredicates.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/Colours.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/Fonts.h"
#include "gui/graphics/Frames.h"

#include "base/TextFormatting.h"

#include <algorithm>

namespace NSTavorin {

using NSTrasko::CColor;
using NSTrasko::CRect;

namespace {

constexpr NSSkarv::TIntPoint kDialogSize{320, 168};
// These rectangles, in the panel's coordinates, serve both drawing and hit testing, so moving one
// moves the picture and its click area together.
const CRect kRateBox(130, 16, 300, 40);
const CRect kDepthBox(130, 50, 300, 74);
const CRect kMIDIBox(20, 88, 300, 108);
const CRect kCancelButton(120, 128, 200, 154);
const CRect kOKButton(210, 128, 300, 154);

// Outlives the dialog, which holds only a reference. The flag starts false, so a dialog that ends
// without an explicit acceptance counts as cancelled.
struct TDialogData
{
    TExportSettingsChoice fChoice;
    bool fAccepted{false};
};

// Steps round the list in a circle; direction is -1 or 1. Adding the size first keeps the index
// from going below zero: from the first of three values, back gives (0 + 3 - 1) % 3 = 2, the last.
// A current value not in the list is treated as the first, and an empty list leaves it unchanged.
uint32_t Step(const std::vector<uint32_t>& values, uint32_t current, int direction)
{
    if (values.empty())
        return current;
    auto at = std::find(values.begin(), values.end(), current);
    size_t index = at == values.end() ? 0 : size_t(at - values.begin());
    index = (index + size_t(int(values.size()) + direction)) % values.size();
    return values[index];
}

// Panel and dialog refer to each other: the panel keeps a reference to the dialog, which creates
// the panel. The panel's larger methods are therefore defined after both classes.
class CExportSettingsDialog;

// The whole dialog in one view: two value boxes stepped by clicks (left half back, right half
// on), the check box and the two buttons.
class CSettingsPanel final : public NSSkarvGlue::CABCView
{
public:
    CSettingsPanel(NSSkarvGlue::CABCView* parent, CExportSettingsDialog& dialog)
        : CABCView(parent, CRect(0, 0, float(kDialogSize.x), float(kDialogSize.y)), "ExportSettings"), fDialog(dialog)
    {
        SetStateFlags(NSSkarv::kViewEnabled | NSSkarv::kViewGroup | NSSkarv::kViewInteractive);
    }
    void Draw(NSSkarv::IDrawTools* tools) override;
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    std::vector<CRect> GetMouseRects() override { return {GetBounds()}; }

private:
    CExportSettingsDialog& fDialog;
};

class CExportSettingsDialog final : public NSSkarvGlue::CABCModalDialog
{
public:
    CExportSettingsDialog(NSSkarv::IModalDialog* kind, TDialogData& data)
        : CABCModalDialog(kind, kDialogSize, u"Export Settings"), fData(data)
    {
        // The panel must exist before it can be listed as the dialog's view and given the focus.
        fPanel = NSSkarvGlue::AdoptView(new CSettingsPanel(GetContentView(), *this));
        SetViewList({fPanel->GetIView()});
        fPanel->MakeFocus();
    }

    bool HandleKey(const NSSkarv::TKeyEvent* event) override
    {
        if (!event || event->fKind != NSSkarv::kEventKeyDown)
            return false;
        // Return and Enter do what the OK button does, Escape what Cancel does. True marks the key
        // as used; other keys are left to the caller.
        if (NSSkarvUtils::KeyEventMatches(*event, NSSkarv::kKeyReturn, 0) ||
            NSSkarvUtils::KeyEventMatches(*event, NSSkarv::kKeyEnter, 0)) {
            Finish(true);
            return true;
        }
        if (NSSkarvUtils::IsEscapeKey(*event)) {
            Finish(false);
            return true;
        }
        return false;
    }
    void OnCloseRequest(uint32_t) override { Finish(false); }

    // The common end for buttons, keys and the close request. The flag is set before closing
    // because it is read as soon as the modal call is over.
    void Finish(bool accepted)
    {
        fData.fAccepted = accepted;
        Close();
    }
    // Hands out the live data, not a copy, so clicks change it at once; cancelling undoes nothing
    // and relies on the caller to ignore it.
    TExportSettingsChoice& Choice() { return fData.fChoice; }
    void Redraw() { fPanel->Invalidate(); }

private:
    TDialogData& fData;
    std::shared_ptr<CSettingsPanel> fPanel;
};

void DrawButton(NSTrasko::CDrawContext& context, const CRect& rect, const std::u16string& text,
                const NSTrasko::CFontSpec& font)
{
    context.FillRect(rect, CColor(225, 225, 225, 255));
    NSTrasko::DrawRaisedEdge(context, rect);
    context.DrawText(rect, text, NSTrasko::kTextAlignCentre, 0, font, CColor(0, 0, 0, 255));
}

// The arrows are only marks: a click anywhere in the left or right half of the box steps the
// value.
void DrawValueBox(NSTrasko::CDrawContext& context, const CRect& rect, const std::u16string& text,
                  const NSTrasko::CFontSpec& font)
{
    context.FillRect(rect, CColor(255, 255, 255, 255));
    NSTrasko::DrawSunkenEdge(context, rect);
    const CColor black(0, 0, 0, 255);
    context.DrawText(CRect(rect.left + 4, rect.top, rect.left + 20, rect.bottom), u"<", NSTrasko::kTextAlignLeft, 0,
                     font, black);
    context.DrawText(rect, text, NSTrasko::kTextAlignCentre, 0, font, black);
    context.DrawText(CRect(rect.right - 20, rect.top, rect.right - 4, rect.bottom), u">", NSTrasko::kTextAlignRight, 0,
                     font, black);
}

void CSettingsPanel::Draw(NSSkarv::IDrawTools* tools)
{
    NSTrasko::CDrawContext context(tools);
    const NSTrasko::CFontSpec font(u"DejaVu Sans", 9);
    const CColor black(0, 0, 0, 255);
    context.FillRect(GetBounds(), CColor(240, 240, 240, 255));
    const TExportSettingsChoice& choice = fDialog.Choice();
    context.DrawText(CRect(20, kRateBox.top, 125, kRateBox.bottom), u"Sample rate:", NSTrasko::kTextAlignLeft, 0, font,
                     black);
    DrawValueBox(context, kRateBox, NSTextPackage::IntegerToDecimalText(choice.fRate) + u" Hz", font);
    context.DrawText(CRect(20, kDepthBox.top, 125, kDepthBox.bottom), u"Bit depth:", NSTrasko::kTextAlignLeft, 0, font,
                     black);
    DrawValueBox(context, kDepthBox, NSTextPackage::IntegerToDecimalText(choice.fDepth) + u" bit", font);
    // A 14-unit square centred in the 20-unit row, from 91 to 105 within 88 to 108; the mark
    // inside it leaves 4 units on each side.
    const CRect check(kMIDIBox.left, kMIDIBox.top + 3, kMIDIBox.left + 14, kMIDIBox.top + 17);
    context.FillRect(check, CColor(255, 255, 255, 255));
    NSTrasko::DrawSunkenEdge(context, check);
    if (choice.fWriteMIDIFile)
        context.FillRect(CRect(check.left + 4, check.top + 4, check.right - 4, check.bottom - 4), black);
    context.DrawText(CRect(kMIDIBox.left + 20, kMIDIBox.top, kMIDIBox.right, kMIDIBox.bottom),
                     u"Also export a MIDI file with the same name", NSTrasko::kTextAlignLeft, 1, font, black);
    DrawButton(context, kCancelButton, u"Cancel", font);
    DrawButton(context, kOKButton, u"OK", font);
}

bool CSettingsPanel::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    // Other events and buttons are reported as handled but change nothing. The event must not be
    // null.
    if (event->fKind != NSSkarv::kEventMouseDown || event->fButton != 1)
        return true;
    const NSTrasko::CPoint point(float(event->fX), float(event->fY));
    TExportSettingsChoice& choice = fDialog.Choice();
    // The rate box runs from 130 to 300, so its middle is 215: a click at 214 steps back, one at
    // 215 steps on.
    const auto direction = [&](const CRect& box) { return point.x < (box.left + box.right) / 2 ? -1 : 1; };
    if (kRateBox.Contains(point))
        choice.fRate = Step(choice.fRates, choice.fRate, direction(kRateBox));
    else if (kDepthBox.Contains(point))
        choice.fDepth = Step(choice.fDepths, choice.fDepth, direction(kDepthBox));
    else if (kMIDIBox.Contains(point))
        choice.fWriteMIDIFile = !choice.fWriteMIDIFile;
    else if (kOKButton.Contains(point)) {
        // Returns at once, as the dialog is closing and needs no redraw.
        fDialog.Finish(true);
        return true;
    } else if (kCancelButton.Contains(point)) {
        fDialog.Finish(false);
        return true;
    }
    // Clicks outside all the boxes also arrive here and redraw the same values.
    fDialog.Redraw();
    return true;
}

} // namespace

TExportSettingsChoice MakeExportSettingsChoice(const std::vector<uint32_t>& rates, const std::vector<uint32_t>& depths)
{
    TExportSettingsChoice choice;
    choice.fRates = rates;
    choice.fDepths = depths;
    const auto offered = [](const std::vector<uint32_t>& values, uint32_t value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    };
    const CPreferences* preferences = GetPreferences();
    choice.fRate = preferences ? preferences->GetExportSampleRate() : 44100;
    // A saved rate that is not on offer gives way to 44100 if listed, else to the first entry:
    // with 48000 and 96000 offered, a saved 22050 becomes 48000. An empty list also gives 44100,
    // which keeps front() from being called on it.
    if (!offered(rates, choice.fRate))
        choice.fRate = offered(rates, 44100) || rates.empty() ? 44100 : rates.front();
    // The depth follows the same rule with 16 as the preferred value: a saved 16 with only 24 and
    // 32 offered becomes 24.
    choice.fDepth = preferences ? preferences->GetExportBitDepth() : 16;
    if (!offered(depths, choice.fDepth))
        choice.fDepth = offered(depths, 16) || depths.empty() ? 16 : depths.front();
    choice.fWriteMIDIFile = preferences && preferences->GetExportMIDIFileWithSameName();
    return choice;
}

void ShowExportSettingsDialog(uint64_t parent, const std::vector<uint32_t>& rates, const std::vector<uint32_t>& depths,
                              IExportSettingsDialogHandler& handler)
{
    TDialogData data{MakeExportSettingsChoice(rates, depths)};
    NSSkarvGlue::DoModalDialog<CExportSettingsDialog>(parent, true, 0, data);
    // Cancelling leaves the preferences untouched. Each path calls the handler once.
    if (!data.fAccepted) {
        handler.ExportSettingsCancelled();
        return;
    }
    const TExportSettingsChoice& choice = data.fChoice;
    // Saved before the handler runs, so the preferences already hold the new values when it is
    // called. Without preferences the choice still reaches the handler but is not remembered.
    if (CPreferences* preferences = GetPreferences()) {
        preferences->SetExportSampleRate(choice.fRate);
        preferences->SetExportBitDepth(choice.fDepth);
        preferences->SetExportMIDIFileWithSameName(choice.fWriteMIDIFile);
    }
    handler.ExportSettingsAccepted(choice.fRate, choice.fDepth, choice.fWriteMIDIFile);
}

} // namespace NSTavorin
