#pragma once
// Helpers of the shell's tests: a headless window library serving the program's compiled
// resources, and a fresh folder for files.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/services/ServicesSkarv.h"
#include "framework/services/tests/ServicesTestKit.h"
#include "platform/skarv/Skarv.h"
#include "platform/skarv/SkarvResourceStore.h"

namespace NSShellTest {

// A headless window library installed for the services, serving the compiled resources.
class CHeadlessSkarv
{
public:
    CHeadlessSkarv()
    {
        uint32_t result = 0;
        fSkarv = static_cast<NSSkarv::ISkarv*>(Skarv_Create("ISkarv/headless", &result));
        if (fSkarv)
            fSkarv->SetResourceProvider(&fResources);
        fPrevious = NSTrasko::InstallServicesSkarv(fSkarv);
    }
    ~CHeadlessSkarv()
    {
        NSTrasko::InstallServicesSkarv(fPrevious);
        if (fSkarv)
            fSkarv->Delete(1);
    }
    CHeadlessSkarv(const CHeadlessSkarv&) = delete;
    CHeadlessSkarv& operator=(const CHeadlessSkarv&) = delete;
    NSSkarv::ISkarv* Get() const { return fSkarv; }

private:
    NSSkarv::CResourceStoreProvider fResources;
    NSSkarv::ISkarv* fSkarv{nullptr};
    NSSkarv::ISkarv* fPrevious{nullptr};
};

// A fresh folder under the test's TMPDIR, removed with everything in it.
using NSServicesTest::CScratchFolder;

} // namespace NSShellTest
