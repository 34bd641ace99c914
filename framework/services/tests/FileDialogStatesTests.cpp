/*
 * Fixes the stored form of the folder, open and save dialog states and the rules between their
 * fields. Most tests write a state into a memory media, set the position back to 0 and construct a
 * second state from it with the same key, which must equal the code the record begins with. Other
 * records are put together by hand to reach forms that Write does not produce. Where a test
 * compares the position with the size after reading, it shows that the whole record was consumed.
 */
#include "framework/services/FileDialogStates.h"

#include "framework/COwnedMemoryMedia.h"
#include "framework/FileKinds.h"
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

// The structure is zeroed first and the list copied without its terminator, so the zero behind it
// comes from the memset. The list must leave room for that unit.
NSArkel::TFileType MakeType(const std::u16string& extensions, uint32_t code)
{
    NSArkel::TFileType type;
    std::memset(&type, 0, sizeof type);
    std::copy(extensions.begin(), extensions.end(), type.fExtensions);
    type.fTypeCode = code;
    return type;
}

// Compares the lists up to their first zero unit, so leftovers behind it do not count as a
// difference.
bool SameType(const NSArkel::TFileType& a, const NSArkel::TFileType& b)
{
    return a.fTypeCode == b.fTypeCode && std::u16string(a.fExtensions) == std::u16string(b.fExtensions);
}

} // namespace

TEST(FileDialogStates, AFolderStateWithoutAFolderIsTwentyBytes)
{
    CFolderDialogState state(1);
    state.SetRect({10, 20, 110, 220});
    COwnedMemoryMedia media;
    state.Write(media);
    // Four bytes of code, seven for the marker (a length of 3 and "Win"), a zero for no folder and
    // four 16-bit edges make 20. The edges are stored as top 20, left 10, bottom 220, right 110,
    // while CRect takes left, top, right, bottom.
    EXPECT_EQ(BytesOf(media), std::string("\0\0\0\1\0\0\0\3Win\0\0\x14\0\x0A\0\xDC\0\x6E", 20));
    media.SetPosition(0);
    CFolderDialogState read(1, media);
    EXPECT_EQ(read.GetFolder(), nullptr);
    EXPECT_EQ(read.GetRect(), (CRect{10, 20, 110, 220}));
}

TEST(FileDialogStates, FramesKeepTheTruncatedLow16Bits)
{
    CFolderDialogState state(7);
    state.SetRect({-5.7f, 40000.0f, 5.9f, -0.5f});
    COwnedMemoryMedia media;
    state.Write(media);
    const std::string bytes = BytesOf(media);
    // The frame starts at byte 12. Fractions are cut toward zero: -5.7 gives -5 (FFFB), 5.9 gives
    // 5 and -0.5 gives 0. 40000 is 9C40, which reads back as a signed value: 40000 - 65536 =
    // -25536.
    EXPECT_EQ(bytes.substr(12), std::string("\x9C\x40\xFF\xFB\0\0\0\5", 8)); // top, left, bottom, right
    media.SetPosition(0);
    EXPECT_EQ(CFolderDialogState(7, media).GetRect(), (CRect{-5, -25536, 5, 0}));
}

