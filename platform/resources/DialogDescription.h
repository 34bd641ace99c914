#pragma once

// The text form of a dialog that the resource compiler turns into a dialog
// template. One statement a line; "//" starts a comment line.
//
//   dialog "Export Settings" 0 0 192 63        title, x, y, width, height (dialog units)
//   style 0x80C800C8                           optional (this is the default)
//   font "Segoe UI" 9                          optional: face, points [weight italic charset]
//   item button 1 "OK" 135 42 50 14 [style 0x50010001] [exstyle 0x0] [help 0]
//
// Item classes: button, edit, static, listbox, scrollbar, combobox, "ordinal N"
// or a quoted class name. A title is a quoted text (with \" and \\) or #N for
// an ordinal. An item's style defaults to a visible child window (0x50000000).

#include "platform/resources/DialogTemplate.h"

#include <string>
#include <string_view>

namespace NSResources {

bool CompileDialogDescription(std::string_view text, TDialogTemplate& dialog, std::string* error);

} // namespace NSResources
