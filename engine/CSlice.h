/*
 * Holds one slice point as a plain value that can be copied and compared freely. It checks nothing
 * itself: the sequence that stores it keeps the positions in order, works out the lengths and
 * weighs level and state against its threshold.
 */
#pragma once
#include <cstdint>

// One slice point: where a slice starts, how long it plays and how strong its transient was.
class CSlice
{
public:
    enum EState : int32_t { kNormal = 1, kMuted = 2, kLocked = 3 };

    CSlice() = default;
    CSlice(int32_t position, int16_t level, EState state = kNormal) : fPosition(position), fLevel(level), fState(state)
    {}
    CSlice(const CSlice&) = default;
    CSlice& operator=(const CSlice&) = default;
    virtual ~CSlice() = default;

    // Selection and length count too, so two slices at the same position differ once one of them
    // is selected.
    bool operator==(const CSlice& other) const
    {
        return fPosition == other.fPosition && fLength == other.fLength && fLevel == other.fLevel &&
               fSelected == other.fSelected && fState == other.fState;
    }

    int32_t GetPosition() const { return fPosition; }
    void SetPosition(int32_t position) { fPosition = position; }
    uint32_t GetLength() const { return fLength; }
    void SetLength(uint32_t length) { fLength = length; }
    int16_t GetLevel() const { return fLevel; }
    void SetLevel(int16_t level) { fLevel = level; }
    bool IsSelected() const { return fSelected; }
    void SetSelected(bool selected) { fSelected = selected; }
    EState GetState() const { return fState; }
    void SetState(EState state) { fState = state; }
    bool IsNormal() const { return fState == kNormal; }
    bool IsMuted() const { return fState == kMuted; }
    bool IsLocked() const { return fState == kLocked; }

private:
    int32_t fPosition{0};
    // The constructors leave 1 here, the same length UpdateSliceLengths gives to a slice that is
    // not in effect.
    uint32_t fLength{1};
    int16_t fLevel{0};
    bool fSelected{false};
    EState fState{kNormal};
};