TEST(FileDialogStates, EveryKindReadsBackWhatItWrote)
{
    NSServicesTest::CScratchFolder folder;
    // A folder of an old archive's Latin-1 name is kept as its bytes.
    std::filesystem::create_directory(folder.Path() + "/caf\xE9");
    // The single byte E9 is not valid UTF-8. In the UTF-16 path it stands as the unit DCE9, which
    // is 0xDC00 + 0xE9, and must turn back into the same byte when stored.
    const auto latin = DirSpecOfPath(folder.Path16() + u"/caf\xDCE9");
    const CRect frame{1, 2, 300, 400};
    // The code is "WAVE" in ASCII.
    const NSArkel::TFileType wave = MakeType(u".wav;.wave", 0x57415645);
    const NSArkel::TFileType none = MakeType(u"", 0);
    for (const NSArkel::TFileType& type : {wave, none, MakeType(u".txt", 0)}) {
        // The type with a code goes with the plain folder, the two without a code with the Latin-1
        // one, so both kinds of path are stored.
        const auto dir = type.fTypeCode ? DirSpecOfPath(folder.Path16()) : latin;
        COpenFileDialogState open(11);
        open.SetFolder(dir);
        open.SetFileType(type);
        // The flag stays set only beside a type without a type code.
        open.SetAllTypes(true);
        open.SetRect(frame);
        COwnedMemoryMedia openMedia;
        open.Write(openMedia);
        openMedia.SetPosition(0);
        const COpenFileDialogState openRead(11, openMedia);
        EXPECT_EQ(openMedia.GetPosition(), openMedia.GetSize());
        ASSERT_NE(openRead.GetFolder(), nullptr);
        EXPECT_EQ(PathOfDir(*openRead.GetFolder()), PathOfDir(*dir));
        // For the wave type, setting the flag has emptied the type before it was written, so an
        // empty one comes back.
        EXPECT_TRUE(SameType(openRead.GetFileType(), type.fTypeCode ? none : type));
        EXPECT_TRUE(openRead.GetAllTypes());
        EXPECT_EQ(openRead.GetRect(), frame);

        CSaveFileDialogState save(12);
        save.SetFileType(type);
        save.SetAllTypes(true);
        save.SetRect(frame);
        COwnedMemoryMedia saveMedia;
        save.Write(saveMedia);
        saveMedia.SetPosition(0);
        const CSaveFileDialogState saveRead(12, saveMedia);
        EXPECT_EQ(saveMedia.GetPosition(), saveMedia.GetSize());
        EXPECT_EQ(saveRead.GetFolder(), nullptr);
        // Unlike the open state, the save state keeps a type with a code beside the flag, so the
        // wave type returns whole.
        EXPECT_TRUE(SameType(saveRead.GetFileType(), type));
        EXPECT_FALSE(saveRead.GetAllTypes()); // not stored
        EXPECT_EQ(saveRead.GetRect(), frame);
    }
}

TEST(FileDialogStates, AForeignMarkerKeepsTheDefaultsAndAnotherCodeIsRefused)
{
    COwnedMemoryMedia media;
    // A record with the right code but the marker "Mac" is accepted and leaves the folder and
    // frame at their defaults. The same bytes serve the open state, whose record also starts with
    // code and marker.
    media.WriteUInt32BE(3);
    WriteText(media, u"Mac");
    media.WriteUInt8(1); // what follows is not read
    media.SetPosition(0);
    const CFolderDialogState folder(3, media);
    EXPECT_EQ(folder.GetFolder(), nullptr);
    EXPECT_EQ(folder.GetRect(), CRect{});
    media.SetPosition(0);
    EXPECT_FALSE(COpenFileDialogState(3, media).GetAllTypes());
    media.SetPosition(0);
    // The record's code is 3, so a state constructed with key 4 refuses it with an exception
    // instead of keeping defaults.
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
    // Byte 12 is the first of the tag, after 4 bytes of code, 7 of marker and 1 of presence.
    badTag[12] = 0;
    COwnedMemoryMedia tagMedia(int64_t(badTag.size()), reinterpret_cast<const uint8_t*>(badTag.data()));
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XFormatViolation>([&] { CFolderDialogState(1, tagMedia); }));
}

