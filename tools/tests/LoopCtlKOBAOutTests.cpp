// loopctl's KOBA commands write OUT as an export writes the file the user chose: whatever another
// user or the user planted where OUT or its temporary goes (links, a named pipe, a socket, another
// user's file), in the user's own folder and in one shared by users.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/tests/TestCommands.h"
#include "tools/tests/LoopCtlTestKit.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using NSLoopCtlTest::CatchesSignal;
using NSLoopCtlTest::LoopCtlRun;
using NSTestSupport::NumberAfter;
using NSTestSupport::RunCommand;

// What a test plants where a KOBA command writes: a link to a file of the user's own elsewhere, a
// link that leads nowhere yet (into a folder that is there), a link to a folder, a named pipe, a
// socket, or another user's file.
enum class EPlant { kOwnFileLink, kDanglingLink, kFolderLink, kPipe, kSocket, kTheirFile };

const char* PlantName(EPlant plant)
{
    switch (plant) {
    case EPlant::kOwnFileLink:
        return "a link to the user's file";
    case EPlant::kDanglingLink:
        return "a link that leads nowhere yet";
    case EPlant::kFolderLink:
        return "a link to a folder";
    case EPlant::kPipe:
        return "a named pipe";
    case EPlant::kSocket:
        return "a socket";
    case EPlant::kTheirFile:
        return "another user's file";
    }
    return "";
}

// The places of the test: "elsewhere" holds the user's file notes.txt and a folder, and is where
// the links lead (to notes.txt, to made, which is not there, and to folder); "plain" is the user's
// own folder, "shared" root's, which all may write and which has the sticky bit (1777). Where the
// test runs as root, loopctl runs as nobody (65534), and another user (daemon, 1) owns what is
// planted in a shared folder and the other user's files; otherwise the user owns everything.
class CPlaces
{
public:
    explicit CPlaces(const std::filesystem::path& root)
        : fRoot(root.string()), fElsewhere((root / "elsewhere").string()), fPlain((root / "plain").string()),
          fShared((root / "shared").string())
    {
        const bool asRoot = ::geteuid() == 0;
        fUser = asRoot ? 65534 : ::geteuid();
        fOther = asRoot ? 1 : ::geteuid();
        if (asRoot)
            fAs = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        for (const std::string& folder : {fElsewhere, fElsewhere + "/folder"})
            std::filesystem::create_directories(folder);
        for (const std::string& mine : {fElsewhere, fElsewhere + "/folder"})
            Own(mine, fUser);
        MakeFolder(fPlain, false);
        MakeFolder(fShared, true);
        RestoreNotes();
    }

    // The user's notes.txt as it was before any run.
    bool RestoreNotes() const
    {
        std::filesystem::remove(fElsewhere + "/notes.txt");
        std::ofstream(fElsewhere + "/notes.txt") << "notes\n";
        return Own(fElsewhere + "/notes.txt", fUser);
    }

    // Plants `plant` at the name in the folder, owned by another user in a shared folder and by the
    // user in a plain one; another user's file is always theirs, writable by all in a shared folder
    // and by its owner alone in a plain one.
    bool Plant(EPlant plant, const std::string& folder, const std::string& name, bool shared) const
    {
        const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool planted = directory >= 0 && PlantAt(plant, directory, name.c_str(), shared);
        if (directory >= 0)
            ::close(directory);
        return planted;
    }

