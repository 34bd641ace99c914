#include "gui/glue/WindowCollectors.h"

#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"

namespace NSSkarvUtils {

using namespace NSSkarv;

namespace {

// Appends what the library hands over, several calls accumulating; never throws into it.
template <class TGetter, class TElement>
class CCollector final : public TGetter
{
public:
    uint32_t Collect(TElement* const* windows, uint32_t count) override
    {
        try {
            fWindows.insert(fWindows.end(), windows, windows + count);
            return kSkarvSuccess;
        } catch (...) {
            return NSSkarvGlue::SkarvResultFromCurrentException();
        }
    }
    std::vector<TElement*> fWindows;
};

template <class TGetter, class TElement>
std::vector<TElement*> CollectWith(uint32_t (ISkarv::*enumerate)(TGetter*))
{
    CCollector<TGetter, TElement> collector;
    CheckSkarvResult((GetSkarv()->*enumerate)(&collector));
    return collector.fWindows;
}

} // namespace

std::vector<IWindow*> GetWindows() { return CollectWith<IWindowGetter, IWindow>(&ISkarv::EnumerateWindows); }

std::vector<IDocumentWindow*> GetDocumentWindows()
{
    return CollectWith<IDocumentWindowGetter, IDocumentWindow>(&ISkarv::EnumerateDocumentWindows);
}

std::vector<IModelessDialog*> GetModelessDialogs()
{
    return CollectWith<IModelessDialogGetter, IModelessDialog>(&ISkarv::EnumerateModelessDialogs);
}

std::vector<IModalDialog*> GetModalDialogs()
{
    return CollectWith<IModalDialogGetter, IModalDialog>(&ISkarv::EnumerateModalDialogs);
}

std::vector<IFloatingWindow*> GetFloatingWindows()
{
    return CollectWith<IFloatingWindowGetter, IFloatingWindow>(&ISkarv::EnumerateFloatingWindows);
}

} // namespace NSSkarvUtils
