#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// Tables the sampler reads on the audio thread instead of computing curves: a windowed-sinc
// kernel and a pitch-step table shared by every rate, and per rate three 1024-entry tables
// that turn a knob index into milliseconds, a per-block ramp step and a per-block decay factor.
class CDSPTables
{
public:
    static constexpr int32_t kKernelTaps = 6;
    static constexpr int32_t kKernelPhases = 256;
    // One spare entry past the six taps, for readers that step one entry further.
    static constexpr int32_t kKernelSize = kKernelTaps * kKernelPhases + 1;
    static constexpr int32_t kPitchTableSize = 19200;
    static constexpr int32_t kTimeTableSize = 1024;
    static const int32_t kPitchTableCentre;

    explicit CDSPTables(uint32_t rate);
    CDSPTables(const CDSPTables&) = delete;
    CDSPTables& operator=(const CDSPTables&) = delete;
    virtual ~CDSPTables();

    void AddRef() { ++fRefCount; }
    bool Release() { return --fRefCount == 0; }
    int32_t GetRefCount() const { return fRefCount; }
    uint32_t GetSampleRate() const { return fSampleRate; }

    const float* GetRampStepTable() const { return fRampStep.get(); }
    const float* GetDecayFactorTable() const { return fDecayFactor.get(); }
    float GetTimeMs(int32_t index) const { return fTimeMs[index]; }
    const int32_t* GetPitchTable() const;
    const float* GetInterpolationTable() const;

private:
    int32_t fRefCount{0};
    uint32_t fSampleRate{0};
    std::unique_ptr<float[]> fRampStep;
    std::unique_ptr<float[]> fTimeMs;
    std::unique_ptr<float[]> fDecayFactor;
};

// One set of tables per rate, shared by reference count. Used from the user-interface
// thread only; the audio thread reads table contents through pointers fetched beforehand.
class CDSPTablesCache
{
public:
    static CDSPTablesCache& Instance();

    CDSPTablesCache() = default;
    CDSPTablesCache(const CDSPTablesCache&) = delete;
    CDSPTablesCache& operator=(const CDSPTablesCache&) = delete;
    virtual ~CDSPTablesCache();

    void Acquire(uint32_t rate);
    // The tables of the rate; the most recent entry when the rate is not cached; null when empty.
    CDSPTables* GetTables(uint32_t rate) const;
    void Release(uint32_t rate);

private:
    std::vector<CDSPTables*> fTables;
};
