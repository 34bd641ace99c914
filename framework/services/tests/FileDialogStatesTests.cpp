#include "framework/services/FileDialogStates.h"

#include "framework/COwnedMemoryMedia.h"
#include "framework/StoredText.h"
#include "framework/services/ServicesSupport.h"
#include "framework/services/tests/ServicesTestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace NSTrasko;
using NSServicesTest::BytesOf;
using NSServicesTest::ThrowsWithType;

namespace {

NSArkel::TFileType MakeType(const std::u16string& extensions, uint32_t code)
{
    NSArkel::TFileType type;
    std::memset(&type, 0, sizeof type);
    std::copy(extensions.begin(), extensions.end(), type.fExtensions);
    type.fTypeCode = code;
    return type;
}

bool SameType(const NSArkel::TFileType& a, const NSArkel::TFileType& b)
{
    return a.fTypeCode == b.fTypeCode && std::u16string(a.fExtensions) == std::u16string(b.fExtensions);
}

} // namespace

TEST(FileDialogStates, AFolderStateWithoutAFolderIsTwentyBytes)
{
    CFolderDialogState state(1);
    state.SetFrame({10, 20, 110, 220});
    COwnedMemoryMedia media;
    state.Write(media);
    EXPECT_EQ(BytesOf(media), std::string("\0\0\0\1\0\0\0\3Win\0\0\x14\0\x0A\0\xDC\0\x6E", 20));
    media.SetPosition(0);
    CFolderDialogState read(1, media);
    EXPECT_EQ(read.GetFolder(), nullptr);
    EXPECT_EQ(read.GetFrame(), (TDialogFrame{10, 20, 110, 220}));
}

TEST(FileDialogStates, FramesKeepTheTruncatedLow16Bits)
{
    CFolderDialogState state(7);
    state.SetFrame({-5.7f, 40000.0f, 5.9f, -0.5f});
    COwnedMemoryMedia media;
    state.Write(media);
    const std::string bytes = BytesOf(media);
    EXPECT_EQ(bytes.substr(12), std::string("\x9C\x40\xFF\xFB\0\0\0\5", 8)); // top, left, bottom, right
    media.SetPosition(0);
    EXPECT_EQ(CFolderDialogState(7, media).GetFrame(), (TDialogFrame{-5, -25536, 5, 0}));
}

TEST(FileDialogStates, EveryKindReadsBackWhatItWrote)
{
    NSServicesTest::CScratchFolder folder;
    const auto dir = DirSpecOfPath(folder.Path16());
    const TDialogFrame frame{1, 2, 300, 400};
    const NSArkel::TFileType wave = MakeType(u".wav;.wave", 0x57415645);
    const NSArkel::TFileType none = MakeType(u"", 0);
    for (const NSArkel::TFileType& type : {wave, none, MakeType(u".txt", 0)}) {
        COpenFileDialogState open(11);
        open.SetFolder(dir);
        open.SetFileType(type);
        open.SetOption(5);
        open.SetFrame(frame);
        COwnedMemoryMedia openMedia;
        open.Write(openMedia);
        openMedia.SetPosition(0);
        const COpenFileDialogState openRead(11, openMedia);
        EXPECT_EQ(openMedia.GetPosition(), openMedia.GetSize());
        ASSERT_NE(openRead.GetFolder(), nullptr);
        EXPECT_EQ(PathOfDir(*openRead.GetFolder()), PathOfDir(*dir));
        EXPECT_TRUE(SameType(openRead.GetFileType(), type));
        EXPECT_EQ(openRead.GetOption(), 1u);
        EXPECT_EQ(openRead.GetFrame(), frame);

        CSaveFileDialogState save(12);
        save.SetFileType(type);
        save.SetOption(9);
        save.SetFrame(frame);
        COwnedMemoryMedia saveMedia;
        save.Write(saveMedia);
        saveMedia.SetPosition(0);
        const CSaveFileDialogState saveRead(12, saveMedia);
        EXPECT_EQ(saveMedia.GetPosition(), saveMedia.GetSize());
        EXPECT_EQ(saveRead.GetFolder(), nullptr);
        EXPECT_TRUE(SameType(saveRead.GetFileType(), type));
        EXPECT_EQ(saveRead.GetOption(), 0u); // not stored
        EXPECT_EQ(saveRead.GetFrame(), frame);
    }
}

TEST(FileDialogStates, AForeignMarkerKeepsTheDefaultsAndAnotherCodeIsRefused)
{
    COwnedMemoryMedia media;
    media.WriteUInt32BE(3);
    WriteText(media, u"Mac");
    media.WriteUInt8(1); // what follows is not read
    media.SetPosition(0);
    const CFolderDialogState folder(3, media);
    EXPECT_EQ(folder.GetFolder(), nullptr);
    EXPECT_EQ(folder.GetFrame(), TDialogFrame{});
    media.SetPosition(0);
    EXPECT_EQ(COpenFileDialogState(3, media).GetOption(), 0u);
    media.SetPosition(0);
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XFormatViolation>([&] { CFolderDialogState(4, media); }));
}

TEST(FileDialogStates, FolderReferencesAreCheckedBeforeTheyAreUsed)
{
    NSServicesTest::CScratchFolder folder;
    CFolderDialogState state(1);
    state.SetFolder(DirSpecOfPath(folder.Path16()));
    COwnedMemoryMedia good;
    state.Write(good);
    const std::string bytes = BytesOf(good);

    // The length field sits after the code (4), the marker (7), the presence byte (1) and the tag (4).
    for (uint32_t length : {0u, 0xFFFFFFFFu, 5000u, uint32_t(folder.Path().size() + 2)}) {
        std::string bad = bytes;
        StoreUInt32BE(length, reinterpret_cast<uint8_t*>(bad.data()) + 16);
        COwnedMemoryMedia media(int64_t(bad.size()), reinterpret_cast<const uint8_t*>(bad.data()));
        EXPECT_TRUE(ThrowsWithType<NSCorvel::XFormatViolation>([&] { CFolderDialogState(1, media); })) << length;
    }
    std::string badTag = bytes;
    badTag[12] = 0;
    COwnedMemoryMedia tagMedia(int64_t(badTag.size()), reinterpret_cast<const uint8_t*>(badTag.data()));
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XFormatViolation>([&] { CFolderDialogState(1, tagMedia); }));
}
