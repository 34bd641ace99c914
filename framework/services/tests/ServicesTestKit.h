#pragma once
// Shared by the services tests: catching an exception with its class and target object type,
// a headless window library installed for the services, and scratch folders.
#include "framework/CMedia.h"
#include "framework/services/ServicesSkarv.h"

#include "platform/skarv/Skarv.h"

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace NSServicesTest {

// Every byte of the media, whatever its position.
inline std::string BytesOf(const NSTrasko::CMedia& media)
{
    std::string bytes(size_t(media.GetSize()), '\0');
    if (!bytes.empty())
        media.ReadAt(0, media.GetSize(), bytes.data());
    return bytes;
}

// Whether the call throws X whose body names the object type (any, when null).
template <class X>
::testing::AssertionResult ThrowsWithType(const std::function<void()>& call, const char* objectType = nullptr)
{
    try {
        call();
    } catch (const X& caught) {
        if (!objectType || NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&caught), objectType))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "object type is not " << objectType;
    } catch (const std::exception& other) {
        return ::testing::AssertionFailure() << "another exception: " << typeid(other).name() << " " << other.what();
    }
    return ::testing::AssertionFailure() << "nothing thrown";
}

class CHeadlessSkarv
{
public:
    CHeadlessSkarv()
    {
        uint32_t result = 0;
        fSkarv = static_cast<NSSkarv::ISkarv*>(Skarv_Create("ISkarv/headless", &result));
        fPrevious = NSTrasko::InstallServicesSkarv(fSkarv);
    }
    ~CHeadlessSkarv()
    {
        NSTrasko::InstallServicesSkarv(fPrevious);
        if (fSkarv)
            fSkarv->Delete(1);
    }
    NSSkarv::ISkarv* Get() const { return fSkarv; }

private:
    NSSkarv::ISkarv* fSkarv{nullptr};
    NSSkarv::ISkarv* fPrevious{nullptr};
};

// A fresh folder under the test's TMPDIR, removed with everything in it.
class CScratchFolder
{
public:
    CScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/services-XXXXXX";
        fPath = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    const std::string& Path() const { return fPath; }
    std::u16string Path16() const { return std::u16string(fPath.begin(), fPath.end()); }

private:
    std::string fPath;
};

} // namespace NSServicesTest