TEST(FileDialogStates, TheOpenStatesTypeAndAllTypesExcludeEachOtherTheSaveStatesDoNot)
{
    const NSArkel::TFileType wave = MakeType(u".wav;.wave", 0x57415645);
    const NSArkel::TFileType text = MakeType(u".txt", 0);
    const NSArkel::TFileType none = MakeType(u"", 0);
    // Starting from a type and a flag, one setter: what the open state then holds.
    const struct
    {
        const NSArkel::TFileType* fType;
        bool fFlag;
        bool fSetFlag; // else a type is set
        const NSArkel::TFileType* fSetType;
        const NSArkel::TFileType* fTypeAfter;
        bool fFlagAfter;
    } cases[] = {
        {&wave, false, true, nullptr, &none, true}, // the flag empties a type with a code
        {&text, false, true, nullptr, &text, true}, // and leaves one without a code whole
        {&wave, false, false, &text, &text, false},
        {&none, true, false, &text, &text, true},  // a type without a code keeps the flag
        {&none, true, false, &wave, &wave, false}, // one with a code clears it
    };
    for (const auto& c : cases) {
        COpenFileDialogState open(1);
        // The type is set before the flag, so the starting state itself obeys the rule. With a
        // false flag the second call must leave the type alone, which the first and third cases
        // rely on.
        open.SetFileType(*c.fType);
        open.SetAllTypes(c.fFlag);
        if (c.fSetFlag)
            open.SetAllTypes(true);
        else
            open.SetFileType(*c.fSetType);
        // The number printed on failure is the position of the case in the table, counted from 0.
        EXPECT_TRUE(SameType(open.GetFileType(), *c.fTypeAfter)) << (&c - cases);
        EXPECT_EQ(open.GetAllTypes(), c.fFlagAfter) << (&c - cases);
    }
    // Emptied by the flag: only the first unit of the list is cleared.
    COpenFileDialogState open(1);
    open.SetFileType(wave);
    open.SetAllTypes(true);
    // The list was ".wav;.wave", so the 'w' at index 1 survives behind the cleared first unit.
    // Code that reads the list has to stop at the first zero.
    EXPECT_EQ(open.GetFileType().fExtensions[1], u'w');

    // Two save states that differ in the flag alone; their records must be equal byte for byte.
    CSaveFileDialogState save(2), other(2);
    save.SetFileType(wave);
    save.SetAllTypes(true);
    other.SetFileType(wave);
    EXPECT_TRUE(SameType(save.GetFileType(), wave));
    EXPECT_TRUE(save.GetAllTypes());
    COwnedMemoryMedia a, b;
    save.Write(a);
    other.Write(b);
    EXPECT_EQ(BytesOf(a), BytesOf(b)) << "the save state's flag is not stored";
}

TEST(FileDialogStates, AssignmentAndCopiesTakeTheKeyAndShareTheFolder)
{
    NSServicesTest::CScratchFolder folder;
    CFolderDialogState source(5);
    source.SetFolder(DirSpecOfPath(folder.Path16()));
    source.SetRect(CRect(1, 2, 3, 4));
    CFolderDialogState target(6);
    // The key goes over with the contents. As it is the code written at the start of a record, the
    // target from now on stands for state 5, not 6.
    target = source;
    EXPECT_EQ(target.GetKey(), 5u);
    // Compares the pointers, not the paths: the folder is shared and not copied.
    EXPECT_EQ(target.GetFolder(), source.GetFolder()) << "one folder object";
    EXPECT_EQ(target.GetRect(), CRect(1, 2, 3, 4));
    const CFolderDialogState& self = target;
    // Self-assignment must not let go of the folder before taking it over again.
    target = self;
    EXPECT_EQ(target.GetKey(), 5u);
    EXPECT_EQ(target.GetFolder(), source.GetFolder());
    const CFolderDialogState copy(source);
    EXPECT_EQ(copy.GetKey(), 5u);

    COpenFileDialogState open(7), openTarget(8);
    // A type without a code, so that type and flag can both be set and both be checked after the
    // assignment.
    open.SetFileType(MakeType(u".txt", 0));
    open.SetAllTypes(true);
    openTarget = open;
    EXPECT_EQ(openTarget.GetKey(), 7u);
    EXPECT_TRUE(openTarget.GetAllTypes());
    EXPECT_TRUE(SameType(openTarget.GetFileType(), MakeType(u".txt", 0)));
    CSaveFileDialogState save(9), saveTarget(10);
    save.SetAllTypes(true);
    saveTarget = save;
    EXPECT_EQ(saveTarget.GetKey(), 9u);
    EXPECT_TRUE(saveTarget.GetAllTypes());
}

