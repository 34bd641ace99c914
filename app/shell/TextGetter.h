#pragma once
// The application's own fetch of a resource text from the window library, and shortcuts that
// open the help file a resource entry names. The shortcuts never report a failure.
#include <cstdint>
#include <string>

#include "framework/TResourceID.h"
#include "platform/skarv/Skarv.h"

namespace NSTavorin {

class CTextGetter : public NSSkarv::ITextGetter
{
public:
    // Copies the text; 12007 when that fails.
    uint32_t SetText(const char16_t* text) override;
    const std::u16string& GetText() const { return fText; }

private:
    std::u16string fText;
};

// The entry's text through the window library; its failure code is thrown.
std::u16string GetApplicationResourceText(const NSTrasko::TResourceID& id);

void ShowHelpFile(const NSTrasko::TResourceID& helpFile);
void ShowHelpFileAt(const NSTrasko::TResourceID& helpFile, uint64_t owner);
void ShowHelpFileContents(const NSTrasko::TResourceID& helpFile);
void ShowHelpFileContentsAt(const NSTrasko::TResourceID& helpFile, uint64_t owner);
void SearchHelpFile(const NSTrasko::TResourceID& helpFile, uint64_t owner);
void SearchHelpFileFor(const NSTrasko::TResourceID& helpFile, uint64_t owner, const std::u16string& query);

} // namespace NSTavorin
