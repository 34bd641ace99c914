#pragma once
// 'HEAD': the magic number, the writer's format version, a 16-byte identifier (all zero)
// and a name that no reader uses.
#include "framework/CABCFormat.h"
#include "framework/CVersionNumber.h"

#include <array>
#include <cstdint>
#include <string>

class CVEK2HeadChunk : public NSTrasko::CABCFormat
{
public:
    CVEK2HeadChunk();
    explicit CVEK2HeadChunk(NSTrasko::CMedia& media);

    void Write(NSTrasko::CMedia& media) const override;

    const std::array<uint8_t, 16>& GetIdentifier() const { return fIdentifier; }
    const std::u16string& GetName() const { return fName; }
    // Decides the unit of the envelope and transient shaper times.
    const NSTrasko::CVersionNumber& GetFormatVersion() const { return fFormatVersion; }

private:
    std::array<uint8_t, 16> fIdentifier{};
    std::u16string fName;
    NSTrasko::CVersionNumber fFormatVersion;
};
