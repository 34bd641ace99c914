/*
 * Answers the framework's program-service calls by passing each one to a free function of
 * NSSkarvUtils. The class keeps no state of its own, and results go back to the caller unchanged.
 */
#include "gui/glue/GlueProgramServices.h"

#include "gui/glue/Alerts.h"
#include "gui/glue/FatalErrorBox.h"
#include "gui/glue/ResourceText.h"

namespace NSSkarvGlue {

std::u16string CGlueProgramServices::LoadResourceText(const NSTrasko::TResourceID& id)
{
    return NSSkarvUtils::LoadResourceText(id);
}

uint32_t CGlueProgramServices::ShowAlert(const NSTrasko::TResourceID& id, bool alternate)
{
    return NSSkarvUtils::ShowAlert(id, alternate);
}

uint32_t CGlueProgramServices::ShowMarkupAlert(const std::u16string& markup)
{
    return NSSkarvUtils::ShowAlertText(markup);
}

uint32_t CGlueProgramServices::ShowAlertWithArguments(const NSTrasko::TResourceID& id,
                                                      const std::vector<std::u16string>& arguments)
{
    return NSSkarvUtils::ShowAlertWithArguments(id, arguments);
}

void CGlueProgramServices::ShowErrorMessage(const std::string& caption, const std::string& text)
{
    // The third text stays empty because this interface carries just a caption and one message.
    NSSkarvUtils::ShowFatalError(caption, text, "");
}

} // namespace NSSkarvGlue
