#pragma once
// Resource texts and alerts of the program.
//
// Headless stand-in until the GUI library glue lands: texts come from a small built-in table,
// and alerts are recorded instead of shown (the first button counts as pressed).
#include <cstdint>
#include <string>
#include <vector>

#include "gui/TResourceID.h"

namespace NSSkarvUtils {

std::u16string LoadResourceText(const NSTrasko::TResourceID& id);
uint32_t ShowAlert(const NSTrasko::TResourceID& id, bool substitute);

// Alerts shown since the last clear, for tests.
const std::vector<NSTrasko::TResourceID>& GetShownAlerts();
void ClearShownAlerts();

} // namespace NSSkarvUtils
