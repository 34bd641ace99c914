#pragma once

// The program's compiled resources (platform/resources) as the library's
// resource provider. Header only, so that it reads the store of the program
// that includes it: the program makes one and hands it to SetResourceProvider.

#include <cstring>
#include <string_view>

#include "platform/resources/Resources.h"
#include "platform/skarv/Skarv.h"

namespace NSSkarv {

class CResourceStoreProvider final : public IResourceProvider
{
public:
    uint32_t FindResource(const char* type, int32_t id, const uint8_t** data, uint64_t* size) override
    {
        if (!type || !data || !size)
            return kSkarvInvalidArgument;
        const NSResources::TResource* found = NSResources::FindResource(std::string_view(type, strnlen(type, 4)), id);
        if (!found)
            return kSkarvLogicError;
        *data = found->data;
        *size = found->size;
        return kSkarvSuccess;
    }
};

} // namespace NSSkarv