// Records written elsewhere: the open state takes a type behind any presence byte but 0, the save
// state only behind a 1 (behind another byte it finds the type's first text where "Win" belongs).
TEST(FileDialogStates, ThePresenceByteOfAStoredFileType)
{
    const NSArkel::TFileType wave = MakeType(u".wav", 0x57415645);
    // An open record holds the code, the marker, the folder's presence byte, the type's presence
    // byte and the type, the flag and the frame. Reading to the very end for 2 and 0xFF shows that
    // the type's bytes were consumed there too.
    for (uint8_t present : {1, 2, 0xFF}) {
        COwnedMemoryMedia media;
        media.WriteUInt32BE(3);
        WriteText(media, u"Win");
        media.WriteUInt8(0); // no folder
        media.WriteUInt8(present);
        WriteFileType(wave, media);
        media.WriteUInt8(1); // all types
        // Top, left, bottom, right, which CRect shows as {10, 20, 1070, 220}.
        for (uint16_t edge : {20, 10, 220, 1070})
            media.WriteUInt16BE(edge);
        media.SetPosition(0);
        const COpenFileDialogState open(3, media);
        EXPECT_EQ(media.GetPosition(), media.GetSize()) << int(present);
        EXPECT_TRUE(SameType(open.GetFileType(), wave)) << int(present);
        EXPECT_TRUE(open.GetAllTypes()) << int(present);
        EXPECT_EQ(open.GetRect(), (CRect{10, 20, 1070, 220})) << int(present);
    }
    // In a save record the type comes before the marker. With 2 as its presence byte the type is
    // not read, the marker does not match, and both type and frame stay at their defaults without
    // an exception.
    for (uint8_t present : {1, 2}) {
        COwnedMemoryMedia media;
        media.WriteUInt32BE(4);
        media.WriteUInt8(present);
        WriteFileType(wave, media);
        WriteText(media, u"Win");
        media.WriteUInt8(0);
        for (uint16_t edge : {20, 10, 220, 1070})
            media.WriteUInt16BE(edge);
        media.SetPosition(0);
        const CSaveFileDialogState save(4, media);
        EXPECT_TRUE(SameType(save.GetFileType(), present == 1 ? wave : MakeType(u"", 0))) << int(present);
        EXPECT_EQ(save.GetRect(), present == 1 ? CRect(10, 20, 1070, 220) : CRect{}) << int(present);
    }
}

// A stored extension list longer than a file type holds is cut to its first 1024 characters, as
// every reader of the stored file type cuts it, and the rest of the record reads on.
TEST(FileDialogStates, AStoredExtensionListLongerThanATypeHoldsIsCut)
{
    std::u16string list = u".wav;.";
    // Six given units and 1494 times 'x' make 1500, so 476 units are lost in the cut.
    list.resize(1500, u'x');
    // Writes the parts of a stored type by hand (a first text, the extension list, the code),
    // because a TFileType cannot hold the long list.
    const auto storeType = [&](CMedia& media) {
        WriteText(media, u"");
        WriteText(media, list);
        media.WriteUInt32BE(0x57415645);
    };
    // The expected type holds exactly 1024 units and keeps its code, which is stored behind the
    // whole list.
    const NSArkel::TFileType cut = MakeType(list.substr(0, 1024), 0x57415645);

    COwnedMemoryMedia openMedia;
    openMedia.WriteUInt32BE(3);
    WriteText(openMedia, u"Win");
    openMedia.WriteUInt8(0); // no folder
    openMedia.WriteUInt8(1);
    storeType(openMedia);
    openMedia.WriteUInt8(1); // all types
    for (uint16_t edge : {20, 10, 220, 1070})
        openMedia.WriteUInt16BE(edge);
    openMedia.SetPosition(0);
    const COpenFileDialogState open(3, openMedia);
    // The units beyond 1024 must be skipped, not left in the media; otherwise the type code and
    // the frame would be read from the middle of the list.
    EXPECT_EQ(openMedia.GetPosition(), openMedia.GetSize());
    EXPECT_TRUE(SameType(open.GetFileType(), cut));
    EXPECT_TRUE(open.GetAllTypes());
    EXPECT_EQ(open.GetRect(), (CRect{10, 20, 1070, 220}));

    COwnedMemoryMedia saveMedia;
    saveMedia.WriteUInt32BE(4);
    saveMedia.WriteUInt8(1);
    storeType(saveMedia);
    WriteText(saveMedia, u"Win");
    saveMedia.WriteUInt8(0);
    for (uint16_t edge : {20, 10, 220, 1070})
        saveMedia.WriteUInt16BE(edge);
    // The same check for the save record, where the marker follows the long type: it would not be
    // found if the reader stopped inside the list.
    saveMedia.SetPosition(0);
    const CSaveFileDialogState save(4, saveMedia);
    EXPECT_EQ(saveMedia.GetPosition(), saveMedia.GetSize());
    EXPECT_TRUE(SameType(save.GetFileType(), cut));
    EXPECT_EQ(save.GetRect(), (CRect{10, 20, 1070, 220}));

    // A type written back is the cut one.
    COwnedMemoryMedia again;
    // Writing the cut type and reading it again must change nothing more, so the cut happens once
    // and the new record is consistent.
    save.Write(again);
    again.SetPosition(0);
    EXPECT_TRUE(SameType(CSaveFileDialogState(4, again).GetFileType(), cut));
}
