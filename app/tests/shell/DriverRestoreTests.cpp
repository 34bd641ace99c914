// The preferences file's audio chunk against the real audio card library (SDL's dummy driver):
// the stored driver is reopened, replaced or given up, with exactly one message.
#include "app/shell/PreferencesFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/CPreferences.h"
#include "app/shell/ResourceIDs.h"
#include "bindings/ljudra/CDriverSettings.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/tests/FakeProgramServices.h"

using namespace NSTavorin;
using TBytes = std::vector<uint8_t>;

namespace {

// Compared whole, so the marks in brackets must match as well as the text.
const std::u16string kRestoreFailed = u"[STOP]Your driver settings could not be restored.[OK]";

// Builds a stored chunk in order: a header with the blob's length, the driver blob, a fixed
// settings block, then the output count and its entries. With the defaults and a blob from
// WriteDriverSpec the chunk is well formed; blobMajor and outputs let a test spoil one part and
// leave the rest intact.
TBytes AudioChunk(const TBytes& blob, uint32_t blobMajor = 1, uint32_t outputs = 2)
{
    NSTrasko::COwnedMemoryMedia media;
    media.WriteUInt8(0xbc);
    media.WriteUInt8(uint8_t(blobMajor));
    media.Write(3, "\0\0\0");
    // The length always matches the blob, so an empty blob gives length 0 and the settings follow
    // at once. A length that lies has to be written by hand, as in the last damaged chunk below.
    media.WriteUInt32BE(uint32_t(blob.size()));
    media.Write(int64_t(blob.size()), blob.data());
    const uint8_t settings[] = {0xbc, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0xac, 0x44, 0, 0, 0, 0};
    media.Write(sizeof settings, settings);
    media.WriteUInt32BE(outputs);
    // The count is written as given, but at most 1000 entries follow, so a huge count cannot blow
    // up the buffer: 300 gets all 300 entries, 5000 would get only 1000.
    for (uint32_t i = 0; i < outputs && i < 1000; ++i)
        media.WriteUInt32BE(1);
    return TBytes(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

class DriverRestore : public ::testing::Test
{
protected:
    void SetUp() override { CreatePreferences(); }
    void TearDown() override
    {
        // The singletons are destroyed too, so a driver opened by one test is not still there in
        // the next.
        DeletePreferences();
        CAudioCardManager::DestroyInstance();
        CWavePlayer::DestroyInstance();
    }
    // Restores from the chunk; answers the alerts and markup alerts shown.
    void Restore(const TBytes& chunk)
    {
        fServices.ClearShownAlerts();
        // Taken after the clearing, so that NewMarkups counts only what this restore adds.
        fMarkupsBefore = fServices.GetMarkupAlerts().size();
        NSTrasko::COwnedMemoryMedia media(int64_t(chunk.size()), chunk.data());
        RestoreAudioDriver(media);
    }
    size_t NewMarkups() const { return fServices.GetMarkupAlerts().size() - fMarkupsBefore; }

    NSTestSupport::CFakeProgramServices fServices;
    size_t fMarkupsBefore{0};
};

} // namespace

TEST_F(DriverRestore, EveryStoredFormEndsInExactlyOneOutcome)
{
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    NSLjudraUtils::TDriverSpecList drivers = NSLjudraUtils::GetSelectableDriverSpecs();
    // front() and back() are used below, and neither may be called on an empty list.
    ASSERT_FALSE(drivers.empty());

    // Damaged chunks: the restore message, then the first working driver.
    for (const TBytes& chunk : {AudioChunk({1, 2, 3}, 2), AudioChunk({0xde, 0xad}), AudioChunk({}),
                                AudioChunk(NSLjudraUtils::WriteDriverSpec(*drivers.front()), 1, 300),
                                TBytes{0xbc, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}}) {
        // The same card manager serves every round, so each damaged chunk meets the driver state
        // the previous one left.
        Restore(chunk);
        EXPECT_TRUE(fServices.GetShownAlerts().empty());
        // Stops the test here if nothing was shown, since back() needs an entry.
        ASSERT_EQ(NewMarkups(), 1u);
        EXPECT_EQ(fServices.GetMarkupAlerts().back(), kRestoreFailed);
    }

    // A driver the library lists: reopened with the stored settings, or alert 1110 naming it.
    Restore(AudioChunk(NSLjudraUtils::WriteDriverSpec(*drivers.back())));
    EXPECT_EQ(NewMarkups(), 0u);
    // No alert means the driver opened, so the client must now hold that very driver.
    if (fServices.GetShownAlerts().empty()) {
        EXPECT_TRUE(NSLjudraUtils::IsSameDriverSpec(manager.GetClient().GetDriverSpec().get(), drivers.back().get()));
    } else {
        EXPECT_EQ(fServices.GetShownAlerts(), std::vector<TResourceID>{kAudioDeviceNotOpenedAlert});
        ASSERT_EQ(fServices.GetAlertArguments().back().size(), 1u);
        EXPECT_EQ(fServices.GetAlertArguments().back()[0], NSLjudraUtils::GetSpecDeviceName(*drivers.back()));
    }

    // The null driver is never selectable: another one is chosen (1113), or none works (1111).
    Restore(AudioChunk(NSLjudraUtils::WriteDriverSpec(*NSLjudraUtils::GetDefaultDriverSpec())));
    // The chunk itself is well formed, so the outcome is an alert and not the restore message.
    EXPECT_EQ(NewMarkups(), 0u);
    ASSERT_EQ(fServices.GetShownAlerts().size(), 1u);
    const TResourceID shown = fServices.GetShownAlerts()[0];
    EXPECT_TRUE(shown == kLastDeviceReplacedAlert || shown == kLastDeviceMissingAlert);
    if (shown == kLastDeviceReplacedAlert) {
        // Sorted only now, because the steps above take front() and back() in the library's own
        // order. The alert must name the first driver in family order.
        NSLjudraUtils::SortDriverSpecsByFamily(drivers);
        EXPECT_EQ(fServices.GetAlertArguments().back(),
                  std::vector<std::u16string>{NSLjudraUtils::GetSpecDeviceName(*drivers.front())});
    }
}

TEST_F(DriverRestore, TheProgramsOwnFileRoundTripsThroughTheUsersConfigFolder)
{
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    // A machine where no driver opens is accepted too, provided the client agrees that none is
    // working.
    ASSERT_TRUE(OpenFirstWorkingDriver() || !manager.GetClient().IsDriverWorking());
    const auto before = manager.GetClient().GetDriverSpec();
    GetPreferences()->SetCropToLoopOnTransmit(true);
    GetPreferences()->SetExportBitDepth(24);
    SavePreferencesFile();
    EXPECT_TRUE(fServices.GetShownAlerts().empty());
    EXPECT_TRUE(PreferencesFileExists());
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(
        std::filesystem::exists(std::string(config) + "/Brannvik Software/Tavorin/Tavorin Preferences File.prf"));

    // Fresh preferences replace the changed ones, so the values checked below must come from the
    // file and not from memory.
    DeletePreferences();
    CreatePreferences();
    EXPECT_TRUE(ReadPreferencesFile());
    EXPECT_TRUE(GetPreferences()->GetCropToLoopOnTransmit());
    EXPECT_EQ(GetPreferences()->GetExportBitDepth(), 24u);
    // With no driver or the default one there is nothing to reopen, and an alert is then allowed.
    if (before && !NSLjudraUtils::IsDefaultDriverSpec(before.get())) {
        EXPECT_TRUE(fServices.GetShownAlerts().empty());
        EXPECT_TRUE(NSLjudraUtils::IsSameDriverSpec(manager.GetClient().GetDriverSpec().get(), before.get()));
    }
    EXPECT_TRUE(fServices.GetMarkupAlerts().empty());
}
