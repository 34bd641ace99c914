#pragma once
// Copy Loop: the loop rendered as a Standard MIDI File and as a WAVE file in memory, offered on
// the window library's clipboard as "MIDI" and "WAVE" through a supplier the library owns.
#include "platform/skarv/Skarv.h"

#include <cstdint>
#include <memory>

namespace NSTrasko {
class CMedia;
}

namespace NSTavorin {

class CTavorinDocument;

namespace NSDocumentAK {

// Whole, case-sensitive equality of two format names (at most 256 units each).
bool IsSameFormatName(const char16_t* a, const char16_t* b);

// Reads one media for the library; a reader over no media or an empty one is invalid.
class CDataReader final : public NSSkarv::IData
{
public:
    explicit CDataReader(std::shared_ptr<NSTrasko::CMedia> media) : fMedia(std::move(media)) {}

    bool IsValid() override;
    uint32_t GetSize(uint64_t* size) override;
    uint32_t Read(uint64_t position, uint64_t count, void* destination) override;

private:
    std::shared_ptr<NSTrasko::CMedia> fMedia;
};

// Hands out readers over the MIDI, WAVE and loop-format data ("MIDI", "WAVE", "VEK2").
class CLoopDataSupplier final : public NSSkarv::IClipboardSupplier
{
public:
    CLoopDataSupplier(std::shared_ptr<NSTrasko::CMedia> midi, std::shared_ptr<NSTrasko::CMedia> wave,
                      std::shared_ptr<NSTrasko::CMedia> loop)
        : fMIDI(std::move(midi)), fWAVE(std::move(wave)), fLoop(std::move(loop))
    {}

    // A reader (owned by the caller, 12000), or null and 12004 for any other name.
    NSSkarv::IData* GetData(const char16_t* formatName, uint32_t* result) override;

private:
    std::shared_ptr<NSTrasko::CMedia> fMIDI;
    std::shared_ptr<NSTrasko::CMedia> fWAVE;
    std::shared_ptr<NSTrasko::CMedia> fLoop;
};

// Asks for a loop length when there is none (XSilentAbort when refused); then renders both files
// under a lengthy operation and sets the clipboard. The stop button leaves the clipboard as it was.
void CopyLoop(CTavorinDocument& document);

} // namespace NSDocumentAK
} // namespace NSTavorin
