#pragma once
// The box for failures that the window library cannot show: it may not be open at all.
#include <string>

namespace NSSkarvUtils {

// One stop box, message and detail on two lines (the detail only when it is not empty).
void ShowFatalError(const std::string& caption, const std::string& message, const std::string& detail);

} // namespace NSSkarvUtils
