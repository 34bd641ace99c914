#pragma once
// The rulers at the waveform: time, sample and beat rulers in the detail view's ruler lane (the
// beat ruler also as a grid over the waveform), and the amplitude scales of the vertical ruler view.
#include "app/views/WaveformPainters.h"

#include "gui/glue/CABCView.h"

#include "framework/CRect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NSTrasko {
class CDrawContext;
}

namespace NSTavorin {

enum EBeatRulerStyle : int32_t { kBeatRulerStyle = 62, kBeatGridStyle = 63 };
enum ERulerTickKind : int32_t { kTickBar = 0, kTickBeat = 1, kTickSixteenth = 2 };

struct TRulerTick
{
    int32_t x{0};
    int32_t kind{kTickBar};
    std::u16string label;
    bool operator==(const TRulerTick&) const = default;
};

struct TBeatRulerSpan
{
    double visibleStart{0};
    double loopStart{0};
    double loopEnd{0};
    double framesPerPixel{1};
    uint32_t beatsPerBar{4};
    uint32_t beatUnit{4};
    int32_t bars{1};
    uint32_t extraBeats{0};
    double loopLength{0};
};

// Where the ticks go and what they say; every ruler starts its ticks 10 pixels into rect.
std::vector<TRulerTick> GetTimeRulerTicks(const NSTrasko::CRect& rect, double visibleStart, double framesPerPixel,
                                          double sampleRate);
std::vector<TRulerTick> GetSampleRulerTicks(const NSTrasko::CRect& rect, double visibleStart, double framesPerPixel);
// Nothing for a loop of no beats.
std::vector<TRulerTick> GetBeatRulerTicks(const NSTrasko::CRect& rect, const TBeatRulerSpan& span);

struct TScaleLabel
{
    int32_t y{0};
    int32_t decibels{0};
    bool operator==(const TScaleLabel&) const = default;
};
// The labelled rows of one amplitude scale: three pairs at most, 6 dB apart.
std::vector<TScaleLabel> GetAmplitudeScaleLabels(const NSTrasko::CRect& rect, double zoom);

void DrawRulerBaseLine(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect);
void DrawTimeRuler(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect, double visibleStart,
                   double framesPerPixel, double sampleRate, bool active);
void DrawSampleRuler(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect, double visibleStart,
                     double framesPerPixel, bool active);
void DrawBeatRuler(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect, const TBeatRulerSpan& span,
                   bool active, int32_t style);
void DrawAmplitudeScales(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect, int32_t layout, int32_t mix,
                         bool active, double zoom);
void DrawAmplitudeScale(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect, bool active, double zoom);
// The label font's text height, measured once.
float GetRulerTextHeight();

// The amplitude scale beside the detail view, following its zoom and channel display.
class CVerticalWaveformRulerView final : public NSSkarvGlue::CABCView
{
public:
    CVerticalWaveformRulerView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame,
                               const NSTrasko::CRect& waveArea, double verticalZoom, bool twoChannels,
                               const std::string& name);

    void SetWaveArea(const NSTrasko::CRect& area);
    void SetVerticalZoom(double zoom);
    void SetShowsTwoChannels(bool two);
    bool ShowsTwoChannels() const { return fShowsTwoChannels; }
    void SetFrame(const NSTrasko::CRect& frame);
    NSTrasko::CRect GetFrame() const { return GetBounds(); }

    void Draw(NSSkarv::IDrawTools* tools) override;
    void Moved(int32_t dx, int32_t dy) override;

private:
    NSTrasko::CRect fWaveArea;
    double fVerticalZoom;
    bool fShowsTwoChannels;
};

} // namespace NSTavorin
