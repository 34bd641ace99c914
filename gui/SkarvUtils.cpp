/*
 * Finds texts by scanning a constant table and appends the ids of alerts to a list guarded by a
 * mutex.
 */
#include "gui/SkarvUtils.h"

#include <mutex>

namespace NSSkarvUtils {
namespace {

struct CTextEntry
{
    int32_t fList;
    int32_t fEntry;
    const char16_t* fText;
};

constexpr CTextEntry kTexts[] = {
    {129, 20, u"Finding slices\u2026"},
    {129, 10011, u"Cancel"},
};

std::mutex gAlertMutex;
std::vector<NSTrasko::TResourceID> gShownAlerts;

} // namespace

std::u16string LoadResourceText(const NSTrasko::TResourceID& id)
{
    for (const CTextEntry& entry : kTexts)
        if (id.fKind == NSTrasko::kStringListKind && id.fList == entry.fList && id.fEntry == entry.fEntry)
            return entry.fText;
    // An id outside the table gives an empty string, not an error.
    return {};
}

uint32_t ShowAlert(const NSTrasko::TResourceID& id, bool)
{
    std::lock_guard<std::mutex> lock(gAlertMutex);
    gShownAlerts.push_back(id);
    return 0;
}

// Refers to the live list, so later alerts and clears show through it.
const std::vector<NSTrasko::TResourceID>& GetShownAlerts() { return gShownAlerts; }

void ClearShownAlerts()
{
    std::lock_guard<std::mutex> lock(gAlertMutex);
    gShownAlerts.clear();
}

} // namespace NSSkarvUtils
