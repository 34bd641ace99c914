#pragma once

#include <cstdint>

namespace NSTrasko {

// The version record the build stamps into the program, in place of a
// version resource. It lives in its own ELF section so that the record of
// any program file can be read from the file itself.
struct TVersionRecord
{
    static constexpr char kSectionName[] = ".tavorin_version";
    static constexpr uint32_t kMagic = 0x52565654; // "TVVR"
    static constexpr uint32_t kSpecialBuildFlag = 0x20;

    uint32_t magic;
    uint32_t recordSize;
    // Most significant first: major, minor, revision, stage word.
    uint16_t fileVersion[4];
    uint32_t fileFlags;
    char productVersion[64];
    char productVersionAlternate[64];
    char buildNumber[16];
    char specialBuild[64];
};

// The record of the program this code is linked into.
extern const TVersionRecord kProgramVersionRecord;

} // namespace NSTrasko
