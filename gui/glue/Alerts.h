#pragma once
// Alerts: a line of markup in the program's alert lists, "[ICON][title]message[button]...", with
// "^0".. filled in, shown by the library as a small modal window. The result is 33, 34 or 35 for
// the first, second or third button of the alert record (the last, the one before it, ... of
// the markup).
#include "framework/TResourceID.h"
#include "platform/skarv/Skarv.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NSSkarvUtils {

enum : uint32_t { kAlertResultButton1 = 33, kAlertResultButton2 = 34, kAlertResultButton3 = 35 };
enum : uint32_t { kInterceptSingleButtonAlerts = 626, kInterceptAllAlerts = 627 };

uint32_t ShowAlert(NSTrasko::TResourceID id, bool alternate = false);
uint32_t ShowAlertWithArgument(NSTrasko::TResourceID id, const std::u16string& text, bool alternate = false);
uint32_t ShowAlertWithArguments(NSTrasko::TResourceID id, const std::vector<std::u16string>& texts,
                                bool alternate = false);
uint32_t ShowAlertText(const std::u16string& markup, bool alternate = false);
uint32_t RunAlert(const std::u16string& markup, const std::vector<std::u16string>& texts, bool alternate);

// Substitutes (the texts escaped, so that they cannot add buttons), splits and shows; answers the
// library's button report.
uint32_t ShowParsedAlert(NSSkarv::ISkarv* skarv, const std::u16string& markup, const std::vector<std::u16string>& texts,
                         bool alternate);
// The buttons come back last first. std::invalid_argument for markup that is not an alert.
void SplitAlertMarkup(const std::u16string& markup, std::u16string& icon, std::u16string& title,
                      std::u16string& message, std::vector<std::u16string>& buttons);
// Texts of 1024 units or more: std::invalid_argument before anything is shown.
uint32_t DoAlert(NSSkarv::ISkarv* skarv, uint32_t kind, uint32_t icon, const std::u16string& title,
                 const std::u16string& message, const std::u16string& button1, const std::u16string& button2,
                 const std::u16string& button3);
NSSkarv::TAlertSpec MakeAlertSpec(uint32_t kind, uint32_t icon, const std::u16string& title,
                                  const std::u16string& message, const std::u16string& button1,
                                  const std::u16string& button2, const std::u16string& button3);
bool IsValidAlertSpec(const NSSkarv::TAlertSpec& spec);
// CR LF, CR and LF each become the paragraph separator.
std::u16string NormalizeLineBreaks(const std::u16string& text);
std::u16string DoubleUnderscores(const std::u16string& text);
uint32_t ShowMessageAlert(NSSkarv::ISkarv* skarv, const std::u16string& message, const std::u16string& title,
                          const std::u16string& button);
// Alerts being shown now.
uint32_t GetAlertDepth();

// Takes alerts instead of showing them (mode 626: alerts with fewer than two buttons; 627: all).
class IAlertHandler
{
public:
    virtual ~IAlertHandler() = default;
    virtual void HandleAlert(const std::u16string& markup, const std::vector<std::u16string>& texts) = 0;
};

class CAlertInterceptor
{
public:
    CAlertInterceptor(IAlertHandler& handler, uint32_t mode);
    ~CAlertInterceptor();
    CAlertInterceptor(const CAlertInterceptor&) = delete;
    CAlertInterceptor& operator=(const CAlertInterceptor&) = delete;

    IAlertHandler& fHandler;
    uint32_t fMode;
};

} // namespace NSSkarvUtils