    // A folder as the plain or the shared one, in which every name the file library may give a save
    // temporary beside a file of the extension ("TMP", up to four hexadecimal digits, ".arkel-save"
    // and the extension) but each sixteenth holds a plant, each kind in turn (another user's file
    // only where there is another user); empty where it cannot be made.
    std::string Crowded(bool shared, const std::string& extension) const
    {
        const std::string folder = fRoot + (shared ? "/shared-crowded-" : "/plain-crowded-") + extension;
        MakeFolder(folder, shared);
        std::vector<EPlant> kinds = {EPlant::kOwnFileLink, EPlant::kDanglingLink, EPlant::kFolderLink, EPlant::kPipe,
                                     EPlant::kSocket};
        if (fOther != fUser)
            kinds.push_back(EPlant::kTheirFile);
        const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool planted = directory >= 0;
        for (unsigned i = 0; planted && i < 0x10000; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "TMP%X.arkel-save.%s", i, extension.c_str());
            planted = i % 16 == 0 || PlantAt(kinds[i % kinds.size()], directory, name, shared);
        }
        if (directory >= 0)
            ::close(directory);
        return planted ? folder : std::string();
    }

    // Every entry of the folder (or the one named), one a line, sorted: its name, kind, mode, owner,
    // inode, size, time and where a link leads. Any write, new entry or lost one shows.
    static std::vector<std::string> Listing(const std::string& folder, const std::string& only = {})
    {
        const std::string where = only.empty() ? "'" + folder + "' -mindepth 1" : "'" + folder + "/" + only + "'";
        std::istringstream listed(RunCommand("find " + where + " -maxdepth " + (only.empty() ? "1" : "0") +
                                             " -printf '%f %y %m %U %i %s %T@ %l\\n' 2>/dev/null"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(listed, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // The listing of a folder of few entries, but `except`.
    static std::string Snapshot(const std::string& folder, const std::string& except = {})
    {
        std::string all;
        for (const std::string& line : Listing(folder))
            if (except.empty() || line.rfind(except + " ", 0) != 0)
                all += line + "\n";
        return all;
    }
    // How many entries the folder holds, counted without a look at each.
    static double Count(const std::string& folder)
    {
        return NumberAfter(RunCommand("echo count $(find '" + folder + "' -mindepth 1 -maxdepth 1 -printf x | wc -c)"),
                           "count");
    }

    std::string fRoot, fElsewhere, fPlain, fShared;
    uid_t fUser, fOther;
    std::vector<std::string> fAs; // the command that runs loopctl as the user, before it

private:
    static bool Own(const std::string& path, uid_t owner)
    {
        return ::geteuid() != 0 || ::lchown(path.c_str(), owner, owner) == 0;
    }

    // The user's folder, or one of root's (or the user's) that all may write, with the sticky bit.
    void MakeFolder(const std::string& folder, bool shared) const
    {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(shared ? 01777 : 0755));
        if (!shared)
            Own(folder, fUser);
    }

    bool PlantAt(EPlant plant, int directory, const char* name, bool shared) const
    {
        bool made = false;
        switch (plant) {
        case EPlant::kOwnFileLink:
            made = ::symlinkat(fNotes.c_str(), directory, name) == 0;
            break;
        case EPlant::kDanglingLink:
            made = ::symlinkat(fMade.c_str(), directory, name) == 0;
            break;
        case EPlant::kFolderLink:
            made = ::symlinkat(fFolder.c_str(), directory, name) == 0;
            break;
        case EPlant::kPipe:
            made = ::mkfifoat(directory, name, 0666) == 0 && ::fchmodat(directory, name, 0666, 0) == 0;
            break;
        case EPlant::kSocket:
            made = BindSocket(directory, name);
            break;
        case EPlant::kTheirFile: {
            const int file = ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            made = file >= 0 && ::write(file, "theirs\n", 7) == 7 && ::fchmod(file, shared ? 0666 : 0644) == 0;
            if (file >= 0)
                ::close(file);
            break;
        }
        }
        const uid_t owner = shared || plant == EPlant::kTheirFile ? fOther : fUser;
        return made && (::geteuid() != 0 || ::fchownat(directory, name, owner, owner, AT_SYMLINK_NOFOLLOW) == 0);
    }

    // A socket bound at the name, reached through the folder's descriptor (a socket's path is short).
    static bool BindSocket(int directory, const char* name)
    {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const int length =
            std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", directory, name);
        const bool bound = socket >= 0 && length > 0 && size_t(length) < sizeof address.sun_path &&
                           ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (socket >= 0)
            ::close(socket);
        return bound;
    }

    // Where the links lead.
    std::string fNotes{fElsewhere + "/notes.txt"}, fMade{fElsewhere + "/made"}, fFolder{fElsewhere + "/folder"};
};

// The words of a command line for a shell.
std::string Quoted(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += "'" + word + "' ";
    return line;
}

// loopctl with `arguments`, run by `as` (a command and its words): what it said, then "status"; with
// `signalAt`, SIGTERM comes as loopctl first looks at that path (strace sends it), and status
// 128 + N is an end by signal N. A run that hangs is sent SIGTERM after two minutes and SIGKILL
// ten seconds later: status 124 or 137 then. The leak check at exit, which cannot run under a
// tracer and would double the time of these many short runs, is left to the other loopctl tests.
std::string LoopCtlGuarded(const std::vector<std::string>& as, const std::vector<std::string>& arguments,
                           const std::string& signalAt = {})
{
    const std::string traced = signalAt.empty()
                                   ? ""
                                   : "strace -f -qq -o /dev/null -P '" + signalAt +
                                         "' -e trace=newfstatat -e inject=newfstatat:signal=SIGTERM:when=1 ";
    return RunCommand("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 timeout -k 10 120 " + Quoted(as) +
                      traced + LOOPCTL_PATH + " " + Quoted(arguments) + " 2>&1; echo status $?");
}

// loopctl with `arguments`, run by `as`, sent SIGTERM as soon as it listens for it: "signal N" when
// it ended by signal N, "status N" when it ended before the signal could come, "hung" when it
// still ran two minutes after the signal (it is killed then).
std::string LoopCtlSignalledOnceListening(const std::vector<std::string>& as, const std::vector<std::string>& arguments)
{
    const pid_t pid = NSLoopCtlTest::StartLoopCtl(arguments, -1, -1, as);
    if (pid == 0)
        return "not started";
    int status = 0;
    auto ended = [&]() { return ::waitpid(pid, &status, WNOHANG) == pid; };
    bool done = false;
    for (int i = 0; i < 60000 && !(done = ended()) && !CatchesSignal(pid, SIGTERM); ++i)
        ::usleep(1000);
    if (!done) {
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 120000 && !(done = ended()); ++i)
            ::usleep(1000);
    }
    if (!done) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return "hung";
    }
    return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                               : "status " + std::to_string(WEXITSTATUS(status));
}

