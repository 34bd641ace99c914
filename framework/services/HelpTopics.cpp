/*
 * Shows a help page by turning a file name into a file URL and handing it to xdg-open. The Show
 * functions first make sure the client object exists and then go through CallHtmlHelp, which
 * checks the name and the file, adds the keyword or query and starts the opener. The client only
 * marks that help was used; CallHtmlHelp itself does not need it.
 */
#include "framework/services/HelpTopics.h"

#include "framework/services/CodeModule.h"
#include "framework/services/ProcessLauncher.h"
#include "framework/services/ServicesSupport.h"

#include "base/FileURL.h"
#include "base/TextConversion.h"

#include <memory>
#include <sys/stat.h>

namespace NSTrasko {

namespace {

std::unique_ptr<CHtmlHelpClient> gClient;

// A keyword or query inside the help page's address.
std::string PercentEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // unsigned char keeps c >> 4 within 0 to 15 for bytes above 0x7F. A space becomes %20, and the
    // UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

[[noreturn]] void ThrowHelpFailure() { ThrowEmpty<NSCorvel::XOpen>("help_window"); }

} // namespace

CHtmlHelpClient& GetHtmlHelpClient()
{
    if (!gClient)
        gClient = std::make_unique<CHtmlHelpClient>();
    return *gClient;
}

// References from GetHtmlHelpClient dangle after this; the next call there makes a new client.
void CloseHtmlHelpClient() { gClient.reset(); }

bool HasHtmlHelpClient() { return gClient != nullptr; }

NSCorvel::CShortName ObjectTypeHelpWindow() { return NSCorvel::CShortName("help_window"); }

void CallHtmlHelp(const std::u16string& helpFile, uint32_t command, const std::u16string& data)
{
    CABCCodeModule* module = CABCCodeModule::GetCurrent();
    if (!module || !GetCodeModuleFolder(*module))
        ThrowHelpFailure();
    // The file name is one name in the program's folder, nothing that leads out of it.
    if (helpFile.empty() || helpFile.find(u'/') != std::u16string::npos || helpFile == u"." || helpFile == u"..")
        ThrowHelpFailure();
    std::string path;
    try {
        // The name is appended without a separator, so the folder's path has to end in '/'.
        path = ToNativePath(PathOfDir(*GetCodeModuleFolder(*module)) + helpFile);
    } catch (const NSCorvel::XNotFound&) {
        ThrowHelpFailure();
    }
    struct stat info
    {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        ThrowHelpFailure();
    std::string url = NSFileURL::EncodeFileURL(path);
    const std::string argument = PercentEncode(NSTextPackage::UnicodeToUTF8(data, false));
    // With the data "disk 2", the index command ends the address in #disk%202 and the search
    // command in ?search=disk%202; empty data or another command opens the plain page.
    if (command == kHelpDisplayIndex && !argument.empty())
        url += "#" + argument;
    else if (command == kHelpDisplaySearch && !argument.empty())
        url += "?search=" + argument;
    // Success means only that xdg-open started; what it does with the page afterwards is not
    // reported here.
    if (!SpawnProcess({"xdg-open", url}))
        ThrowHelpFailure();
}

void ShowHelpContents(const std::u16string& helpFile, uint64_t)
{
    GetHtmlHelpClient();
    CallHtmlHelp(helpFile, kHelpDisplayContents, u"");
}

void ShowHelp(const std::u16string& helpFile, uint64_t owner) { ShowHelpContents(helpFile, owner); }

void ShowHelpIndex(const std::u16string& helpFile, uint64_t, const std::u16string& keyword)
{
    GetHtmlHelpClient();
    CallHtmlHelp(helpFile, kHelpDisplayIndex, keyword);
}

void ShowHelpSearch(const std::u16string& helpFile, uint64_t, const std::u16string& query)
{
    GetHtmlHelpClient();
    CallHtmlHelp(helpFile, kHelpDisplaySearch, query);
}

} // namespace NSTrasko
