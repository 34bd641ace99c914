#pragma once
// The program's texts: a resource identifier becomes its key and the library hands back the
// entry's text from the resources compiled into the program. The version text of the About box.
#include "framework/CVersionNumber.h"
#include "framework/TResourceID.h"
#include "platform/skarv/Skarv.h"

#include <string>

namespace NSSkarvUtils {

// The entry's text; a library failure (no such entry) is thrown, nothing is cached.
std::u16string LoadResourceText(const NSTrasko::TResourceID& id);
// The same lookup under the names the alerts and the menus use, and under a fourth that nothing
// calls yet.
std::u16string LoadAlertText(const NSTrasko::TResourceID& id);
std::u16string LoadMenuText(const NSTrasko::TResourceID& id);
std::u16string LoadStringText(const NSTrasko::TResourceID& id);

// "1.2", "1.2.3b2", "2.0 (build 77)", "n/a", from the framework's string list 1997.
std::u16string FormatVersionText(const NSTrasko::CVersionNumber& version);

// What the library reads the program's resources through: the resources compiled into the
// program (platform/resources). BindSkarv installs it.
NSSkarv::IResourceProvider& GetProgramResourceProvider();

} // namespace NSSkarvUtils
