/*
 * Counts nested busy scopes and suspensions, and keeps the library's wait cursor up while the
 * first count is above zero and the second is zero. A scope opened during a suspension is just
 * counted; the resume that ends the last suspension then brings the cursor up. Begin and end, and
 * suspend and resume, must be paired.
 */
#include "gui/glue/BusyCursor.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

namespace NSSkarvUtils {

using namespace NSSkarv;

namespace {

uint32_t gBusyDepth = 0;
uint32_t gSuspensions = 0;

// Shows the wait cursor; the library keeps what it needs of the object, the program none.
void SetWaitCursor(bool check)
{
    ISkarv* skarv = GetSkarv();
    if (!skarv)
        return;
    uint32_t result = kSkarvLogicError;
    ICursor* cursor = skarv->CreateCursor(kCursorIdBusy, &result);
    if (check)
        CheckSkarvResult(result);
    if (!cursor)
        return;
    const uint32_t set = skarv->SetCursor(cursor);
    delete cursor;
    if (check)
        CheckSkarvResult(set);
}

} // namespace

void BeginBusyCursor()
{
    if (gSuspensions == 0 && gBusyDepth == 0) {
        // A failure is dropped here, so the depth below still rises and the matching end stays
        // balanced.
        try {
            SetWaitCursor(true);
        } catch (...) {}
    }
    ++gBusyDepth;
}

void EndBusyCursor()
{
    if (gBusyDepth > 0)
        --gBusyDepth;
    if (gSuspensions == 0 && gBusyDepth == 0) {
        if (ISkarv* skarv = GetSkarv()) {
            skarv->SetCursor(nullptr);
            skarv->UpdateCursor();
        }
    }
}

void SuspendBusyCursor()
{
    if (gSuspensions == 0 && gBusyDepth != 0)
        if (ISkarv* skarv = GetSkarv())
            CheckSkarvResult(skarv->SetCursor(nullptr));
    // Counted after the clear, because a suspender whose constructor throws gets no destructor
    // call to undo the count.
    ++gSuspensions;
}

void ResumeBusyCursor()
{
    if (gSuspensions > 0)
        --gSuspensions;
    if (gSuspensions == 0 && gBusyDepth != 0)
        SetWaitCursor(false);
}

uint32_t GetBusyCursorDepth() { return gBusyDepth; }

void Beep()
{
    if (ISkarv* skarv = GetSkarv())
        skarv->Beep();
}

} // namespace NSSkarvUtils
