#pragma once
// The cursors a view shows, made once by id and freed with the view; the library only reads them.
#include "gui/glue/SkarvCalls.h"

#include <cstdint>
#include <map>

namespace NSTavorin {

class CCursorCache
{
public:
    CCursorCache() = default;
    CCursorCache(const CCursorCache&) = delete;
    CCursorCache& operator=(const CCursorCache&) = delete;
    ~CCursorCache()
    {
        for (auto& [id, cursor] : fCursors)
            delete cursor;
    }

    NSSkarv::ICursor* Get(uint32_t id)
    {
        auto found = fCursors.find(id);
        if (found == fCursors.end())
            found = fCursors.emplace(id, NSSkarvUtils::CreateCursor(id)).first;
        return found->second;
    }

private:
    std::map<uint32_t, NSSkarv::ICursor*> fCursors;
};

} // namespace NSTavorin
