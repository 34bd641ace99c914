#pragma once

// Views: the tree of a window's views, their state, and the draw tools a
// view draws with.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/skarv/Skarv.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

class CSkarvImpl;
class CWindowImpl;

class CViewImpl final : public IView, public std::enable_shared_from_this<CViewImpl>
{
public:
    CViewImpl(CSkarvImpl& skarv, CWindowImpl* window, CViewImpl* parent, std::string name);
    ~CViewImpl(); // deletes the behaviour
    CViewImpl(const CViewImpl&) = delete;
    CViewImpl& operator=(const CViewImpl&) = delete;

    uint32_t GetBehavior(IViewBehavior** behavior) override;
    uint32_t GetWindow(IWindow** window) override;
    uint32_t GetParent(IView** parent) override;
    uint32_t IsEnabled(uint32_t* enabled) override;
    uint32_t SetState(const TViewState* state) override;
    uint32_t GetState(TViewState* state) override;
    uint32_t GetName(char* buffer, uint32_t capacity) override;
    uint32_t GetToolTip(char16_t* buffer, uint32_t capacity) override;
    uint32_t SetToolTip(const char16_t* text) override;
    uint32_t MoveBy(int32_t dx, int32_t dy) override;
    uint32_t EnumerateSubviews(IViewGetter* getter) override;
    uint32_t SetViews(IView* const* views, uint32_t count) override;
    uint32_t BeginDestroy() override;
    uint32_t Destroy() override;

    // Holds the view alive across a call-back that may destroy it (null while it goes).
    std::shared_ptr<CViewImpl> Keep() { return weak_from_this().lock(); }
    // The behaviour to call, null once the view is dead.
    IViewBehavior* Behavior() const { return fDead ? nullptr : fBehavior.get(); }
    bool Enabled() const;
    // The frame clipped by every ancestor's frame.
    TIntRect VisibleRect() const;
    std::vector<TIntRect> MouseRects();

    CSkarvImpl& fSkarv;
    CWindowImpl* fWindow{nullptr};
    CViewImpl* fParent{nullptr};
    std::vector<CViewImpl*> fChildren;
    std::unique_ptr<IViewBehavior> fBehavior;
    TViewState fState{};
    std::string fName;
    std::u16string fToolTip;
    std::vector<IView*> fViewList;
    bool fDead{false};
};

// Every live view, by the IView the program holds.
class CViewTree
{
public:
    explicit CViewTree(CSkarvImpl& skarv) : fSkarv(skarv) {}
    CViewImpl* Find(IView* view) const;
    CViewImpl* Make(CWindowImpl* window, CViewImpl* parent, const std::string& name);
    // Takes the view and its subviews out of the tree; each goes as soon as no
    // call-back of it runs any more.
    void Destroy(CViewImpl* view);
    void DestroyAll();

private:
    CSkarvImpl& fSkarv;
    std::map<IView*, std::shared_ptr<CViewImpl>> fViews;
};

// The drawing access of one draw pass over a window's pixels.
class CDrawTools final : public IDrawTools
{
public:
    uint32_t GetClipRegion(gdi::HRGN* region) override;
    uint32_t BeginDeviceContext(gdi::HDC* context) override;
    uint32_t EndDeviceContext() override;
    uint32_t BeginPixelAccess(TPixelAccess* access) override;
    uint32_t EndPixelAccess() override;

    void SetSurface(const PixelSurface& surface);
    void SetClip(const std::vector<TIntRect>& rects);

private:
    PixelSurface fSurface{};
    gdi::TDeviceContext fContext{};
    gdi::TRegion fClip;
    uint32_t fDeviceContextDepth{0};
    uint32_t fPixelAccessDepth{0};
};

} // namespace NSSkarvImpl
