/*
 * Supplies the choice lists, template identifiers and common modal base that the program's dialogs
 * build on. A CSchemeModalDialog loads its template, takes its size and title from it, and keeps
 * it so that derived constructors can make controls by item number through the Make functions.
 * Button presses arrive at OnPressed, which calls PressOK, PressCancel or OnOtherPressed;
 * HandleKey sends Return, Enter and Escape down the same path. The choice functions turn lists of
 * numbers into popup texts and find the index to preselect.
 */
#include "app/dialogs/DialogScheme.h"

#include "app/shell/ResourceIDs.h"
#include "base/TextFormatting.h"
#include "bindings/codes/TindraFailureCodes.h"
#include "gui/glue/CABCView.h"
#include "gui/glue/KeyPredicates.h"
#include "gui/glue/ResourceText.h"
#include "gui/tindra/DialogItemWidgets.h"
#include "gui/tindra/TindraState.h"

#include <cstdlib>

namespace NSTavorin {

using namespace NSTindraSupport;
using namespace NSTextPackage;

std::u16string FormatRateChoice(uint32_t rate)
{
    return ReplaceParameters(NSSkarvUtils::LoadResourceText(kHertzText),
                             {FormatInteger(rate, kNumberPunctuation_Locale)});
}

std::u16string FormatDepthChoice(uint32_t depth) { return FormatInteger(depth, kNumberPunctuation_Locale); }

// Keeps one text per value in the same order, so a popup index can be used directly on the list of
// values.
std::vector<std::u16string> ChoiceTexts(const std::vector<uint32_t>& values, std::u16string (*format)(uint32_t))
{
    std::vector<std::u16string> texts;
    texts.reserve(values.size());
    for (uint32_t v : values)
        texts.push_back(format(v));
    return texts;
}

// An empty list also answers 0, so callers have to rule that out before using the result as an
// index.
uint16_t NearestChoice(const std::vector<uint32_t>& choices, uint32_t value)
{
    uint16_t best = 0;
    // Entry 0 is the starting candidate, so the search begins at 1. The upper bound keeps the
    // index within uint16_t.
    for (size_t i = 1; i < choices.size() && i <= 0xFFFE; ++i) {
        // Widened to 64 bits because an unsigned difference would wrap when the choice is the
        // smaller number.
        const int64_t d = std::llabs(int64_t(choices[i]) - int64_t(value));
        // A strict comparison keeps the earlier entry on a tie: for 46050 in {44100, 48000} both
        // distances are 1950 and index 0 stays.
        if (d < std::llabs(int64_t(choices[best]) - int64_t(value)))
            best = uint16_t(i);
    }
    return best;
}

// The fallback is returned unchecked, so it has to be a valid index for the caller's list.
uint16_t ChoiceOr(const std::vector<uint32_t>& choices, uint32_t value, uint16_t fallback)
{
    for (size_t i = 0; i < choices.size() && i <= 0xFFFE; ++i)
        if (choices[i] == value)
            return uint16_t(i);
    return fallback;
}

namespace {

NSSkarv::TIntPoint ContentSizeOf(const NSTrasko::CDialogResource& resource)
{
    const NSTrasko::CPointBase size = resource.GetExactSize();
    return {int32_t(size.x), int32_t(size.y)};
}

NSTrasko::TResourceID Named(const char16_t* name) { return NSTrasko::DialogResourceID(kDialogGroupName, name); }

} // namespace

// These are set by function calls at program start, so a static initialiser in another source file
// may run before them and must not rely on them.
const NSTrasko::TResourceID kNoLengthSpecifiedDialogID = Named(u"No Length Specified Dialog");
const NSTrasko::TResourceID kConvertToMonoDialogID = Named(u"Convert to Mono");
const NSTrasko::TResourceID kConvertSampleFormatDialogID = Named(u"Convert Sample Format");
const NSTrasko::TResourceID kExportSettingsDialogID = Named(u"Generic Export Settings");
const NSTrasko::TResourceID kLoopInformationDialogID = Named(u"Loop Information");
const NSTrasko::TResourceID kPreferencesDialogID = Named(u"Preferences");
const NSTrasko::TResourceID kPreferencesGeneralPageID = Named(u"Preferences:General");
const NSTrasko::TResourceID kPreferencesAudioPageID = Named(u"Preferences:Audio");
const NSTrasko::TResourceID kChannelSelectDialogID = Named(u"ASIO Channel Select");

// Loads the template once and delegates, so that the size, the title and the stored resource come
// from the same object.
CSchemeModalDialog::CSchemeModalDialog(NSSkarv::IModalDialog* kind, const NSTrasko::TResourceID& dialog)
    : CSchemeModalDialog(kind, NSTrasko::LoadDialogResource(dialog))
{}

// Base classes are initialised before members, so the size and title are read before the resource
// is moved into fResource.
CSchemeModalDialog::CSchemeModalDialog(NSSkarv::IModalDialog* kind, NSTrasko::CDialogResource resource)
    : CABCModalDialog(kind, ContentSizeOf(resource), resource.GetTitle()), fResource(std::move(resource))
{
    const NSTrasko::CRect frame = GetContentView()->GetBounds();
    // Items are placed relative to this corner, so it must be set before a derived constructor
    // makes its controls.
    fOrigin = NSTrasko::CPoint(frame.left, frame.top);
}

NSSkarv::IView* CSchemeModalDialog::Content() const { return GetContentView()->GetIView(); }

bool CSchemeModalDialog::IsOKEnabled() const { return fOK && GetPushButtonState(*fOK).enabled != 0; }

bool CSchemeModalDialog::HandleKey(const NSSkarv::TKeyEvent* event)
{
    if (!event)
        return false;
    // The 0 asks for no modifiers; Return or Enter with a modifier falls through to the checks
    // below.
    if (NSSkarvUtils::KeyEventMatches(*event, NSSkarv::kKeyReturn, 0) ||
        NSSkarvUtils::KeyEventMatches(*event, NSSkarv::kKeyEnter, 0)) {
        if (IsOKEnabled()) {
            // OnPressed turns exceptions into result codes for the widget library. A key press has
            // no such code to return, so a failure is thrown again here.
            const uint32_t code = OnPressed(fOK.get());
            if (code != NSTindra::kTindraSuccess)
                ThrowTindraResult(code);
        }
        return true;
    }
    // Without a Cancel button Escape is reported as not handled.
    if (fCancel && NSSkarvUtils::IsEscapeKey(*event)) {
        const uint32_t code = OnPressed(fCancel.get());
        if (code != NSTindra::kTindraSuccess)
            ThrowTindraResult(code);
        return true;
    }
    return false;
}

uint32_t CSchemeModalDialog::OnPressed(NSTindra::IPushButtonView* view)
{
    try {
        // The null test matters because a button that was not made is null too, and a null view
        // would otherwise match it. A null view ends up in OnOtherPressed.
        if (view && view == fOK.get())
            PressOK();
        else if (view && view == fCancel.get())
            PressCancel();
        else
            OnOtherPressed(view);
    } catch (...) {
        return TindraResultFromCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

void CSchemeModalDialog::MakePushButton(std::shared_ptr<NSTindra::IPushButtonView>& view, uint32_t id, uint32_t kind,
                                        const std::string& name)
{
    CreatePushButtonFromDialogItem(view, Content(), fOrigin, Item(id), this, u"", kind, kDialogControlSize, name);
}

// Filling fOK is what lets OnPressed and the Return key find the button; fCancel does the same for
// Escape.
void CSchemeModalDialog::MakeOK(uint32_t id, const std::string& name) { MakePushButton(fOK, id, 98, name); }

void CSchemeModalDialog::MakeCancel(uint32_t id) { MakePushButton(fCancel, id, 99, "fCancel"); }

void CSchemeModalDialog::MakeStaticText(std::shared_ptr<NSTindra::IStaticTextView>& view, uint32_t id,
                                        const std::string& name)
{
    CreateStaticTextFromDialogItem(view, Content(), fOrigin, Item(id), u"", kDialogControlSize, name);
}

// The selected value is an index into texts, so it has to be worked out from the list the texts
// were made from.
void CSchemeModalDialog::MakePopup(std::shared_ptr<NSTindra::IPopupButtonView>& view, uint32_t id,
                                   NSTindra::IPopupButtonViewHandler* handler, const std::vector<std::u16string>& texts,
                                   uint16_t selected, const std::string& name)
{
    CreatePopupButtonFromDialogItem(view, Content(), fOrigin, Item(id), handler, texts, selected, kDialogControlSize,
                                    name);
}

} // namespace NSTavorin
