/*
 * Looks up each named system colour with GetSysColor and makes it an opaque CColor; nothing is
 * kept here, so each call asks again.
 */
#include "framework/CColor.h"

#include "platform/gdi/Gdi.h"

namespace NSTrasko {

namespace {

CColor System(int index) { return CColor::FromColorRef(gdi::GetSysColor(index)); }

} // namespace

CColor CColor::ButtonFace() { return System(gdi::kColorBtnFace); }
CColor CColor::ButtonShadow() { return System(gdi::kColorBtnShadow); }
CColor CColor::ButtonHighlight() { return System(gdi::kColorBtnHighlight); }
CColor CColor::ButtonText() { return System(gdi::kColorBtnText); }
CColor CColor::Window(bool) { return System(gdi::kColorWindow); }
CColor CColor::WindowText() { return System(gdi::kColorWindowText); }
CColor CColor::Highlight() { return System(gdi::kColorHighlight); }
CColor CColor::HighlightText() { return System(gdi::kColorHighlightText); }

CColor CColor::SelectionBackground(bool selected)
{
    // Unselected items take the button face, not the window colour.
    return System(selected ? gdi::kColorHighlight : gdi::kColorBtnFace);
}

CColor CColor::SelectionText(bool selected)
{
    // Unselected text is the window text colour, although its background above is the button face.
    return System(selected ? gdi::kColorHighlightText : gdi::kColorWindowText);
}

} // namespace NSTrasko
