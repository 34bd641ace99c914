// What the document window's toolbars need around them in a test, over a bound window library:
// the widget library, number texts, the drawing environment, the skin, the preferences and the
// texts the toolbars load.
#pragma once

#include "app/shell/CPreferences.h"
#include "app/skin/CTavorinSkin.h"

#include "base/TextFormatting.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "document/tests/DocumentTestSupport.h"
#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tindra/TindraLibrary.h"

#include <gtest/gtest.h>

#include <locale>

namespace NSToolbarTest {

inline void StartToolbarSession(NSSkarv::ISkarv* skarv, NSTrasko::CBitmapCacheFetcher& fetcher,
                                NSTestSupport::CFakeProgramServices& services)
{
    ASSERT_NE(NSTindraSupport::BindTindra(skarv), nullptr);
    NSTextPackage::InitNumberFormatting(std::locale::classic());
    NSTrasko::CreateDrawingEnvironment(&fetcher);
    NSTavorinSkin::CreateSkin();
    NSTavorin::CreatePreferences();
    for (const NSDocumentTest::TText& text : NSDocumentTest::Texts())
        services.AddText(NSTrasko::StringResourceID(129, text.fEntry), text.fText);
}

// Releases what StartToolbarSession made, and the audio card manager and the wave player when the
// test made them; the windows are closed before.
inline void EndToolbarSession()
{
    NSTavorin::DeletePreferences();
    NSTavorinSkin::DeleteSkin();
    NSTindraSupport::ReleaseTindra();
    NSTrasko::DestroyDrawingEnvironment();
    if (NSTavorin::CAudioCardManager::GetExistingInstance()) {
        NSTavorin::CAudioCardManager::GetInstance().SelectDriver(*NSLjudraUtils::GetDefaultDriverSpec());
        NSTavorin::CAudioCardManager::DestroyInstance();
        NSTavorin::CWavePlayer::DestroyInstance();
    }
}

} // namespace NSToolbarTest
