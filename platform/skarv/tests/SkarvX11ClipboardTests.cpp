// The clipboard owner's answers to other programs' requests, without an X server: what is
// written where, INCR transfers step by step, and the requests that are refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/skarv/SkarvX11ClipboardAnswers.h"

using namespace NSSkarvImpl;

namespace {

// Ids stand in for X atoms and windows, so any distinct values do. None is 0, because the tests
// pass 0 for no property and read 0 as a refusal.
constexpr TXId kClipboard = 1, kPrimary = 2, kTargets = 3, kTimestamp = 4, kIncr = 5, kAtom = 6, kInteger = 7;
constexpr TXId kMidi = 100, kWave = 101, kUnknown = 102;
constexpr TXId kRequestor = 1000, kProperty = 200;
constexpr size_t kChunk = CClipboardAnswers::kChunkBytes;

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
// is 1792 + 1, which wraps to 1. A step sent twice or from a wrong offset therefore changes the
// received data.
std::shared_ptr<const std::string> Bytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return std::make_shared<const std::string>(std::move(bytes));
}

// A write of bytes names a range of a shared string, so the range is cut out here. A write without
// fData gives an empty string.
std::string Written(const CPropertyWrite& write)
{
    return write.fData ? write.fData->substr(write.fOffset, write.fSize) : std::string();
}

class X11ClipboardAnswers : public ::testing::Test
{
protected:
    // The order of the offer matters: the targets test expects kMidi before kWave. Both strings
    // exist by now, since member initializers run before this body.
    X11ClipboardAnswers() { fAnswers.SetOffer({{kMidi, fMidi}, {kWave, fWave}}); }

    CClipboardActions Ask(TXId target, TXId property = kProperty, TXId requestor = kRequestor,
                          TXId selection = kClipboard)
    {
        return fAnswers.Answer({requestor, selection, target, property}, fNow);
    }

    // Deletes the property until the transfer's empty step; what the steps wrote, in order.
    std::string Receive(TXId property = kProperty, TXId requestor = kRequestor)
    {
        std::string received;
        // The bound ends the loop if the empty step never comes. fWave is 2 * kChunk + 7 bytes and
        // a step carries at most kChunk, so at least three steps with data come before the empty
        // one.
        for (int step = 0; step < 100; ++step) {
            const CClipboardActions actions = fAnswers.PropertyDeleted(requestor, property, fNow);
            EXPECT_EQ(actions.fWrites.size(), 1u);
            if (actions.fWrites.empty())
                break;
            EXPECT_LE(actions.fWrites[0].fSize, kChunk);
            EXPECT_EQ(actions.fWrites[0].fType, kWave);
            if (actions.fWrites[0].fSize == 0) {
                // The window stops being watched in the same answer that writes the empty step,
                // not one deletion later.
                EXPECT_EQ(actions.fUnwatch, std::vector<TXId>{requestor});
                break;
            }
            received += Written(actions.fWrites[0]);
        }
        return received;
    }

    CClipboardAnswers fAnswers{CClipboardAtoms{kClipboard, kTargets, kTimestamp, kIncr, kAtom, kInteger}};
    std::shared_ptr<const std::string> fMidi{Bytes(26)};
    std::shared_ptr<const std::string> fWave{Bytes(2 * kChunk + 7)};
    // The tests pass this time in and move it by hand, so a timeout needs no sleeping.
    CClipboardAnswers::TClock::time_point fNow{};
};

} // namespace

TEST_F(X11ClipboardAnswers, TargetsTimestampAndSmallDataAreWrittenInOneAnswer)
{
    CClipboardActions targets = Ask(kTargets);
    EXPECT_EQ(targets.fReplyProperty, kProperty);
    ASSERT_EQ(targets.fWrites.size(), 1u);
    EXPECT_EQ(targets.fWrites[0].fType, kAtom);
    EXPECT_EQ(targets.fWrites[0].fFormat, 32);
    // The two built-in targets come first, then the offered ones in their order. Items are long
    // because Xlib takes properties of format 32 as arrays of long, even where long has 64 bits.
    EXPECT_EQ(targets.fWrites[0].fItems, (std::vector<long>{kTargets, kTimestamp, kMidi, kWave}));

    CClipboardActions timestamp = Ask(kTimestamp);
    ASSERT_EQ(timestamp.fWrites.size(), 1u);
    EXPECT_EQ(timestamp.fWrites[0].fType, kInteger);
    EXPECT_EQ(timestamp.fWrites[0].fItems.size(), 1u);

    // A client of the old convention names no property: the target is the property.
    CClipboardActions midi = Ask(kMidi, 0);
    EXPECT_EQ(midi.fReplyProperty, kMidi);
    ASSERT_EQ(midi.fWrites.size(), 1u);
    EXPECT_EQ(midi.fWrites[0].fProperty, kMidi);
    EXPECT_EQ(midi.fWrites[0].fType, kMidi);
    EXPECT_EQ(midi.fWrites[0].fFormat, 8);
    EXPECT_EQ(Written(midi.fWrites[0]), *fMidi);
    // The 26 bytes fit into one write, so no deletion has to be waited for.
    EXPECT_TRUE(midi.fWatch.empty());
}

