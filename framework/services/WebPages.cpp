/*
 * Checks web addresses and starts programs, in both cases by building an argument list for
 * SpawnProcess. The launch functions convert UTF-16 text to native strings through NativeArguments
 * and turn a standard exception into false. LaunchFile finds the file's own folder first and then
 * goes through LaunchProcessInFolder.
 */
#include "framework/services/WebPages.h"

#include "framework/services/ProcessLauncher.h"
#include "framework/services/ServicesSupport.h"

#include "base/TextConversion.h"

namespace NSTrasko {

namespace {

constexpr size_t kMaxWebAddressUnits = 4096;
const char kOpener[] = "xdg-open";

bool StartsWith(const std::u16string& text, const std::u16string& prefix) { return text.rfind(prefix, 0) == 0; }

std::vector<std::string> NativeArguments(const std::vector<std::u16string>& arguments)
{
    std::vector<std::string> native;
    for (const std::u16string& argument : arguments)
        native.push_back(ToNativePath(argument));
    return native;
}

} // namespace

bool IsAcceptableWebAddress(const std::u16string& url)
{
    // The empty text is refused before url[0] is looked at. A leading '-' could be taken for an
    // option by the opener.
    if (url.empty() || url.size() > kMaxWebAddressUnits || url[0] == u'-')
        return false;
    for (char16_t c : url)
        if (c <= 0x20 || c >= 0x7F) // no spaces, controls or raw non-ASCII: such an address is malformed
            return false;
    for (const char16_t* scheme : {u"http://", u"https://"})
        if (StartsWith(url, scheme) && url.size() > std::u16string(scheme).size())
            return true;
    // 7 is the length of "mailto:".
    return StartsWith(url, u"mailto:") && url.size() > 7;
}

bool OpenURLInBrowser(const std::u16string& url)
{
    if (!IsAcceptableWebAddress(url))
        return false;
    // An accepted address is plain ASCII, so its UTF-8 form has one byte for each unit.
    return SpawnProcess({kOpener, NSTextPackage::UnicodeToUTF8(url, false)});
}

bool HasHttpHandler() { return IsProgramOnPath(kOpener); }

bool LaunchProcess(const std::u16string& program, const std::vector<std::u16string>& arguments)
{
    try {
        std::vector<std::u16string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return SpawnProcess(NativeArguments(argv));
    } catch (const std::exception&) {
        return false;
    }
}

bool LaunchProcessInFolder(const std::vector<std::u16string>& argv, const std::u16string& folder)
{
    try {
        return SpawnProcess(NativeArguments(argv), ToNativePath(folder));
    } catch (const std::exception&) {
        return false;
    }
}

// A failed start is not reported, since the result of LaunchProcessInFolder is dropped; the
// exceptions come from finding the path and folder.
void LaunchFile(const NSArkel::IFileSpec& file)
{
    const std::u16string path = PathOfFile(file);
    int result = NSArkel::kArkelLogicError;
    std::unique_ptr<NSArkel::IDirSpec> folder(GetServicesArkel().GetFileDirectory(&file, &result));
    ThrowIfArkelFailure(result);
    if (!folder)
        ThrowEmpty<NSCorvel::XNotFound>("file");
    LaunchProcessInFolder({path}, PathOfDir(*folder));
}

} // namespace NSTrasko
