#pragma once
// The library's open windows of each kind, in its order.
#include "bindings/codes/SkarvFailureCodes.h"
#include "platform/skarv/Skarv.h"

#include <vector>

namespace NSSkarvUtils {

// The library's getter of one kind of window: appends what each Collect hands over, so that
// several calls accumulate, and lets no exception into the library.
template <class TGetter, class TElement>
class CWindowCollector final : public TGetter
{
public:
    uint32_t Collect(TElement* const* windows, uint32_t count) override
    {
        try {
            fWindows.insert(fWindows.end(), windows, windows + count);
            return NSSkarv::kSkarvSuccess;
        } catch (...) {
            return NSSkarvGlue::SkarvResultFromCurrentException();
        }
    }
    virtual ~CWindowCollector() = default;
    const std::vector<TElement*>& Windows() const { return fWindows; }

private:
    std::vector<TElement*> fWindows;
};

std::vector<NSSkarv::IWindow*> GetWindows();
std::vector<NSSkarv::IDocumentWindow*> GetDocumentWindows();
std::vector<NSSkarv::IModelessDialog*> GetModelessDialogs();
std::vector<NSSkarv::IModalDialog*> GetModalDialogs();
std::vector<NSSkarv::IFloatingWindow*> GetFloatingWindows();

} // namespace NSSkarvUtils
