/*
 * Checks how web addresses, programs and help pages are handed to other processes. Most cases
 * install a recording spawner, which keeps the argument lists and starts nothing. One test goes
 * through real processes instead, with a script named xdg-open placed first in PATH, to show what
 * an opener truly receives. The help tests build on the same path: a page in the program folder
 * becomes a file URL and goes to the opener, and failures surface as exceptions.
 */
#include "framework/services/HelpTopics.h"
#include "framework/services/ProcessLauncher.h"
#include "framework/services/WebPages.h"

#include "framework/services/CodeModule.h"
#include "framework/services/ServicesSupport.h"
#include "framework/services/tests/ServicesTestKit.h"

#include "base/FileURL.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using namespace NSTrasko;
using NSServicesTest::ThrowsWithType;

namespace {

// Puts itself in place on construction and gives the place back to the previous spawner on
// destruction. Nested ones must therefore end in reverse order, as locals do, or a dead pointer
// would be reinstalled. fAnswer is what each Spawn reports, which lets a test play a failed start.
class CRecordingSpawner final : public IProcessSpawner
{
public:
    CRecordingSpawner() : fPrevious(InstallProcessSpawner(this)) {}
    ~CRecordingSpawner() override { InstallProcessSpawner(fPrevious); }
    bool Spawn(const std::vector<std::string>& argv, const std::string& folder) override
    {
        fCalls.push_back(argv);
        fFolders.push_back(folder);
        return fAnswer;
    }
    std::vector<std::vector<std::string>> fCalls;
    std::vector<std::string> fFolders;
    bool fAnswer{true};

private:
    IProcessSpawner* fPrevious;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits (bounded) until the file has the content a finished script leaves.
std::string WaitForFile(const std::string& path)
{
    // At most 200 waits of 25 ms, about 5 seconds. The writer runs in another process, so a file
    // that exists may still be half written; the closing "end" line marks it as whole.
    for (int i = 0; i < 200; ++i) {
        const std::string text = ReadAll(path);
        if (text.find("end\n") != std::string::npos)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return ReadAll(path);
}

} // namespace

TEST(WebPages, OnlyWebAddressesOfPrintableCharactersReachTheOpenerAsOneArgument)
{
    CRecordingSpawner spawner;
    EXPECT_TRUE(OpenURLInBrowser(u"https://x/y"));
    // Characters a shell would act on are accepted, because the address travels as a single
    // element of the argument list.
    EXPECT_TRUE(OpenURLInBrowser(u"http://example.org/a;b$(touch%20x)"));
    EXPECT_TRUE(OpenURLInBrowser(u"mailto:loops@example.org"));
    ASSERT_EQ(spawner.fCalls.size(), 3u);
    EXPECT_EQ(spawner.fCalls[0], (std::vector<std::string>{"xdg-open", "https://x/y"}));
    EXPECT_EQ(spawner.fCalls[1], (std::vector<std::string>{"xdg-open", "http://example.org/a;b$(touch%20x)"}));

    const std::u16string refused[] = {u"",
                                      u"-http://x",
                                      u"--help",
                                      u"http://x y",
                                      u"http://x\ty",
                                      u"http://x\n",
                                      u"http://x/\u00e9",
                                      u"file:///etc/passwd",
                                      u"javascript:alert(1)",
                                      u"ftp://x",
                                      u"HTTP://x",
                                      u"http://",
                                      u"x-scheme:http://x"};
    for (const std::u16string& url : refused)
        EXPECT_FALSE(OpenURLInBrowser(url)) << std::string(url.begin(), url.end());
    // Still the three calls from above, so refused addresses were stopped before the spawner.
    EXPECT_EQ(spawner.fCalls.size(), 3u);
    spawner.fAnswer = false;
    EXPECT_FALSE(OpenURLInBrowser(u"https://x/y"));
}

TEST(WebPages, TheRealOpenerGetsTheAddressAsItsOnlyArgumentAndNoShellRunsIt)
{
    NSServicesTest::CScratchFolder folder;
    const std::string bin = folder.Path() + "/bin";
    mkdir(bin.c_str(), 0755);
    const std::string record = folder.Path() + "/args";
    {
        // The inner block closes the script before it is run. The script writes its argument count
        // first, so an address split in two would show as count=2.
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\n{ echo \"count=$#\"; for a in \"$@\"; do echo \"arg=$a\"; done; echo end; } > '" << record
               << "'\n";
    }
    // A new file has no execute permission, and the search through PATH needs it.
    chmod((bin + "/xdg-open").c_str(), 0755);
    // Copied into a string at once, since the pointer from getenv may not survive the setenv
    // below.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    EXPECT_TRUE(HasHttpHandler());
    const std::string marker = folder.Path() + "/ran";
    // Run by a shell, the separator, the substitution or the backquotes would act, and the touch
    // commands aim at the marker file "ran".
    const std::u16string url =
        u"http://x/;touch${IFS}" + folder.Path16() + u"/ran;$(touch%20" + folder.Path16() + u"/ran)`id`&a=|b";
    EXPECT_TRUE(OpenURLInBrowser(url));
    const std::string args = WaitForFile(record);
    EXPECT_EQ(args, "count=1\narg=" + std::string(url.begin(), url.end()) + "\nend\n");
    struct stat info
    {};
    EXPECT_NE(stat(marker.c_str(), &info), 0); // nothing in the address was run

    // Without an opener nothing starts.
    setenv("PATH", folder.Path().c_str(), 1);
    // PATH now names the scratch folder itself; the script lies one level down in bin and is not
    // found.
    EXPECT_FALSE(HasHttpHandler());
    EXPECT_FALSE(OpenURLInBrowser(u"https://x/y"));
    setenv("PATH", savedPath.c_str(), 1);

    // Programs start in the folder given, with each argument whole.
    EXPECT_TRUE(LaunchProcessInFolder({u"/bin/sh", u"-c", u"pwd > out; echo end >> out"}, folder.Path16()));
    // The script writes to the relative name "out", so finding the file here and reading this
    // folder in it both confirm the working directory.
    EXPECT_EQ(WaitForFile(folder.Path() + "/out"), folder.Path() + "\nend\n");
    EXPECT_FALSE(LaunchProcess(u"/no/such/program", {}));
}

TEST(HelpTopics, TheHelpPageOpensFromTheProgramFolderOrRaisesAHelpWindowFailure)
{
    CRecordingSpawner spawner;
    NSServicesTest::CScratchFolder folder;
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XOpen>([] { ShowHelp(u"help.html", 0); }, "help_window")); // no module
    CApplicationTarget module(u"Tavorin");
    const std::u16string programFolder = PathOfDir(*GetCodeModuleFolder(module));
    const std::string page = ToNativePath(programFolder) + "services-help-test.html";
    // The module is now known but the page is not written until below, so this failure comes from
    // the missing file.
    EXPECT_TRUE(
        ThrowsWithType<NSCorvel::XOpen>([] { ShowHelpContents(u"services-help-test.html", 0); }, "help_window"));
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XOpen>([] { ShowHelp(u"../etc/passwd", 0); }, "help_window"));
    {
        std::ofstream(page) << "<html></html>";
    }
    CHtmlHelpClient* client = &GetHtmlHelpClient();
    ShowHelpContents(u"services-help-test.html", 0);
    ShowHelpIndex(u"services-help-test.html", 0, u"slice tempo");
    ShowHelpSearch(u"services-help-test.html", 0, u"a&b");
    EXPECT_EQ(&GetHtmlHelpClient(), client); // made once
    ASSERT_EQ(spawner.fCalls.size(), 3u);
    const std::string url = NSFileURL::EncodeFileURL(page);
    // The plain page has no suffix, the index word becomes a fragment, and the search text a
    // query. In the query & turns into %26, as a bare one would start another parameter.
    EXPECT_EQ(spawner.fCalls[0], (std::vector<std::string>{"xdg-open", url}));
    EXPECT_EQ(spawner.fCalls[1][1], url + "#slice%20tempo");
    EXPECT_EQ(spawner.fCalls[2][1], url + "?search=a%26b");
    spawner.fAnswer = false;
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XOpen>([] { ShowHelp(u"services-help-test.html", 0); }, "help_window"));
    // The page lies in the program folder, not the scratch folder, so nothing else deletes it.
    std::remove(page.c_str());
    CloseHtmlHelpClient();
    EXPECT_FALSE(HasHtmlHelpClient());
}
