/*
 * Fetches a resource text by handing the window library a key and a callback object: GetText calls
 * SetText, which copies the text, and the copy is returned. The help functions take the same way
 * to get a file name and differ in the help call they make, the owner and the query.
 */
#include "app/shell/TextGetter.h"

#include "bindings/codes/SkarvFailureCodes.h"
#include "framework/services/HelpTopics.h"
#include "framework/services/ServicesSkarv.h"

namespace NSTavorin {

namespace {

// Fetches the file name, then runs the help call; any failure ends it quietly.
template <typename Show>
void ShowQuietly(const NSTrasko::TResourceID& helpFile, Show show)
{
    // The fetch is inside the try as well, so a missing file name ends as quietly as a failed help
    // call.
    try {
        show(GetApplicationResourceText(helpFile));
    } catch (...) {}
}

} // namespace

uint32_t CTextGetter::SetText(const char16_t* text)
{
    try {
        // A null text counts as an empty one and is a success.
        fText = text ? text : u"";
        return NSSkarv::kSkarvSuccess;
    } catch (...) {
        // An exception must not travel through the library that made this call, so it becomes a
        // code.
        return NSSkarv::kSkarvRuntimeError;
    }
}

std::u16string GetApplicationResourceText(const NSTrasko::TResourceID& id)
{
    CTextGetter getter;
    const std::string key = NSTrasko::GetResourceKey(id);
    if (const uint32_t code = NSTrasko::GetServicesSkarv().GetText(key.c_str(), &getter);
        code != NSSkarv::kSkarvSuccess)
        NSSkarvGlue::ThrowSkarvResult(code);
    // Relies on SetText having run before GetText returned; the getter lives only for this call.
    return getter.GetText();
}

void ShowHelpFile(const NSTrasko::TResourceID& helpFile)
{
    ShowQuietly(helpFile, [](const std::u16string& file) { NSTrasko::ShowHelp(file, 0); });
}

void ShowHelpFileAt(const NSTrasko::TResourceID& helpFile, uint64_t owner)
{
    ShowQuietly(helpFile, [owner](const std::u16string& file) { NSTrasko::ShowHelp(file, owner); });
}

void ShowHelpFileContents(const NSTrasko::TResourceID& helpFile)
{
    ShowQuietly(helpFile, [](const std::u16string& file) { NSTrasko::ShowHelpContents(file, 0); });
}

void ShowHelpFileContentsAt(const NSTrasko::TResourceID& helpFile, uint64_t owner)
{
    ShowQuietly(helpFile, [owner](const std::u16string& file) { NSTrasko::ShowHelpContents(file, owner); });
}

void SearchHelpFile(const NSTrasko::TResourceID& helpFile, uint64_t owner)
{
    ShowQuietly(helpFile, [owner](const std::u16string& file) { NSTrasko::ShowHelpSearch(file, owner, {}); });
}

void SearchHelpFileFor(const NSTrasko::TResourceID& helpFile, uint64_t owner, const std::u16string& query)
{
    // The query is captured by reference, which holds because ShowQuietly runs the lambda before
    // it returns.
    ShowQuietly(helpFile,
                [owner, &query](const std::u16string& file) { NSTrasko::ShowHelpSearch(file, owner, query); });
}

} // namespace NSTavorin
