#pragma once
// 'SLCE': one slice: its first frame, the length the writer had (ignored by readers), its
// transient level and its muted, locked and selected flags.
#include "framework/CABCFormat.h"

#include <cstdint>

class CVEK2SliceChunk : public NSTrasko::CABCFormat
{
public:
    enum EFlag : uint8_t {
        kFlag_Muted = 0x01,
        kFlag_Locked = 0x02,
        kFlag_Selected = 0x04,
    };

    CVEK2SliceChunk();
    explicit CVEK2SliceChunk(NSTrasko::CMedia& media);

    void Write(NSTrasko::CMedia& media) const override;

    uint32_t GetPosition() const { return fPosition; }
    uint32_t GetLength() const { return fLength; }
    uint16_t GetLevel() const { return fLevel; }
    bool IsSelected() const { return fSelected; }
    bool IsMuted() const { return fMuted; }
    bool IsLocked() const { return fLocked; }

private:
    uint32_t fPosition{0};
    uint32_t fLength{0};
    uint16_t fLevel{0};
    bool fSelected{false};
    bool fMuted{false};
    bool fLocked{false};
};
