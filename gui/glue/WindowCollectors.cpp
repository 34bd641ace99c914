/*
 * Each function here lists the library's open windows of one kind by lending a collector to the
 * matching enumerate call. The library calls back into the collector, and CheckSkarvResult sees
 * the result before the gathered pointers are returned.
 */
#include "gui/glue/WindowCollectors.h"

#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"

namespace NSSkarvUtils {

using namespace NSSkarv;

namespace {

template <class TGetter, class TElement>
std::vector<TElement*> CollectWith(uint32_t (ISkarv::*enumerate)(TGetter*))
{
    CWindowCollector<TGetter, TElement> collector;
    CheckSkarvResult((GetSkarv()->*enumerate)(&collector));
    // Windows() refers to a vector inside the local collector, so the list is copied out before
    // the collector goes.
    return collector.Windows();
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
