/*
 * Drives the volume watcher by hand, with a scratch file standing in for the kernel's mount table.
 * Each step rewrites the file, calls CheckVolumeChanges and compares the shared log with the
 * expected calls. The log holds the names of listeners and volumes in call order, so it proves
 * both who was told and when.
 */
#include "framework/services/VolumeNotices.h"

#include "framework/services/ServicesSupport.h"
#include "framework/services/tests/ServicesTestKit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace NSTrasko;

namespace {

class CRecorder final : public IVolumeListener
{
public:
    CRecorder(std::string name, std::vector<std::string>& log) : fName(std::move(name)), fLog(log) {}
    void VolumeArrived(const std::shared_ptr<NSArkel::IVolumeSpec>& volume, const NSArkel::TVolumeInfo&) override
    {
        // Logged before fOnCall runs, so a call that throws or removes its listener still leaves
        // its entry.
        fLog.push_back(fName + " + " + ToNativePath(PathOfVolume(*volume)));
        if (fOnCall)
            fOnCall();
    }
    void VolumeRemoved(const std::shared_ptr<NSArkel::IVolumeSpec>& volume) override
    {
        fLog.push_back(fName + " - " + ToNativePath(PathOfVolume(*volume)));
        if (fOnCall)
            fOnCall();
    }
    std::string fName;
    std::vector<std::string>& fLog;
    std::function<void()> fOnCall;
};

// A mount table in the kernel's form, naming mount points that this system really has.
void WriteTable(const std::string& path, const std::vector<std::string>& points)
{
    // Opening truncates the old table, and the stream closes on return, so the next check reads a
    // complete file.
    std::ofstream table(path);
    int id = 20;
    for (const std::string& point : points)
        table << id++ << " 1 0:1 / " << point << " rw,relatime shared:1 - proc proc rw\n";
}

} // namespace

TEST(VolumeNotices, TheMountTableIsReadInItsOwnForm)
{
    // The fifth field is the mount point, and \040 is the octal escape for a space. The line with
    // too few fields is skipped without losing the others.
    EXPECT_EQ(ParseMountPoints("36 35 98:0 /mnt1 /mnt/par\\040ent rw - ext3 /dev/root rw\n"
                               "37 35 98:0 / / rw - ext3 /dev/root rw\nbroken line\n"),
              (std::vector<std::string>{"/mnt/par ent", "/"}));
}

TEST(VolumeNotices, ListenersHearArrivalsInTableOrderAndRemovals)
{
    NSServicesTest::CScratchFolder folder;
    const std::string table = folder.Path() + "/mountinfo";
    WriteTable(table, {"/"});
    SetMountTableSource(table);
    std::vector<std::string> log;
    CRecorder a("a", log), b("b", log), c("c", log);
    AddVolumeListener(&a);
    AddVolumeListener(&b);
    AddVolumeListener(&c);
    EXPECT_TRUE(IsVolumeWatcherRunning());
    CheckVolumeChanges();
    EXPECT_TRUE(log.empty()); // what was mounted at the start is no news

    // b goes during its own call and c throws: a and c hear both volumes, b the first only.
    b.fOnCall = [&] { RemoveVolumeListener(&b); };
    c.fOnCall = [] { throw std::runtime_error("listener failure"); };
    WriteTable(table, {"/", "/proc", "/sys"});
    CheckVolumeChanges();
    // For /proc all three are called in the order they were added; b has left by the time /sys is
    // announced, and the exception from c stops neither volume.
    EXPECT_EQ(log, (std::vector<std::string>{"a + /proc/", "b + /proc/", "c + /proc/", "a + /sys/", "c + /sys/"}));

    log.clear();
    WriteTable(table, {"/", "/sys"});
    CheckVolumeChanges();
    EXPECT_EQ(log, (std::vector<std::string>{"a - /proc/", "c - /proc/"}));

    // The recorders are registered by address and live on this stack, so they must be taken out
    // before the test returns. The watcher stops with the last of them.
    RemoveVolumeListener(&a);
    RemoveVolumeListener(&c);
    EXPECT_FALSE(IsVolumeWatcherRunning());
    SetMountTableSource({});
}
