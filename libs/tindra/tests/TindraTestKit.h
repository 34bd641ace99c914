#pragma once

// What the widget library's tests share: ownership of the library's objects
// and colour values as the window's pixels hold them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "libs/tindra/Tindra.h"
#include "platform/gdi/Gdi.h"
#include "platform/skarv/SkarvHeadless.h"
#include "platform/skarv/tests/SkarvTestKit.h"

namespace NSTindraTest {

// The library's objects go through their own deleting destructors.
struct TTindraDeleter
{
    template <class T>
    void operator()(T* object) const
    {
        delete object;
    }
};
template <class T>
using TOwned = std::unique_ptr<T, TTindraDeleter>;

// A colour reference (0x00BBGGRR) as a pixel's 0xRRGGBB.
inline uint32_t Rgb(gdi::TColorRef c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// A library object over the headless window library with one document window.
class TindraHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gdi::SetScreenDpi(96);
        uint32_t result = 0;
        fSkarv = static_cast<NSSkarv::ISkarv*>(Skarv_Create("ISkarv/headless", &result));
        ASSERT_EQ(result, NSSkarv::kSkarvSuccess);
        fControl = static_cast<NSSkarv::ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
        fRun = NSSkarvTest::NewOwned<NSSkarvTest::CTestRun>(fLog);
        fControl->AttachRunBehavior(fRun);
        fTindra.reset(Tindra_Create("ITindra", fSkarv, &result));
        ASSERT_EQ(result, NSTindra::kTindraSuccess);
        fDoc = NSSkarvTest::MakeDocumentWindow(fSkarv, fLog, "doc", 400, 240);
        ASSERT_NE(fDoc.fContent, nullptr);
        fControl->RunPending();
    }
    void TearDown() override
    {
        fTindra.reset();
        fSkarv->Delete(1);
        delete fRun;
        gdi::SetScreenDpi(96);
    }

    void Click(int32_t x, int32_t y, std::vector<std::pair<int32_t, int32_t>> moves = {},
               std::pair<int32_t, int32_t> release = {-1, -1})
    {
        fControl->MouseDown(fDoc.fWindow, x, y);
        for (auto [mx, my] : moves)
            fControl->MouseMove(fDoc.fWindow, mx, my);
        if (release.first < 0)
            release = {x, y};
        fControl->MouseUp(fDoc.fWindow, release.first, release.second);
        fControl->RunPending();
    }
    void Key(uint32_t code)
    {
        fControl->KeyDown(fDoc.fWindow, code);
        fControl->KeyUp(fDoc.fWindow, code);
        fControl->RunPending();
    }
    uint32_t Pixel(int32_t x, int32_t y)
    {
        PixelSurface s{};
        fControl->GetSurface(fDoc.fWindow, &s);
        return PixelSurface_Row(s, y)[x] & 0xFFFFFF;
    }

    NSSkarv::ISkarv* fSkarv{nullptr};
    NSSkarv::ISkarvHeadless* fControl{nullptr};
    NSSkarvTest::CLog fLog;
    NSSkarvTest::CTestRun* fRun{nullptr};
    TOwned<NSTindra::ITindra> fTindra;
    NSSkarvTest::CMadeDocument fDoc;
};

} // namespace NSTindraTest
