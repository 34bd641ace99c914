#pragma once
// Permission checks that hold for the superuser too: while an object lives, the calling thread
// has no right to pass over a file's or folder's permissions, as a user account has none.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace NSTestSupport {

class CWithoutReadOverride
{
public:
    CWithoutReadOverride()
    {
        if (::syscall(SYS_capget, &fHeader, fSaved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {fSaved[0], fSaved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        fChanged = ::syscall(SYS_capset, &fHeader, reduced) == 0;
    }
    ~CWithoutReadOverride()
    {
        if (fChanged)
            ::syscall(SYS_capset, &fHeader, fSaved);
    }
    CWithoutReadOverride(const CWithoutReadOverride&) = delete;
    CWithoutReadOverride& operator=(const CWithoutReadOverride&) = delete;

private:
    __user_cap_header_struct fHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct fSaved[2]{};
    bool fChanged{false};
};

} // namespace NSTestSupport
