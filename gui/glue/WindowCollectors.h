#pragma once
// The library's open windows of each kind, in its order.
#include "platform/skarv/Skarv.h"

#include <vector>

namespace NSSkarvUtils {

std::vector<NSSkarv::IWindow*> GetWindows();
std::vector<NSSkarv::IDocumentWindow*> GetDocumentWindows();
std::vector<NSSkarv::IModelessDialog*> GetModelessDialogs();
std::vector<NSSkarv::IModalDialog*> GetModalDialogs();
std::vector<NSSkarv::IFloatingWindow*> GetFloatingWindows();

} // namespace NSSkarvUtils
