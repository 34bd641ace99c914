#pragma once
// The program's help: an HTML page in the program's folder, shown in the browser. A page that
// is missing or cannot be shown raises XOpen with the object type "help_window".
#include "base/CShortName.h"

#include <cstdint>
#include <string>

namespace NSTrasko {

enum EHelpCommand : uint32_t {
    kHelpDisplayContents = 1,
    kHelpDisplayIndex = 2,
    kHelpDisplaySearch = 3,
};

// Stands for the program's use of the help; made on first use, at most one.
class CHtmlHelpClient
{
public:
    CHtmlHelpClient() = default;
    // Browser windows are the user's: there is nothing of ours to close.
    ~CHtmlHelpClient() = default;
};

CHtmlHelpClient& GetHtmlHelpClient();
void CloseHtmlHelpClient();
bool HasHtmlHelpClient();

NSCorvel::CShortName ObjectTypeHelpWindow();

// The owner values are ignored.
void ShowHelpContents(const std::u16string& helpFile, uint64_t owner);
void ShowHelp(const std::u16string& helpFile, uint64_t owner);
// The page at the keyword's anchor.
void ShowHelpIndex(const std::u16string& helpFile, uint64_t owner, const std::u16string& keyword);
// The page with the query in its address, for a page that searches itself.
void ShowHelpSearch(const std::u16string& helpFile, uint64_t owner, const std::u16string& query);
// The help file is the named file in the current code module's folder.
void CallHtmlHelp(const std::u16string& helpFile, uint32_t command, const std::u16string& data);

} // namespace NSTrasko
