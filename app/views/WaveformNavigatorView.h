#pragma once
// The overview strip under the detail view: the whole sample in miniature, the play position and
// the locators, and the grip around the range the detail view shows. It only draws; the grip's
// gestures go straight to the handler.
#include "app/views/Navigator.h"
#include "app/views/WaveformInfo.h"

#include "engine/CSampleFrames.h"
#include "gui/views/RowGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTavorin {

class CWaveformNavigatorView final : public NSNavigator::INavigatorLook, public NSTrasko::ILayoutableView
{
public:
    static constexpr double kOverviewFromFramesPerPixel = 256;

    // The overview and the samples are kept by reference; a vector of samples holds them
    // interleaved for two channels.
    CWaveformNavigatorView(NSSkarvGlue::CABCView* parent, NSNavigator::INavigatorHandler* handler,
                           const std::vector<float>& overview, const CSampleFrames& samples, bool stereo);
    CWaveformNavigatorView(NSSkarvGlue::CABCView* parent, NSNavigator::INavigatorHandler* handler,
                           const std::vector<float>& overview, const std::vector<float>& samples, bool stereo);
    ~CWaveformNavigatorView() override;
    CWaveformNavigatorView(const CWaveformNavigatorView&) = delete;
    CWaveformNavigatorView& operator=(const CWaveformNavigatorView&) = delete;

    void SetFrame(const NSTrasko::CRect& frame) override;
    NSTrasko::CRect GetFrame(NSTrasko::CRect& out) const override;

    void SetWaveformInfo(const TWaveformInfo& info);
    void SetVisibleRect(const NSNavigator::TRangeRect& range);
    void SetPlayPosition(uint32_t frame);
    void SetLocators(bool hasLocators, uint32_t left, uint32_t right);
    void SetFrameCount(uint32_t count);
    void SetStereo(bool stereo);
    void SetViewStereoAsSum(bool sum);
    void Refresh();
    bool IsTracking() const;
    int32_t XToFrame(float x) const;
    // The pixel column of a frame in the strip.
    float FrameToX(uint32_t frame) const;
    NSNavigator::CNavigatorView& GetNavigator() const { return *fNavigator; }
    uint32_t GetPlayPosition() const { return fPlayPosition; }

    // ---- The look
    void DrawBackground(NSTrasko::CDrawContext& context) override;
    void DrawContent(NSTrasko::CDrawContext& context) override;
    void DrawOverlay(NSTrasko::CDrawContext& context) override;

private:
    void Create(NSSkarvGlue::CABCView* parent, NSNavigator::INavigatorHandler* handler);

    const std::vector<float>* fOverview;
    const std::vector<float>* fSampleVector{nullptr};
    CSampleFrames fOwnSamples;
    const CSampleFrames* fSamples;
    bool fStereo;
    bool fViewStereoAsSum{false};
    uint32_t fFrameCount{0};
    uint32_t fPlayPosition{0};
    uint32_t fLeftLocator{0};
    uint32_t fRightLocator{0};
    bool fHasLocators{false};
    std::shared_ptr<NSNavigator::CNavigatorView> fNavigator;
};

} // namespace NSTavorin
