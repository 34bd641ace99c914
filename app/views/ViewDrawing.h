#pragma once
// The window's canvas made current for one view's drawing; when the window's own begin-draw has
// already made it current, the same canvas is simply taken again.
#include "gui/graphics/CanvasStack.h"

namespace NSTavorin {

class CViewDrawingScope
{
public:
    explicit CViewDrawingScope(NSSkarv::IDrawTools* tools) { NSTrasko::PushScreenCanvas(tools); }
    ~CViewDrawingScope() { NSTrasko::PopCanvas(); }
    CViewDrawingScope(const CViewDrawingScope&) = delete;
    CViewDrawingScope& operator=(const CViewDrawingScope&) = delete;
};

} // namespace NSTavorin
