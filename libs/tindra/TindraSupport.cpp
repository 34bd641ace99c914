#include "libs/tindra/TindraSupport.h"

#include <algorithm>

namespace NSViewPackage {

using namespace NSSkarv;

namespace {

ISkarv* gSkarv = nullptr;

class CViewCollector final : public IViewGetter
{
public:
    uint32_t AddViews(IView* const* views, uint32_t count) override
    {
        fViews.insert(fViews.end(), views, views + count);
        return kSkarvSuccess;
    }
    std::vector<IView*> fViews;
};

} // namespace

ISkarv* GetSkarv()
{
    if (!gSkarv)
        throw std::logic_error("");
    return gSkarv;
}

void SetSkarv(ISkarv* skarv) { gSkarv = skarv; }

void CheckSkarv(uint32_t code)
{
    if (code != kSkarvSuccess)
        NSSkarvGlue::ThrowSkarvResult(code);
}

void CheckHost(uint32_t code)
{
    if (code != NSTindra::kTindraSuccess)
        NSTindraSupport::ThrowTindraResult(code);
}

TViewState GetViewState(IView* view)
{
    TViewState state{};
    CheckSkarv(view->GetState(&state));
    return state;
}

void SetViewState(IView* view, const TViewState& state) { CheckSkarv(view->SetState(&state)); }

void SetViewStateFlag(IView* view, uint32_t flags, bool set)
{
    TViewState state = GetViewState(view);
    state.fFlags = set ? (state.fFlags | flags) : (state.fFlags & ~flags);
    SetViewState(view, state);
}

bool TestViewStateFlag(IView* view, uint32_t flags) { return (GetViewState(view).fFlags & flags) == flags; }

TIntRect GetViewFrame(IView* view) { return GetViewState(view).fFrame; }

void SetViewFrame(IView* view, const TIntRect& frame)
{
    TViewState state = GetViewState(view);
    state.fFrame = frame;
    SetViewState(view, state);
}

IWindow* GetViewWindow(IView* view)
{
    IWindow* window = nullptr;
    CheckSkarv(view->GetWindow(&window));
    return window;
}

bool IsViewEnabled(IView* view)
{
    uint32_t enabled = 0;
    CheckSkarv(view->IsEnabled(&enabled));
    return enabled != 0;
}

void InvalidateView(IView* view, const TIntRect& rect) { CheckSkarv(GetSkarv()->InvalidateRect(view, rect)); }

void AddToFocusOrder(IView* view)
{
    IWindow* window = GetViewWindow(view);
    CViewCollector order;
    CheckSkarv(window->GetViews(&order));
    if (std::find(order.fViews.begin(), order.fViews.end(), view) != order.fViews.end())
        return;
    order.fViews.push_back(view);
    CheckSkarv(window->SetViews(order.fViews.data(), uint32_t(order.fViews.size())));
}

void FocusView(IView* view) { CheckSkarv(GetViewWindow(view)->SetFocusView(view)); }

TIconRef CloneIcon(IIcon* icon)
{
    if (!icon)
        return nullptr;
    uint32_t result = kSkarvSuccess;
    IIcon* copy = icon->Clone(&result);
    if (result != kSkarvSuccess) {
        delete copy;
        CheckSkarv(result);
    }
    if (!copy)
        throw std::bad_alloc();
    return TIconRef(copy);
}

bool IconsEqual(IIcon* a, IIcon* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    uint32_t equal = 0;
    CheckSkarv(a->IsEqual(b, &equal));
    return equal != 0;
}

std::vector<uint32_t> GetIconSizes(IIcon* icon)
{
    std::vector<uint32_t> sizes;
    if (!icon)
        return sizes;
    INativeImageFactory* factory = nullptr;
    CheckSkarv(GetSkarv()->GetNativeImageFactory(&factory));
    for (uint32_t size : {16u, 32u, 48u, 128u}) {
        uint32_t result = kSkarvSuccess;
        if (factory->GetNativeIcon(icon, size, &result) && result == kSkarvSuccess)
            sizes.push_back(size);
    }
    return sizes;
}

int32_t PickIconSize(const std::vector<uint32_t>& sizes, int32_t target)
{
    if (sizes.empty())
        return target;
    int64_t best = -1;
    for (uint32_t s : sizes)
        if (int64_t(s) <= target && int64_t(s) > best)
            best = s;
    if (best >= 0)
        return int32_t(best);
    return int32_t(*std::min_element(sizes.begin(), sizes.end()));
}

void GetIconSizeForRect(const TIntRect& rect, const std::vector<uint32_t>& sizes, bool scale, int32_t* drawing,
                        int32_t* image)
{
    const int32_t m = std::min(rect.right - rect.left, rect.bottom - rect.top);
    if (!scale) {
        *drawing = *image = PickIconSize(sizes, m);
        return;
    }
    const int32_t bucket = m < 17 ? 16 : m <= 32 ? 32 : m <= 48 ? 48 : 128;
    *image = PickIconSize(sizes, bucket);
    *drawing = m;
}

uint64_t WinGetNativeIcon(IIcon* icon, int32_t size)
{
    INativeImageFactory* factory = nullptr;
    CheckSkarv(GetSkarv()->GetNativeImageFactory(&factory));
    uint32_t result = kSkarvSuccess;
    const uint64_t handle = factory->GetNativeIcon(icon, uint32_t(std::max(size, 0)), &result);
    CheckSkarv(result);
    return handle;
}

std::u16string ReadRecordText(const char16_t* text, size_t capacity)
{
    return std::u16string(text, std::find(text, text + capacity, u'\0'));
}

void WriteRecordText(char16_t* text, size_t capacity, const std::u16string& value)
{
    const size_t n = std::min(value.size(), capacity - 1);
    std::copy_n(value.begin(), n, text);
    text[n] = 0;
}

} // namespace NSViewPackage
