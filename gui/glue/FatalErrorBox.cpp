/*
 * Joins the message and any detail into one text and shows it in the platform message box.
 */
#include "gui/glue/FatalErrorBox.h"

#include "platform/messagebox/MessageBox.h"

namespace NSSkarvUtils {

void ShowFatalError(const std::string& caption, const std::string& message, const std::string& detail)
{
    NSMessageBox::ShowStopBox(caption, detail.empty() ? message : message + "\r\n" + detail);
}

} // namespace NSSkarvUtils
