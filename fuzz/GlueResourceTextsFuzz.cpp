// A text list as the resources hold it; every entry read as an alert's markup (with substituted
// names) and as a menu's text, as the glue reads them.
#include "gui/glue/Alerts.h"
#include "gui/glue/Menus.h"
#include "gui/glue/SkarvLibrary.h"

#include "fuzz/FuzzStartUp.h"
#include "base/TextFormatting.h"

#include "platform/resources/Resources.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    setenv("SKARV_BACKEND", "headless", 1);
    NSSkarvUtils::BindSkarv();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<NSResources::TTextEntry> entries;
    std::string why;
    if (!NSResources::ParseTextList(data, size, entries, &why))
        return 0;
    for (const NSResources::TTextEntry& entry : entries) {
        std::u16string icon, title, message;
        std::vector<std::u16string> buttons;
        try {
            NSSkarvUtils::SplitAlertMarkup(NSTextPackage::ReplaceParameters(entry.text, {u"[a]", u"\\"}), icon, title,
                                           message, buttons);
        } catch (const std::invalid_argument&) {}
        std::u16string menuTitle;
        NSSkarvUtils::TMenuItems items = NSSkarvUtils::ParseMenuText(entry.text, menuTitle);
        NSSkarvUtils::ClearMenuItemKeys(items);
    }
    return 0;
}
