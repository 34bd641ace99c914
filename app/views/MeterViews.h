#pragma once
// The output peak meter beside the waveform and the transient shaper's gain change meter. Both
// poll the document every 20 ms, hold what they took and let it fall back, and redraw only when
// what they show changes.
#include "app/views/LayoutableViews.h"
#include "gui/glue/CABCView.h"
#include "gui/graphics/CVRAMBitmap.h"
#include "gui/views/RowGeometry.h"
#include "libs/tindra/Tindra.h"

#include "framework/IdleScheduler.h"

#include <cstdint>
#include <memory>

namespace NSTavorin {

class CTavorinDocument;

// What the meters take each poll: held values since the last take, reset by taking.
class IMeterLevels
{
public:
    virtual float TakeOutputPeakLeft() = 0;
    virtual float TakeOutputPeakRight() = 0;
    virtual bool TakeOutputClip() = 0;
    virtual float TakeTransientShaperMinGain() = 0;
    virtual float TakeTransientShaperMaxGain() = 0;

protected:
    ~IMeterLevels() = default;
};

// The document's meters.
class CDocumentMeterLevels final : public IMeterLevels
{
public:
    explicit CDocumentMeterLevels(CTavorinDocument& document) : fDocument(document) {}
    float TakeOutputPeakLeft() override;
    float TakeOutputPeakRight() override;
    bool TakeOutputClip() override;
    float TakeTransientShaperMinGain() override;
    float TakeTransientShaperMaxGain() override;

private:
    CTavorinDocument& fDocument;
};

class CPeakMeterView final : public NSSkarvGlue::CABCView, public NSTrasko::ILayoutableView, public NSTrasko::IIdleable
{
public:
    static constexpr int16_t kMonoPicture = 13411;
    static constexpr int16_t kStereoPicture = 13412;
    static constexpr float kPictureWidth = 36;
    static constexpr float kPictureHeight = 199;

    CPeakMeterView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, CTavorinDocument& document,
                   const std::string& name);
    CPeakMeterView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, IMeterLevels& levels,
                   const std::string& name);
    ~CPeakMeterView() override;

    void SetStereo(bool stereo);
    void SetLeftPosition(uint32_t position);
    void SetRightPosition(uint32_t position);
    void SetClipLit(bool lit);
    uint32_t GetLeftPosition() const { return fLeftPosition; }
    uint32_t GetRightPosition() const { return fRightPosition; }
    bool IsClipLit() const { return fClipLit; }
    bool IsStereo() const { return fStereo; }

    // 0 at -90 dB and below, 999 at full scale.
    static uint32_t LevelToPosition(float level);
    // The bar's top row: 197 empty, 17 full, in 36 steps of 5 rows.
    static int32_t PositionToY(uint32_t position);

    void SetFrame(const NSTrasko::CRect& frame) override { SetBounds(frame); }
    NSTrasko::CRect GetFrame(NSTrasko::CRect& out) const override { return out = GetBounds(); }
    void Draw(NSSkarv::IDrawTools* tools) override;
    void OnIdle() override;

private:
    void Start();
    void Show(int64_t now);

    std::unique_ptr<CDocumentMeterLevels> fOwnLevels;
    IMeterLevels& fLevels;
    uint32_t fLeftPosition{0};
    uint32_t fRightPosition{0};
    bool fClipLit{false};
    bool fStereo{false};
    int64_t fLastShowTime{0};
    float fHeldLeft{0};
    float fHeldRight{0};
    bool fClip{false};
    int64_t fClipHoldUntil{0};
};

class CCompressorMeterView final : public CLayoutableView, public NSTrasko::IIdleable
{
public:
    static constexpr int16_t kPicture = 13410;
    static constexpr float kPictureWidth = 165;
    static constexpr float kPictureHeight = 20;

    CCompressorMeterView(NSSkarvGlue::CABCView* parent, CTavorinDocument& document, const std::string& name);
    CCompressorMeterView(NSSkarvGlue::CABCView* parent, IMeterLevels& levels, const std::string& name);
    ~CCompressorMeterView() override;

    void SetPositions(uint32_t low, uint32_t high);
    uint32_t GetLowPosition() const { return fLowPosition; }
    uint32_t GetHighPosition() const { return fHighPosition; }
    // 500 at unity, 0 and 1000 at -12 and +12 dB.
    static uint32_t GainToPosition(float gain);
    // The lit span's ends in the picture.
    static int32_t LowPositionToX(uint32_t position);
    static int32_t HighPositionToX(uint32_t position);

    void Draw(NSSkarv::IDrawTools* tools) override;
    void EnabledChanged(bool enabled) override;
    void OnIdle() override;

private:
    void Start();

    std::unique_ptr<CDocumentMeterLevels> fOwnLevels;
    IMeterLevels& fLevels;
    uint32_t fLowPosition{500};
    uint32_t fHighPosition{500};
    int64_t fLastShowTime{0};
    float fHeldMinGain{1.0f};
    float fHeldMaxGain{1.0f};
    std::shared_ptr<NSTrasko::CVRAMBitmap> fFadedImage;
};

} // namespace NSTavorin
