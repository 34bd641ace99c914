#include "gui/glue/GlueProgramServices.h"

#include "gui/glue/Alerts.h"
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

} // namespace NSSkarvGlue
