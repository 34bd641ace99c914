/*
 * Keeps the process-wide pointer to the installed services and the quiet objects that answer while
 * it is null. The pointer is read afresh on each GetProgramServices call, so a reference obtained
 * earlier still refers to the earlier object. The base class defaults write to stderr or fall back
 * on ShowAlert.
 */
#include "framework/ProgramServices.h"

#include "base/UTF8.h"

#include <atomic>
#include <cstdio>

namespace NSTrasko {
namespace {

class CQuietProgress final : public IProgressReporter
{
public:
    void SetProgressText(const std::u16string&) override {}
    void SetProgress(uint32_t) override {}
    void SetProgressComplete() override {}
    // True only after Stop on this same reporter, so the inherited BeginCommit succeeds until
    // then.
    bool IsStopped() override { return fStopped; }
    void Stop() override { fStopped = true; }

private:
    bool fStopped{false};
};

class CQuietServices final : public IProgramServices
{
public:
    std::unique_ptr<IProgressReporter> BeginLengthyOperation(const std::u16string&, bool) override
    {
        return std::make_unique<CQuietProgress>();
    }
    std::u16string LoadResourceText(const TResourceID&) override { return {}; }
    uint32_t ShowAlert(const TResourceID&, bool) override { return 0; }
};

CQuietServices gQuietServices;
std::atomic<IProgramServices*> gServices{nullptr};

} // namespace

uint32_t IProgramServices::ShowMarkupAlert(const std::u16string& markup)
{
    std::fprintf(stderr, "%s\n", NSTextPackage::UTF16ToUTF8Replacing(markup, '?').c_str());
    return 0;
}

void IProgramServices::ShowErrorMessage(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

uint32_t IProgramServices::ShowAlertWithArguments(const TResourceID& id, const std::vector<std::u16string>&)
{
    return ShowAlert(id, true);
}

IProgramServices* InstallProgramServices(IProgramServices* services) { return gServices.exchange(services); }

IProgramServices& GetProgramServices()
{
    // One load into a local, so the null test and the dereference see the same pointer even if
    // another thread installs in between.
    IProgramServices* services = gServices.load();
    return services ? *services : gQuietServices;
}

} // namespace NSTrasko
