#pragma once
// Window state records: validity, and the initial placement of new windows (centred on the
// frontmost modal dialog, else the first document window, else the main monitor).
#include "platform/skarv/Skarv.h"

#include <string>

namespace NSSkarvGlue {

class CABCWindow;

bool IsValidWindowState(const NSSkarv::TDocumentWindowState& state); // also modeless dialogs
bool IsValidWindowState(const NSSkarv::TModalDialogState& state);    // also floating windows
bool IsValidPlacement(const NSSkarv::TWindowPlacement& placement);
bool IsValidPlacement(const NSSkarv::TDialogPlacement& placement);

// Size limits, standard size and a centred frame on one monitor for a new window; only the
// caller's record changes. Sizes are content sizes.
void SetInitialPlacement(const CABCWindow& window, const NSSkarv::TIntPoint& size, const NSSkarv::TIntPoint& minimum,
                         const NSSkarv::TIntPoint& maximum, bool setStandard, NSSkarv::TDocumentWindowState& state);
void SetInitialPlacement(const CABCWindow& window, const NSSkarv::TIntPoint& size, const NSSkarv::TIntPoint& minimum,
                         const NSSkarv::TIntPoint& maximum, bool setStandard, NSSkarv::TModalDialogState& state);

NSSkarv::TIntRect GetPlacementReferenceRect();
NSSkarv::TIntRect CentreOnReference(const NSSkarv::TIntRect& rect);
NSSkarv::TIntRect MakeStandardRect(const NSSkarv::TIntRect& rect, const NSSkarv::TIntPoint& minFrame,
                                   const NSSkarv::TIntPoint& maxFrame);

// At most 1023 units, NUL after the last one copied.
void SetStateTitle(char16_t (&title)[1024], const std::u16string& text);

} // namespace NSSkarvGlue