TEST_F(X11ClipboardAnswers, RequestsForWhatIsNotOfferedAreRefused)
{
    struct Case
    {
        const char* what;
        TXId target;
        TXId property;
        TXId selection;
    };
    // In the last case the target would serve as the property, but it is 0 too, which leaves
    // nowhere to write.
    const Case cases[] = {
        {"another selection", kMidi, kProperty, kPrimary},
        {"a target not offered", kUnknown, kProperty, kClipboard},
        {"no target and no property", 0, 0, kClipboard},
    };
    for (const Case& c : cases) {
        const CClipboardActions actions = Ask(c.target, c.property, kRequestor, c.selection);
        // A refusal is still a reply, with property 0. Without it the requestor would go on
        // waiting.
        EXPECT_TRUE(actions.fReply) << c.what;
        EXPECT_EQ(actions.fReplyProperty, 0u) << c.what;
        EXPECT_TRUE(actions.fWrites.empty()) << c.what;
    }
    // An empty offer refuses even kTargets, which is otherwise answered without being offered
    // itself.
    fAnswers.SetOffer({});
    EXPECT_EQ(Ask(kTargets).fReplyProperty, 0u) << "the clipboard taken by another program";
}

TEST_F(X11ClipboardAnswers, LargeDataGoesInStepsAndAskingAgainStartsOver)
{
    CClipboardActions announced = Ask(kWave);
    EXPECT_EQ(announced.fReplyProperty, kProperty);
    EXPECT_EQ(announced.fWatch, std::vector<TXId>{kRequestor});
    ASSERT_EQ(announced.fWrites.size(), 1u);
    EXPECT_EQ(announced.fWrites[0].fType, kIncr);
    // The first write carries only the total size, under the type kIncr. The data starts with the
    // first deletion of the property.
    EXPECT_EQ(announced.fWrites[0].fItems, std::vector<long>{long(fWave->size())});

    // The requestor takes one step, then asks again on the same property: the new transfer
    // starts at the first byte, and the window stays watched without being watched twice.
    ASSERT_EQ(fAnswers.PropertyDeleted(kRequestor, kProperty, fNow).fWrites.size(), 1u);
    CClipboardActions again = Ask(kWave);
    EXPECT_TRUE(again.fWatch.empty());
    EXPECT_TRUE(again.fUnwatch.empty());
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of more than two
    // chunks each.
    EXPECT_TRUE(Receive() == *fWave);
    EXPECT_EQ(fAnswers.TransferCount(), 0u);
    // The empty step ended the transfer, so a further deletion of the same property finds nothing
    // to continue.
    EXPECT_TRUE(fAnswers.PropertyDeleted(kRequestor, kProperty, fNow).fWrites.empty());

    // A small answer on a property ends the transfer that was using it.
    Ask(kWave);
    CClipboardActions small = Ask(kMidi);
    EXPECT_EQ(small.fUnwatch, std::vector<TXId>{kRequestor});
    EXPECT_EQ(fAnswers.TransferCount(), 0u);
}

TEST_F(X11ClipboardAnswers, TransfersAreBoundedAndDroppedWhenTheRequestorStopsAsking)
{
    // The windows start at kRequestor + 1, so kRequestor has no transfer of its own and its
    // request is one more, not a restart.
    for (size_t i = 0; i < CClipboardAnswers::kMaxTransfers; ++i)
        EXPECT_EQ(Ask(kWave, kProperty, kRequestor + 1 + i).fReplyProperty, kProperty);
    EXPECT_EQ(Ask(kWave).fReplyProperty, 0u) << "one transfer too many";
    EXPECT_EQ(Ask(kMidi).fReplyProperty, kProperty) << "small data needs no transfer";

    fNow += CClipboardAnswers::kTransferTimeout / 2;
    // This step renews the first window's time at half the timeout. After the second half and a
    // millisecond it has waited only about half, while the others have waited since the start and
    // are dropped.
    fAnswers.PropertyDeleted(kRequestor + 1, kProperty, fNow);
    fNow += CClipboardAnswers::kTransferTimeout / 2 + std::chrono::milliseconds(1);
    const CClipboardActions dropped = fAnswers.DropStale(fNow);
    EXPECT_EQ(dropped.fUnwatch.size(), CClipboardAnswers::kMaxTransfers - 1);
    EXPECT_EQ(fAnswers.TransferCount(), 1u) << "the one that took a step lately";
    // The dropped transfers made room, so the request refused above is now accepted.
    EXPECT_EQ(Ask(kWave).fReplyProperty, kProperty);
}