// The lines of `now` that `before` lacks and those it lost, at most a few of each.
std::string Changes(const std::vector<std::string>& before, const std::vector<std::string>& now)
{
    std::vector<std::string> added, lost;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(lost));
    std::string said;
    for (size_t i = 0; i < std::min<size_t>(added.size(), 10); ++i)
        said += "+ " + added[i] + "\n";
    for (size_t i = 0; i < std::min<size_t>(lost.size(), 10); ++i)
        said += "- " + lost[i] + "\n";
    return said;
}

class LoopCtlKOBAOut : public ::testing::Test
{
protected:
    std::string Path(const std::string& name) const { return (fRunFolder.Path() / name).string(); }
    NSLoopCtlTest::CRunFolder fRunFolder;
};

// Whatever is planted where koba-encode or koba-decode writes OUT, in the user's own folder and in
// a folder shared by users (1777), at OUT or where its temporary could go (the old fixed name
// OUT.part, and all but each sixteenth of the names the file library picks from, each kind in
// turn, then all of them): nothing is written where a link leads unless the user's link of OUT in their own folder
// leads there (saved through, as every export saves through it), a planted entry is never used, the
// command never blocks, and OUT is written whole or refused before anything is written, in the
// command's own words (said too when an end signal came as it first looked at OUT). That signal,
// or one as soon as loopctl listens for one, ends it by the signal, and everything stays as it
// was. Another user's entries need root (loopctl then runs as nobody); loopctl run by root never
// follows another user's link in the shared folder either.
TEST_F(LoopCtlKOBAOut, WhatIsPlantedWhereTheKOBACommandsWriteIsNeverUsed)
{
    const CPlaces places(fRunFolder.Path());
    const std::string in = Path("in.wav"), stream = Path("in.koba"), reference = Path("reference");
    RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + in + " synth 0.5 whitenoise gain -3");
    std::filesystem::create_directories(reference);
    const std::string encoded = LoopCtlRun("koba-encode " + in + " " + stream);
    ASSERT_EQ(NumberAfter(encoded, "status"), 0) << encoded;
    std::istringstream format(encoded);
    std::vector<std::string> parameters(4);
    for (std::string& parameter : parameters)
        format >> parameter;
    ASSERT_EQ(NumberAfter(LoopCtlRun("koba-encode " + in + " " + reference + "/o.koba"), "status"), 0);
    ASSERT_EQ(NumberAfter(LoopCtlRun("koba-decode " + stream + " " + reference + "/o.wav " + parameters[0] + " " +
                                     parameters[1] + " " + parameters[2] + " " + parameters[3]),
                          "status"),
              0);
    const auto command = [&](bool decode, const std::string& out) {
        std::vector<std::string> words = {decode ? "koba-decode" : "koba-encode", decode ? stream : in, out};
        if (decode)
            words.insert(words.end(), parameters.begin(), parameters.end());
        return words;
    };

    const std::string special = "There is a named pipe, a socket or a device by this name where the file should be.";
    const std::string folderThere = "There is a folder by this name where the file should be.";
    const std::string permission = "You don\u2019t have permission to write to this folder or file.";
    const std::string throughLink = "written where the link leads";
    const std::string noTemporaryName = "No name was free in this folder for the temporary file that is written first "
                                        "and then put in place of the file.";
    struct Case
    {
        bool fShared;
        EPlant fPlant;        // at OUT
        std::string fOutcome; // `throughLink` or the words after the command's title
        bool fAsRoot{false};  // loopctl run by root
    };
    using P = EPlant;
    const Case cases[] = {
        {false, P::kOwnFileLink, throughLink},
        {false, P::kDanglingLink, throughLink},
        {false, P::kFolderLink, folderThere},
        {false, P::kPipe, special},
        {false, P::kSocket, special},
        {false, P::kTheirFile, permission},
        {true, P::kOwnFileLink, permission},
        {true, P::kDanglingLink, permission},
        {true, P::kFolderLink, permission},
        {true, P::kPipe, special},
        {true, P::kSocket, special},
        {true, P::kTheirFile, permission},
        {true, P::kOwnFileLink, permission, true},
        {true, P::kDanglingLink, permission, true},
    };
    std::string skipped;
    for (const Case& c : cases) {
        // Another user's file, a link another user planted in the shared folder, and a run by root
        // need root.
        const bool link = c.fPlant != P::kPipe && c.fPlant != P::kSocket && c.fPlant != P::kTheirFile;
        const bool needsRoot = c.fPlant == P::kTheirFile || (c.fShared && link) || c.fAsRoot;
        for (const bool decode : {false, true}) {
            const std::string name = decode ? "o.wav" : "o.koba", verb = decode ? "decode" : "encode";
            const std::string what = verb + ", " + PlantName(c.fPlant) + " at " + name + " in the " +
                                     (c.fShared ? "shared" : "plain") + " folder" + (c.fAsRoot ? ", run by root" : "");
            if (needsRoot && ::geteuid() != 0) {
                skipped += "\n  " + what;
                continue;
            }
            SCOPED_TRACE(what);
            const std::string folder = c.fShared ? places.fShared : places.fPlain, out = folder + "/" + name;
            ASSERT_TRUE(places.Plant(c.fPlant, folder, name, c.fShared)) << std::strerror(errno);
            // Where a followed link at OUT leads.
            const std::string target = c.fPlant == P::kDanglingLink ? "made" : "notes.txt";
            const std::string before = CPlaces::Snapshot(folder);
            const std::string besideTarget = CPlaces::Snapshot(places.fElsewhere, target);
            const std::vector<std::string> as = c.fAsRoot ? std::vector<std::string>() : places.fAs;
            const std::string expected = RunCommand("md5sum < " + reference + "/" + name);

            // The user's link in their own folder: the link stays, and the file it leads to is the
            // new one.
            if (c.fOutcome == throughLink) {
                const std::string run = LoopCtlGuarded(as, command(decode, out));
                EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
                EXPECT_EQ(CPlaces::Snapshot(folder), before);
                EXPECT_EQ(CPlaces::Snapshot(places.fElsewhere, target), besideTarget);
                EXPECT_EQ(RunCommand("md5sum < " + places.fElsewhere + "/" + target), expected);
                std::filesystem::remove(places.fElsewhere + "/" + target);
                ASSERT_TRUE(places.RestoreNotes());
            }

            // An end signal as it first looks at OUT: a refusal is said all the same, then loopctl
            // ends by that signal, and nothing changes.
            const std::string restored = CPlaces::Snapshot(places.fElsewhere);
            const std::string run = LoopCtlGuarded(as, command(decode, out), out);
            EXPECT_EQ(NumberAfter(run, "status"), 128 + SIGTERM) << run;
            if (c.fOutcome != throughLink) {
                EXPECT_NE(run.find("loopctl: " + out + ": Couldn\u2019t " + verb + " to \u201c" + name + "\u201d! " +
                                   c.fOutcome + "\n"),
                          std::string::npos)
                    << run;
            }
            EXPECT_EQ(CPlaces::Snapshot(folder), before);
            EXPECT_EQ(CPlaces::Snapshot(places.fElsewhere), restored);
            std::filesystem::remove(out);
        }
    }

    // Every name the file library picks a temporary from taken but a sixteenth, each kind in turn,
    // and the old fixed name OUT.part too: OUT is written whole, or not at all for a signal as soon
    // as loopctl listens; the planted entries stay as they were, and nothing is written where their
    // links lead. With every name taken, OUT is refused in words that say so.
    for (const bool shared : {false, true}) {
        for (const bool decode : {false, true}) {
            const std::string name = decode ? "o.wav" : "o.koba";
            const P atPart = shared ? (decode                          ? P::kSocket
                                       : places.fOther != places.fUser ? P::kTheirFile
                                                                       : P::kDanglingLink)
                                    : (decode ? P::kPipe : P::kOwnFileLink);
            SCOPED_TRACE(name + (shared ? " in a crowded shared folder, " : " in a crowded plain folder, ") +
                         PlantName(atPart) + " at " + name + ".part");
            const std::string folder = places.Crowded(shared, decode ? "wav" : "koba"), out = folder + "/" + name;
            ASSERT_FALSE(folder.empty()) << std::strerror(errno);
            ASSERT_TRUE(places.Plant(atPart, folder, name + ".part", shared)) << std::strerror(errno);
            const std::vector<std::string> filled = CPlaces::Listing(folder);
            const std::string elsewhere = CPlaces::Snapshot(places.fElsewhere);
            const std::string expected = RunCommand("md5sum < " + reference + "/" + name);
            for (const bool asRoot : {false, true}) {
                if (asRoot && (::geteuid() != 0 || !shared))
                    continue;
                const std::vector<std::string> as = asRoot ? std::vector<std::string>() : places.fAs;
                std::string run = LoopCtlGuarded(as, command(decode, out));
                EXPECT_EQ(NumberAfter(run, "status"), 0) << run;
                EXPECT_EQ(RunCommand("md5sum < " + out), expected);
                EXPECT_EQ(CPlaces::Listing(folder, name).size(), 1u);
                EXPECT_EQ(CPlaces::Count(folder), double(filled.size() + 1));
                std::filesystem::remove(out);
                run = LoopCtlSignalledOnceListening(as, command(decode, out));
                EXPECT_TRUE(run == "signal " + std::to_string(SIGTERM) || run == "status 0") << run;
                EXPECT_EQ(CPlaces::Count(folder), double(filled.size() + (run == "status 0" ? 1 : 0)));
                std::filesystem::remove(out);
                EXPECT_EQ(CPlaces::Snapshot(places.fElsewhere), elsewhere);
            }
            EXPECT_EQ(Changes(filled, CPlaces::Listing(folder)), "");

            // The last sixteenth planted too: no name is left for a temporary, which the command
            // says in its own words, and nothing changes.
            for (unsigned i = 0; i < 0x10000; i += 16) {
                char taken[64];
                std::snprintf(taken, sizeof taken, "TMP%X.arkel-save.%s", i, decode ? "wav" : "koba");
                ASSERT_TRUE(places.Plant(i / 16 % 2 == 0 ? P::kPipe : P::kDanglingLink, folder, taken, shared))
                    << taken << ": " << std::strerror(errno);
            }
            const std::vector<std::string> full = CPlaces::Listing(folder);
            const std::string run = LoopCtlGuarded(places.fAs, command(decode, out));
            EXPECT_EQ(NumberAfter(run, "status"), 1) << run;
            EXPECT_NE(run.find("loopctl: " + out + ": Couldn\u2019t " + (decode ? "decode" : "encode") + " to \u201c" +
                               name + "\u201d! " + noTemporaryName + "\n"),
                      std::string::npos)
                << run;
            EXPECT_EQ(Changes(full, CPlaces::Listing(folder)), "");
            EXPECT_EQ(CPlaces::Snapshot(places.fElsewhere), elsewhere);
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << "planting another user's entries, and running loopctl as another user or as root, needs "
                        "root; not tried:"
                     << skipped;
}

} // namespace
