#pragma once
// Windows are created by the library, which asks a creator for the program's window: the
// creator builds TWindow(kind object, data) in memory from Skarv_New and answers its behaviour.
// NewDocumentWindow and NewModelessDialog return once the window exists; DoModalDialog returns
// when the dialog has ended (its outcome travels through the data object).
#include "gui/glue/Barriers.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowKinds.h"

#include <new>

namespace NSSkarvGlue {

template <class TWindow, class TData, class TCreatorBase, class TKind, class TBehavior>
class CWindowCreator : public TCreatorBase
{
public:
    explicit CWindowCreator(TData& data) : fData(&data) {}

    TBehavior* Create(TKind* kind, uint32_t* result) override
    {
        *result = NSSkarv::kSkarvSuccess;
        void* memory = Skarv_New(sizeof(TWindow));
        if (!memory) {
            fCreated = nullptr;
            return nullptr;
        }
        try {
            fCreated = new (memory) TWindow(kind, *fData);
        } catch (...) {
            Skarv_Delete(memory);
            fCreated = nullptr;
            *result = SkarvResultFromCurrentException();
            return nullptr;
        }
        return static_cast<TBehavior*>(fCreated);
    }

    TWindow* GetCreated() const { return fCreated; }

private:
    TData* fData;
    TWindow* fCreated{nullptr};
};

template <class TWindow, class TData>
using CDocumentWindowCreator = CWindowCreator<TWindow, TData, NSSkarv::IDocumentWindowCreator, NSSkarv::IDocumentWindow,
                                              NSSkarv::IDocumentWindowBehavior>;
template <class TDialog, class TData>
using CModelessDialogCreator = CWindowCreator<TDialog, TData, NSSkarv::IModelessDialogCreator, NSSkarv::IModelessDialog,
                                              NSSkarv::IModelessDialogBehavior>;
template <class TDialog, class TData>
using CModalDialogCreator =
    CWindowCreator<TDialog, TData, NSSkarv::IModalDialogCreator, NSSkarv::IModalDialog, NSSkarv::IModalDialogBehavior>;

// Document windows: style 0xF00000, flag true.
template <class TWindow, class TData>
TWindow* NewDocumentWindow(uint32_t style, bool flag, TData& data)
{
    CDocumentWindowCreator<TWindow, TData> creator(data);
    uint32_t result = NSSkarv::kSkarvLogicError;
    NSSkarvUtils::CheckSkarvResult(
        NSSkarvUtils::GetSkarv()->CreateDocumentWindow(&creator, style, flag ? 1 : 0, &result));
    NSSkarvUtils::CheckSkarvResult(result);
    NSSkarvUtils::UpdateMenus();
    return creator.GetCreated();
}

// Modeless dialogs: style 0x800000, flag true.
template <class TDialog, class TData>
TDialog* NewModelessDialog(uint32_t style, bool flag, TData& data)
{
    CModelessDialogCreator<TDialog, TData> creator(data);
    uint32_t result = NSSkarv::kSkarvLogicError;
    NSSkarvUtils::CheckSkarvResult(
        NSSkarvUtils::GetSkarv()->CreateModelessDialog(&creator, style, flag ? 1 : 0, &result));
    NSSkarvUtils::CheckSkarvResult(result);
    NSSkarvUtils::UpdateMenus();
    return creator.GetCreated();
}

// Runs the dialog to its end; the pointer answered is gone by then and only tells that one was made.
template <class TDialog, class TData>
TDialog* DoModalDialog(uint64_t parent, bool flag, int32_t value, TData& data)
{
    CModalDialogCreator<TDialog, TData> creator(data);
    uint32_t result = NSSkarv::kSkarvLogicError;
    NSSkarvUtils::CheckSkarvResult(
        NSSkarvUtils::GetSkarv()->RunModalDialog(&creator, parent, flag ? 1 : 0, value, &result));
    NSSkarvUtils::CheckSkarvResult(result);
    NSSkarvUtils::UpdateMenus();
    return creator.GetCreated();
}

// Opens the dialog application-modal and returns at once; the caller services it through the
// event dispatch until it closes (progress windows). The dialog answered lives until it closes.
template <class TDialog, class TData>
TDialog* OpenModalDialog(TData& data)
{
    CModalDialogCreator<TDialog, TData> creator(data);
    uint32_t result = NSSkarv::kSkarvLogicError;
    NSSkarvUtils::CheckSkarvResult(NSSkarvUtils::GetSkarv()->OpenModalDialog(&creator, &result));
    NSSkarvUtils::CheckSkarvResult(result);
    NSSkarvUtils::UpdateMenus();
    return creator.GetCreated();
}

} // namespace NSSkarvGlue
