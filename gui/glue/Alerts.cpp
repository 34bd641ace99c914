/*
 * Turns alert markup into a fixed-size spec, shows it through the GUI library and returns which
 * button was pressed. The entry points that take a resource id or markup go through RunAlert,
 * which first offers the alert to the most recently registered interceptor and otherwise has it
 * parsed and shown. DoAlert is the last step for these and for ShowMessageAlert, which bypasses
 * the markup, the interceptors and the depth count. Malformed markup and over-long texts throw.
 */
#include "gui/glue/Alerts.h"

#include "gui/glue/BusyCursor.h"
#include "gui/glue/ResourceText.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"

#include "base/FailureCodes.h"
#include "base/TextFormatting.h"

#include <algorithm>
#include <stdexcept>

namespace NSSkarvUtils {

using namespace NSSkarv;

namespace {

// Counts the terminating zero, so a text holds at most 1023 units. CopyText takes arrays of
// exactly this size, so a spec field of another length would not compile.
constexpr size_t kAlertTextUnits = 1024;

// Interceptors in order of construction, not owned; only the last one is asked.
std::vector<CAlertInterceptor*> gInterceptors;
uint32_t gAlertDepth = 0;

[[noreturn]] void BadAlert() { NSCorvel::ThrowWithObjectType(std::invalid_argument("")); }

class CAlertResultListener final : public IAlertListener
{
public:
    uint32_t ButtonPressed(uint32_t report) override
    {
        try {
            fReport = report;
            return kSkarvSuccess;
        } catch (...) {
            return NSSkarvGlue::SkarvResultFromCurrentException();
        }
    }
    uint32_t fReport{0};
};

void CopyText(char16_t (&field)[kAlertTextUnits], const std::u16string& text)
{
    const size_t n = std::min(text.size(), kAlertTextUnits - 1);
    std::copy_n(text.data(), n, field);
    field[n] = 0;
}

// Arguments are escaped before they go into the markup, so that a bracket in one stays text:
// "a[1]" becomes "a\[1\]". Unescaped, an argument could add a button or end the title.
std::u16string EscapeAlertText(const std::u16string& text)
{
    std::u16string escaped;
    escaped.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'[' || c == u']' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

// Scoped, so the count also falls when showing the alert throws.
class CAlertDepth
{
public:
    CAlertDepth() { ++gAlertDepth; }
    ~CAlertDepth() { --gAlertDepth; }
    CAlertDepth(const CAlertDepth&) = delete;
    CAlertDepth& operator=(const CAlertDepth&) = delete;
};

} // namespace

// Walks the markup unit by unit: a four-unit icon in brackets, an optional bracketed title right
// after it, then message text and bracketed buttons. "[STOP][Disk]Full[Cancel][OK]" gives icon
// STOP, title Disk, message Full and buttons OK, Cancel. The outputs may be partly filled when it
// throws.
void SplitAlertMarkup(const std::u16string& markup, std::u16string& icon, std::u16string& title,
                      std::u16string& message, std::vector<std::u16string>& buttons)
{
    icon.clear();
    title.clear();
    message.clear();
    buttons.clear();
    enum EState { kStart, kIcon, kAfterIcon, kTitle, kTitleEscape, kMessage, kMessageEscape, kButton, kButtonEscape };
    EState state = kStart;
    std::u16string label;
    for (char16_t c : markup) {
        switch (state) {
        case kStart:
            if (c != u'[')
                BadAlert();
            state = kIcon;
            break;
        case kIcon:
            if (c == u']')
                state = kAfterIcon;
            else
                icon += c;
            break;
        case kAfterIcon:
            if (c == u'[') {
                state = kTitle;
            } else {
                message += c;
                state = kMessage;
            }
            break;
        case kTitle:
            if (c == u'\\')
                state = kTitleEscape;
            else if (c == u']')
                state = kMessage;
            else
                title += c;
            break;
        case kTitleEscape:
            title += c;
            state = kTitle;
            break;
        case kMessage:
            if (c == u'\\') {
                state = kMessageEscape;
            } else if (c == u'[') {
                label.clear();
                state = kButton;
            } else {
                message += c;
            }
            break;
        case kMessageEscape:
            message += c;
            state = kMessage;
            break;
        case kButton:
            if (c == u'\\') {
                state = kButtonEscape;
            } else if (c == u']') {
                // Inserting at the front reverses the order, so the last button in the markup
                // becomes button 1. Text after a button goes on extending the message.
                buttons.insert(buttons.begin(), label);
                state = kMessage;
            } else {
                label += c;
            }
            break;
        case kButtonEscape:
            label += c;
            state = kButton;
            break;
        }
    }
    // Empty markup, an unclosed bracket, a trailing backslash or nothing after the icon leaves
    // another state.
    if (state != kMessage || icon.size() != 4 || buttons.empty())
        BadAlert();
}

TAlertSpec MakeAlertSpec(uint32_t kind, uint32_t icon, const std::u16string& title, const std::u16string& message,
                         const std::u16string& button1, const std::u16string& button2, const std::u16string& button3)
{
    TAlertSpec spec{};
    spec.fKind = kind;
    spec.fIcon = icon;
    CopyText(spec.fTitle, title);
    CopyText(spec.fMessage, message);
    CopyText(spec.fButton1, button1);
    CopyText(spec.fButton2, button2);
    CopyText(spec.fButton3, button3);
    return spec;
}

bool IsValidAlertSpec(const TAlertSpec& spec)
{
    auto terminated = [](const char16_t(&field)[kAlertTextUnits]) {
        return std::find(field, field + kAlertTextUnits, u'\0') != field + kAlertTextUnits;
    };
    // Button 1 is required, and button 3 may be set only together with button 2.
    return spec.fIcon >= kAlertIconNone && spec.fIcon <= kAlertIconWarn && terminated(spec.fTitle) &&
           terminated(spec.fMessage) && terminated(spec.fButton1) && terminated(spec.fButton2) &&
           terminated(spec.fButton3) && spec.fButton1[0] != 0 && (spec.fButton2[0] != 0 || spec.fButton3[0] == 0);
}

uint32_t DoAlert(ISkarv* skarv, uint32_t kind, uint32_t icon, const std::u16string& title,
                 const std::u16string& message, const std::u16string& button1, const std::u16string& button2,
                 const std::u16string& button3)
{
    // CopyText would silently cut a long text, so it is refused here first: 1023 units pass, 1024
    // throw.
    for (const std::u16string* text : {&title, &message, &button1, &button2, &button3})
        if (text->size() >= kAlertTextUnits)
            BadAlert();
    const TAlertSpec spec = MakeAlertSpec(kind, icon, title, message, button1, button2, button3);
    CAlertResultListener listener;
    CheckSkarvResult(skarv->ShowAlert(nullptr, 1, &spec, &listener));
    // Read straight after the call, so the press must have been reported by then; otherwise this
    // is still 0.
    return listener.fReport;
}

uint32_t ShowParsedAlert(ISkarv* skarv, const std::u16string& markup, const std::vector<std::u16string>& texts,
                         bool alternate)
{
    std::vector<std::u16string> escaped;
    escaped.reserve(texts.size());
    for (const std::u16string& text : texts)
        escaped.push_back(EscapeAlertText(text));
    std::u16string icon, title, message;
    std::vector<std::u16string> buttons;
    SplitAlertMarkup(NSTextPackage::ReplaceParameters(markup, escaped), icon, title, message, buttons);
    static const std::u16string kIcons[] = {u"NONE", u"STOP", u"NOTE", u"WARN"};
    const auto found = std::find(std::begin(kIcons), std::end(kIcons), icon);
    if (found == std::end(kIcons))
        BadAlert();
    // Relies on the icon codes being consecutive in the order of kIcons: NOTE is at index 2, so
    // its code is kAlertIconNone + 2.
    const uint32_t iconCode = kAlertIconNone + uint32_t(found - std::begin(kIcons));
    uint32_t kind = 0;
    switch (buttons.size()) {
    case 1:
        if (alternate)
            BadAlert();
        kind = kAlertOneButton;
        break;
    case 2:
        kind = alternate ? kAlertTwoButtonsAlternate : kAlertTwoButtons;
        break;
    case 3:
        kind = alternate ? kAlertThreeButtonsAlternate : kAlertThreeButtons;
        break;
    default:
        // Four or more buttons; none at all was already refused while splitting.
        BadAlert();
    }
    // Pads with empty labels, which stand for absent buttons, so that the three indexes below
    // exist.
    buttons.resize(3);
    return DoAlert(skarv, kind, iconCode, title, message, buttons[0], buttons[1], buttons[2]);
}

uint32_t RunAlert(const std::u16string& markup, const std::vector<std::u16string>& texts, bool alternate)
{
    // The markup is split here just to count the buttons, and the handler gets it raw, with the
    // texts not yet put in. Malformed markup therefore throws once an interceptor exists, even if
    // that one lets the alert pass. Interceptors below the top are not tried.
    if (!gInterceptors.empty()) {
        std::u16string icon, title, message;
        std::vector<std::u16string> buttons;
        SplitAlertMarkup(markup, icon, title, message, buttons);
        CAlertInterceptor& top = *gInterceptors.back();
        if (top.fMode == kInterceptAllAlerts || (top.fMode == kInterceptSingleButtonAlerts && buttons.size() < 2)) {
            top.fHandler.HandleAlert(markup, texts);
            return kAlertResultButton1;
        }
    }
    CBusyCursorSuspender suspender;
    CAlertDepth depth;
    switch (ShowParsedAlert(GetSkarv(), markup, texts, alternate)) {
    case kAlertButton2:
        return kAlertResultButton2;
    case kAlertButton3:
        return kAlertResultButton3;
    default:
        return kAlertResultButton1;
    }
}

uint32_t ShowAlert(NSTrasko::TResourceID id, bool alternate) { return RunAlert(LoadAlertText(id), {}, alternate); }

uint32_t ShowAlertWithArgument(NSTrasko::TResourceID id, const std::u16string& text, bool alternate)
{
    return RunAlert(LoadAlertText(id), {text}, alternate);
}

uint32_t ShowAlertWithArguments(NSTrasko::TResourceID id, const std::vector<std::u16string>& texts, bool alternate)
{
    return RunAlert(LoadAlertText(id), texts, alternate);
}

uint32_t ShowAlertText(const std::u16string& markup, bool alternate) { return RunAlert(markup, {}, alternate); }

std::u16string NormalizeLineBreaks(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            out += u'\u2029';
            // A CR LF pair is one break and gives a single U+2029, while LF CR gives two.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::u16string DoubleUnderscores(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out += c;
        if (c == u'_')
            out += u'_';
    }
    return out;
}

uint32_t ShowMessageAlert(ISkarv* skarv, const std::u16string& message, const std::u16string& title,
                          const std::u16string& button)
{
    return DoAlert(skarv, kAlertOneButton, kAlertIconNone, title, message, button, u"", u"");
}

// Nonzero while RunAlert is showing an alert; intercepted alerts and direct DoAlert calls do not
// count.
uint32_t GetAlertDepth() { return gAlertDepth; }

CAlertInterceptor::CAlertInterceptor(IAlertHandler& handler, uint32_t mode) : fHandler(handler), fMode(mode)
{
    gInterceptors.push_back(this);
}

// Removes by address, so interceptors may be destroyed in any order; the newest one left becomes
// the active one.
CAlertInterceptor::~CAlertInterceptor() { std::erase(gInterceptors, this); }

} // namespace NSSkarvUtils
