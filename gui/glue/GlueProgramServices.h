#pragma once
// The program services the layers below the GUI reach through framework/ProgramServices.h, as
// far as the glue gives them: resource texts and alerts through the window library. The
// application shell adds the progress of lengthy operations.
#include "framework/ProgramServices.h"

namespace NSSkarvGlue {

class CGlueProgramServices : public NSTrasko::IProgramServices
{
public:
    std::u16string LoadResourceText(const NSTrasko::TResourceID& id) override;
    // The alert's result: 33 for the last button of its markup, 34 for the one before, 35.
    uint32_t ShowAlert(const NSTrasko::TResourceID& id, bool alternate) override;
    uint32_t ShowMarkupAlert(const std::u16string& markup) override;
    uint32_t ShowAlertWithArguments(const NSTrasko::TResourceID& id,
                                    const std::vector<std::u16string>& arguments) override;
    // The stop box, on the screen when there is one, and the error output.
    void ShowErrorMessage(const std::string& caption, const std::string& text) override;
};

} // namespace NSSkarvGlue
