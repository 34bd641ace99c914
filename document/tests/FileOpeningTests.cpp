// Opening a file as the program and loopctl open it: a file that cannot be opened is answered
// with the alert that says what happened, loop files pass the same rate check as sound files, a
// flood of empty chunks is read in a few reads, and Stop ends the open while its chunks are still
// being walked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/Exceptions.h"
#include "base/FileURL.h"
#include "base/TextConversion.h"
#include "base/UTF8.h"
#include "base/tests/TestCommands.h"
#include "document/CSoundFileReader.h"
#include "document/CTavorinDocument.h"
#include "document/CTavorinLengthyOperation.h"
#include "document/FileOpening.h"
#include "document/tests/DocumentTestSupport.h"
#include "engine/CABCWaveSample.h"
#include "formats/tests/FormatTestSupport.h"
#include "formats/tests/LoopFileTestSupport.h"
#include "framework/CMemoryMedia.h"
#include "framework/LengthyOperation.h"
#include "platform/vindel/tests/VindelTestSupport.h"

namespace {

using namespace NSDocumentTest;
using namespace NSTavorin;
using NSTrasko::TResourceID;
using Bytes = std::vector<uint8_t>;

// A memory media that counts the reads made of it and the bytes they asked for.
class CCountingMedia final : public NSTrasko::CMemoryMedia
{
public:
    explicit CCountingMedia(const Bytes& bytes) : CMemoryMedia(int64_t(bytes.size()), bytes.data()) {}
    void ReadAt(int64_t position, int64_t count, void* destination) const override
    {
        ++fReads;
        fBytes += count;
        CMemoryMedia::ReadAt(position, count, destination);
    }
    mutable int64_t fReads{0};
    mutable int64_t fBytes{0};
};

// The loop files of the older formats, as the program wrote them.
Bytes OlderLoopFile()
{
    TVekRecord record;
    record.loopLength = 3840;
    record.tempo = 100000;
    record.slices = {{3000, 1000, 0}, {2000, 1000, 960}, {0, 2000, 1920}};
    return MakeVEKFile(Ramp(4000), record);
}

Bytes OldestLoopFile()
{
    TTvrRecord record;
    record.slices = {{0, false, 0, 32767}, {1, true, 1000, 20000}};
    return MakeTVRFile(Ramp(4000), 0, 4000, record);
}

// The file with another 80-bit rate in its COMM chunk (ten bytes, in hexadecimal).
Bytes WithRate(Bytes bytes, const char* rate)
{
    const char comm[] = "COMM";
    const auto at = std::search(bytes.begin(), bytes.end(), comm, comm + 4);
    const Bytes value = Hex(rate);
    std::copy(value.begin(), value.end(), at + 16);
    return bytes;
}

// A WAV file of one format chunk, a flood of empty chunks and two frames of data.
Bytes WaveFlood(int count)
{
    using namespace NSVindelTest;
    Bytes chunks;
    PutChunk(chunks, "fmt ", FormatContent(1, 44100, 16, 2));
    for (int i = 0; i < count; ++i)
        PutChunk(chunks, "junk", {});
    PutChunk(chunks, "data", {1, 0, 2, 0});
    return WaveFile(chunks);
}

Bytes AIFFFlood(int count)
{
    std::vector<Bytes> chunks = {Chunk("COMM", CommContent(1, 2, 16, 44100))};
    chunks.insert(chunks.end(), size_t(count), Chunk("junk", {}));
    chunks.push_back(Chunk("SSND", Hex("00 00 00 00 00 00 00 00 00 01 00 02")));
    return Form("AIFF", chunks);
}

class FileOpening : public CDocumentFixture
{
protected:
    TOpenedFile OpenPath(const std::filesystem::path& path)
    {
        CTavorinLengthyOperation operation(u"Open", true);
        const NSArkelSupport::CRobustFileSpec file(NSFileURL::EncodeFileURL(path.string()));
        // The name as the program shows it.
        return OpenDocumentFile(file, NSTextPackage::PathBytesDisplayText(path.filename().string()), operation);
    }
    TOpenedFile OpenBytes(const Bytes& bytes, CTavorinLengthyOperation* operation = nullptr)
    {
        CTavorinLengthyOperation own(u"Open", true);
        return OpenDocumentMedia(std::make_unique<NSTrasko::CMemoryMedia>(int64_t(bytes.size()), bytes.data()), u"Loop",
                                 operation ? *operation : own);
    }
};

TEST_F(FileOpening, AFileThatCannotBeOpenedGetsTheAlertForWhatHappened)
{
    const std::filesystem::path folder = TestFolder();
    std::filesystem::create_directories(folder / "folder.wav");
    const std::filesystem::path good = folder / "good.wav";
    NSTestSupport::RunCommand("sox -R -n -r 44100 -c 2 -b 16 '" + good.string() + "' synth 0.2 noise 2>&1");
    Bytes header(30);
    {
        std::ifstream in(good, std::ios::binary);
        in.read(reinterpret_cast<char*>(header.data()), std::streamsize(header.size()));
    }
    WriteTestFile("empty.wav", {});
    WriteTestFile("text.wav", Bytes{'j', 'u', 's', 't', ' ', 's', 'o', 'm', 'e', ' ', 't', 'e', 'x', 't', '\n'});
    WriteTestFile("notes.txt", Bytes(100, 'x'));
    WriteTestFile("cut.wav", header); // cut in its format chunk
    // Cut in its loop record: nothing of the sound is there.
    Bytes cutLoop = OlderLoopFile();
    cutLoop.resize(60);
    WriteTestFile("cut.vek", cutLoop);
    std::filesystem::create_symlink(folder / "loop2.wav", folder / "loop1.wav");
    std::filesystem::create_symlink(folder / "loop1.wav", folder / "loop2.wav");
    NSTestSupport::RunCommand("sox -R -n -r 8000 -c 2 -b 24 '" + (folder / "slow.wav").string() + "' synth 0.2 noise");
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero.wav");
    std::filesystem::create_symlink(folder / "folder.wav", folder / "to folder.wav");

    std::string deep;
    for (int i = 0; i < 21; ++i)
        deep += (i ? "/" : "") + std::string(200, 'd');
    struct Case
    {
        std::string fName;
        TResourceID fAlert;
    };
    const Case cases[] = {
        {std::string(5000, 'n') + ".wav", kOpenNameTooLongAlert}, // a name no path can hold
        {deep + "/x.wav", kOpenNameTooLongAlert},                 // short names, too long a path
        {"missing.wav", kOpenNotFoundAlert},
        {"folder.wav", kOpenFolderAlert},
        {"to folder.wav", kOpenFolderAlert},
        {"pipe.wav", kOpenSpecialFileAlert},
        {"zero.wav", kOpenSpecialFileAlert}, // a device
        {"empty.wav", kOpenNotASoundFileAlert},
        {"text.wav", kOpenNotASoundFileAlert},
        {"notes.txt", kOpenNotASoundFileAlert},
        {"cut.wav", kOpenDamagedFileAlert},
        {"cut.vek", kOpenDamagedFileAlert},
        {"loop1.wav", kOpenLinkLoopAlert},
        {"loop1.wav/in.wav", kOpenLinkLoopAlert}, // a loop on the way
        {"slow.wav", CSoundFileReader::kUnsupportedRateAlert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const TOpenedFile opened = OpenPath(folder / c.fName);
        EXPECT_EQ(opened.fDocument, nullptr);
        ASSERT_TRUE(opened.fAlert.has_value());
        EXPECT_EQ(*opened.fAlert, c.fAlert);
    }
    const TOpenedFile opened = OpenPath(good);
    ASSERT_NE(opened.fDocument, nullptr);
    EXPECT_FALSE(opened.fAlert.has_value());
    // Cut in its sound data, its header claims more than the file holds, so it is no loop file:
    // its sound opens as that of an AIFF file cut short, with the whole frames that are there.
    Bytes shortLoop = OlderLoopFile();
    shortLoop.resize(shortLoop.size() - 201);
    const TOpenedFile sound = OpenPath(WriteTestFile("short.vek", shortLoop));
    ASSERT_NE(sound.fDocument, nullptr);
    EXPECT_TRUE(sound.fReader->IsAIFF());
    EXPECT_EQ(sound.fDocument->GetWaveSample()->GetFrameCount(), 4000 - 101);

    // Names of old archives (Latin-1) and names with control characters open; the title shows
    // each byte, and the file is reached again by the name's very bytes.
    const struct
    {
        std::string fName;
        std::u16string fTitle;
    } named[] = {{"latin\xE9.wav", u"latin\uFFFD"}, {"one\x01\ttab.wav", u"one\\x01\\ttab"}};
    for (const auto& n : named) {
        SCOPED_TRACE(n.fName);
        std::filesystem::copy_file(good, folder / n.fName);
        const TOpenedFile same = OpenPath(folder / n.fName);
        ASSERT_NE(same.fDocument, nullptr);
        same.fDocument->SetFile(*same.fFile);
        EXPECT_EQ(same.fDocument->GetTitle(), n.fTitle);
        EXPECT_EQ(NSArkelSupport::GetWinPathOfFile(same.fDocument->GetFile().get()),
                  NSTextPackage::PathToUnicode((folder / n.fName).string()));
    }

    // Without read permission; root reads every file, so only another user sees this.
    if (geteuid() != 0) {
        const std::filesystem::path locked = WriteTestFile("locked.wav", header);
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        EXPECT_EQ(OpenPath(locked).fAlert, kOpenAccessDeniedAlert);
    }
}

TEST(OpenFailureAlerts, FollowWhatFailed)
{
    using namespace NSCorvel;
    struct Case
    {
        const char* fLabel;
        std::exception_ptr fFailure;
        bool fRecognised;
        ENamedObject fNamed;
        std::optional<TResourceID> fAlert;
    };
    auto failure = [](auto exception) { return std::make_exception_ptr(exception); };
    using N = ENamedObject;
    const Case cases[] = {
        {"not found", failure(XNotFound("x")), false, N::kNothing, kOpenNotFoundAlert},
        {"a folder", failure(XNotFound("x")), false, N::kFolder, kOpenFolderAlert},
        {"a pipe or device", failure(XNotFound("x")), false, N::kSpecialFile, kOpenSpecialFileAlert},
        {"no permission", failure(XPermission("x")), false, N::kNothing, kOpenAccessDeniedAlert},
        {"locked", failure(XLocked("x")), false, N::kNothing, kOpenFileLockedAlert},
        {"read error", failure(XRead("x")), true, N::kNothing, kOpenReadProblemAlert},
        {"bad bytes of no known kind", failure(XFormatViolation("x")), false, N::kNothing, kOpenNotASoundFileAlert},
        {"bad bytes of a known kind", failure(XFormatViolation("x")), true, N::kNothing, kOpenDamagedFileAlert},
        {"a format it does not read", failure(XUnsupportedFormat("x")), true, N::kNothing, kOpenNotASoundFileAlert},
        {"memory", failure(std::bad_alloc()), true, N::kNothing, kOpenOutOfMemoryAlert},
        {"stopped", failure(XAbort("x")), true, N::kNothing, std::nullopt},
        {"anything else", failure(std::logic_error("x")), true, N::kNothing, kOpenInternalErrorAlert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        try {
            std::rethrow_exception(c.fFailure);
        } catch (const std::exception& caught) {
            EXPECT_EQ(ChooseOpenFailureAlert(&caught, c.fRecognised, c.fNamed), c.fAlert);
        }
    }
    EXPECT_EQ(ChooseOpenFailureAlert(nullptr, true), kOpenInternalErrorAlert);
}

// Loop files of the older formats store their rate as an 80-bit number like AIFF files: one that
// is not a number, infinite, huge or too low is refused as it is in a sound file.
TEST_F(FileOpening, LoopFilesWithARateTheProgramDoesNotReadAreRefusedLikeSoundFiles)
{
    struct Rate
    {
        const char* fLabel;
        const char* fBytes;
    };
    const Rate rates[] = {
        {"not a number", "7F FF C0 00 00 00 00 00 00 00"},
        {"infinite", "7F FF 80 00 00 00 00 00 00 00"},
        {"2^40 Hz", "40 27 80 00 00 00 00 00 00 00"},
        {"100 Hz", "40 05 C8 00 00 00 00 00 00 00"},
    };
    for (const Bytes& file : {OlderLoopFile(), OldestLoopFile()}) {
        ASSERT_NE(OpenBytes(file).fDocument, nullptr);
        for (const Rate& rate : rates) {
            SCOPED_TRACE(rate.fLabel);
            const TOpenedFile opened = OpenBytes(WithRate(file, rate.fBytes));
            EXPECT_EQ(opened.fDocument, nullptr);
            EXPECT_EQ(opened.fAlert, CSoundFileReader::kUnsupportedRateAlert);
        }
    }
}

// An older loop file cut short in its sound data reads as the plain AIFF file inside it: the user
// is told, naming the file, that it is damaged and its slices could not be read, before its sound
// opens with the slices an analysis finds. A whole one, and a plain AIFF file cut short, say nothing.
TEST_F(FileOpening, AnOlderLoopFileCutShortSaysItIsDamagedBeforeItsSoundOpens)
{
    struct Case
    {
        const char* fLabel;
        Bytes fFile;
        bool fCut, fLoop;
    };
    auto cut = [](Bytes file) {
        file.resize(file.size() - 1001);
        return file;
    };
    const Bytes plain =
        Form("AIFF", {Chunk("COMM", CommContent(1, 4000, 16, 44100)), Chunk("SSND", SsndContent(Ramp(4000)))});
    const Case cases[] = {{"older", cut(OlderLoopFile()), true, false},
                          {"oldest", cut(OldestLoopFile()), true, false},
                          {"older, whole", OlderLoopFile(), false, true},
                          {"plain AIFF", cut(plain), false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        const size_t before = fServices.GetShownAlerts().size();
        const TOpenedFile opened = OpenBytes(c.fFile);
        ASSERT_NE(opened.fDocument, nullptr);
        EXPECT_EQ(opened.fReader->IsLoopFile(), c.fLoop);
        ASSERT_EQ(fServices.GetShownAlerts().size(), before + (c.fCut ? 1 : 0));
        if (c.fCut) {
            EXPECT_EQ(fServices.GetShownAlerts().back(), kOpenCutShortLoopFileAlert);
            EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{u"Loop"});
            EXPECT_EQ(opened.fDocument->GetWaveSample()->GetFrameCount(), (2 * 4000 - 1001) / 2); // whole frames
        }
    }
}

// Opening reads chunk headers a block at a time, in every step from telling the kind to reading
// the frames.
TEST_F(FileOpening, AFloodOfEmptyChunksOpensInAFewReads)
{
    for (const Bytes& file : {WaveFlood(100000), AIFFFlood(100000)}) {
        auto media = std::make_unique<CCountingMedia>(file);
        const CCountingMedia& counted = *media;
        CTavorinLengthyOperation operation(u"Open", true);
        const TOpenedFile opened = OpenDocumentMedia(std::move(media), u"Flood", operation);
        ASSERT_NE(opened.fDocument, nullptr);
        EXPECT_EQ(opened.fDocument->GetWaveSample()->GetFrameCount(), 2);
        EXPECT_LT(counted.fReads, 200);
    }
}

// A user interface whose progress window is stopped by the user as soon as it comes up.
class CStoppingUI final : public NSTrasko::ILengthyOperationUI
{
public:
    class CWindow final : public NSTrasko::CABCLengthyOperationWindow
    {
    public:
        bool IsModal() const override { return true; }
        void SetProgress(const NSTrasko::CABCProgressInfo&) override {}
        void Close() override {}
    };
    CStoppingUI() : fPrevious(NSTrasko::InstallLengthyOperationUI(this)) {}
    ~CStoppingUI() override { NSTrasko::InstallLengthyOperationUI(fPrevious); }
    void BeginBusyCursor() override {}
    void EndBusyCursor() override {}
    NSTrasko::CABCLengthyOperationWindow* OpenProgressWindow(const std::u16string&,
                                                             const NSTrasko::CABCProgressInfo&) override
    {
        ++fWindows;
        return &fWindow;
    }
    void PumpEvents() override { fWindow.RequestStop(); }
    void Beep() override {}

    CWindow fWindow;
    int fWindows{0};

private:
    NSTrasko::ILengthyOperationUI* fPrevious;
};

// The open is one lengthy operation from its first read: on a slow walk over a flood of empty
// chunks the window comes up and Stop ends the open before the walk is through.
TEST_F(FileOpening, StopEndsTheOpenWhileTheChunksAreWalked)
{
    for (const Bytes& file : {WaveFlood(200000), AIFFFlood(200000)}) {
        CStoppingUI ui;
        int64_t now = 0;
        // Every look at the clock is a second later: the window is due at once.
        CTavorinLengthyOperation operation(u"Open", true, [&] { return now += 1000; });
        auto media = std::make_unique<CCountingMedia>(file);
        const CCountingMedia& counted = *media;
        const TOpenedFile opened = OpenDocumentMedia(std::move(media), u"Flood", operation);
        EXPECT_EQ(opened.fDocument, nullptr);
        EXPECT_FALSE(opened.fAlert.has_value()) << "a stop is no failure";
        EXPECT_EQ(ui.fWindows, 1);
        EXPECT_LT(counted.fBytes, int64_t(file.size()));
    }
}

// A user interface whose progress window the test stops from its pumps, by the phase of the open
// it sees there.
class CPumpedUI final : public NSTrasko::ILengthyOperationUI
{
public:
    explicit CPumpedUI(std::function<bool()> stopNow)
        : fStopNow(std::move(stopNow)), fPrevious(NSTrasko::InstallLengthyOperationUI(this))
    {}
    ~CPumpedUI() override { NSTrasko::InstallLengthyOperationUI(fPrevious); }
    void BeginBusyCursor() override {}
    void EndBusyCursor() override {}
    NSTrasko::CABCLengthyOperationWindow* OpenProgressWindow(const std::u16string&,
                                                             const NSTrasko::CABCProgressInfo&) override
    {
        return &fWindow;
    }
    void PumpEvents() override
    {
        ++fPumps;
        if (fStoppedAt != 0)
            ++fPumpsAfterStop;
        else if (fStopNow()) {
            fStoppedAt = fPumps;
            fWindow.RequestStop();
        }
    }
    void Beep() override {}

    CStoppingUI::CWindow fWindow;
    int fPumps{0};
    int fStoppedAt{0};
    int fPumpsAfterStop{0};

private:
    std::function<bool()> fStopNow;
    NSTrasko::ILengthyOperationUI* fPrevious;
};

// A stereo 16-bit WAV file of a click every 10000 frames.
Bytes ClickWave(int32_t frames)
{
    using namespace NSVindelTest;
    Bytes data;
    for (int32_t frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            Put16(data, frame % 10000 < 20 ? 0x6000 : 0);
    Bytes chunks;
    PutChunk(chunks, "fmt ", FormatContent(2, 44100, 16, 4));
    PutChunk(chunks, "data", data);
    return WaveFile(chunks);
}

// Every phase of an open takes Stop where it comes: the read, the analysis of a sound file, and the
// making of the document after it (its overview and preview, for loop files as well). The open
// ends there, at the next look at the window at the latest, without a document or an alert.
TEST_F(FileOpening, StopInEveryPhaseEndsTheOpenWhereItComes)
{
    const Bytes sound = ClickWave(200000);
    const Bytes loop = OlderLoopFile();
    enum EPhase { kRead, kReadDone, kAnalysis, kAfterAnalysis };
    struct Case
    {
        const char* what;
        const Bytes& file;
        EPhase phase;
    };
    const Case cases[] = {
        {"sound file, read", sound, kRead},           {"sound file, its bar full", sound, kReadDone},
        {"sound file, analysis", sound, kAnalysis},   {"sound file, after the analysis", sound, kAfterAnalysis},
        {"loop file, its bar full", loop, kReadDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fServices.BeginLengthyOperation(u"", false); // no analysis seen yet
        fServices.ClearShownAlerts();
        const CTavorinLengthyOperation* open = nullptr;
        CPumpedUI ui([&] {
            const auto& analysis = fServices.GetLastRecord();
            const bool readDone = open->GetProgressInfo().fProgress == 1000;
            switch (c.phase) {
            case kRead:
                return !readDone;
            case kReadDone:
                return readDone && analysis.fTitle.empty();
            case kAnalysis:
                return analysis.fTitle == u"Analyze" && !analysis.fClosed;
            case kAfterAnalysis:
                return analysis.fTitle == u"Analyze" && analysis.fClosed;
            }
            return false;
        });
        int64_t now = 0;
        // Every look at the clock is a second later: the window is up at once and takes events
        // at every update.
        CTavorinLengthyOperation operation(u"Open", true, [&] { return now += 1000; });
        open = &operation;
        const TOpenedFile opened = OpenBytes(c.file, &operation);
        EXPECT_NE(ui.fStoppedAt, 0) << "the phase never took events";
        EXPECT_EQ(opened.fDocument, nullptr);
        EXPECT_FALSE(opened.fAlert.has_value()) << "a stop is no failure";
        EXPECT_LE(ui.fPumpsAfterStop, 1);
        EXPECT_TRUE(fServices.GetShownAlerts().empty()) << "the analysis said it was interrupted";
    }
}

// A press the user gave as the document was being made counts even where the window took no
// events after it (the progress throttle holding to the end): the open ends without a document
// or an alert.
TEST_F(FileOpening, APressGivenBeforeTheDocumentIsMadeEndsTheOpenThoughTheWindowTookNoEventsSince)
{
    // The clock stands still from the window's first dispatch on, so no later update passes the
    // throttle; the press waits for the next dispatch.
    bool frozen = false;
    CPumpedUI ui([&] {
        if (frozen)
            return true;
        frozen = true;
        return false;
    });
    int64_t now = 0;
    CTavorinLengthyOperation operation(u"Open", true, [&] { return frozen ? now : now += 1000; });
    const TOpenedFile opened = OpenBytes(ClickWave(200000), &operation);
    EXPECT_TRUE(frozen) << "the window never came";
    EXPECT_NE(ui.fStoppedAt, 0) << "the press was never dispatched";
    EXPECT_EQ(opened.fDocument, nullptr);
    EXPECT_FALSE(opened.fAlert.has_value()) << "a stop is no failure";
    EXPECT_TRUE(fServices.GetShownAlerts().empty());
}

} // namespace
