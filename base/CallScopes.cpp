/*
 * Routes traces, failure notices and caught exceptions to a process-wide debugger and responder,
 * and passes call-scope entry and exit to the exception body storage. Without a debugger, traces
 * and indents do nothing but a failed assertion throws; without a responder, a reported exception
 * ends the process. The registered objects are not owned here and must outlive their registration.
 */
#include "base/CallScopes.h"

#include "base/Exceptions.h"
#include "base/IExceptionBodyStorage.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace NSCorvel {

namespace {
IDebugger* gDebugger = nullptr;
IExceptionResponder* gResponder = nullptr;

// A trace line is cut to the buffer's size.
void FormatTrace(char (&buffer)[1024], const char* format, va_list args)
{
    std::vsnprintf(buffer, sizeof buffer, format, args);
    buffer[sizeof buffer - 1] = 0;
}
} // namespace

void SetDebugger(IDebugger* debugger) { gDebugger = debugger; }
IDebugger* GetDebugger() { return gDebugger; }

void TraceF(const CSourceLocation& location, const char* format, ...)
{
    // Tested before formatting, so a trace costs little when no debugger is set.
    if (gDebugger == nullptr)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    FormatTrace(buffer, format, args);
    va_end(args);
    gDebugger->Trace(location, buffer);
}

void TraceUnindentedF(const CSourceLocation& location, const char* format, ...)
{
    // One copy serves the whole call, so Outdent and Indent reach the same debugger even if
    // SetDebugger runs during Trace.
    IDebugger* debugger = gDebugger;
    if (debugger == nullptr)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    FormatTrace(buffer, format, args);
    va_end(args);
    debugger->Outdent();
    try {
        debugger->Trace(location, buffer);
    } catch (...) {
        // Restores the level before the exception goes on; otherwise later lines would stay one
        // level too far out.
        debugger->Indent();
        throw;
    }
    debugger->Indent();
}

void OnExceptionThrown(const CSourceLocation& location)
{
    if (gDebugger != nullptr)
        gDebugger->OnExceptionThrown(location);
}

void OnAssertionFailed(const CSourceLocation& location, const char* text)
{
    // With no debugger to tell, the failure surfaces as an exception; with one, control returns to
    // the caller if the debugger returns.
    if (gDebugger == nullptr)
        throw XUnitTestFailure("OnAssertionFailed");
    gDebugger->OnAssertionFailed(location, text);
}

void DebugIndent()
{
    if (gDebugger != nullptr)
        gDebugger->Indent();
}

void DebugOutdent() noexcept
{
    // An exception leaving a noexcept function would call std::terminate, so it is dropped here.
    try {
        if (gDebugger != nullptr)
            gDebugger->Outdent();
    } catch (...) {}
}

void SetExceptionResponder(IExceptionResponder* responder) { gResponder = responder; }
IExceptionResponder* GetExceptionResponder() { return gResponder; }

void RespondToException(const std::exception& exception)
{
    // std::exit runs static destructors but does not unwind the callers' locals.
    if (gResponder == nullptr)
        std::exit(-1);
    gResponder->RespondToException(exception);
}

void RespondToException(const std::exception* exception)
{
    if (exception == nullptr)
        RespondToUnknownException();
    else
        RespondToException(*exception);
}

void RespondToUnknownException()
{
    if (gResponder == nullptr)
        std::exit(-1);
    gResponder->RespondToUnknownException();
}

void RespondToCurrentException()
{
    try {
        // Rethrows the exception being handled to find its type, so this must run inside a catch
        // block; with none active, throw calls std::terminate.
        throw;
    } catch (const std::exception& exception) {
        RespondToException(exception);
    } catch (...) {
        RespondToUnknownException();
    }
}

void EnterCallScope() { RequireExceptionBodyStorage().EnterCallScope(); }

void LeaveCallScope() noexcept
{
    try {
        RequireExceptionBodyStorage().LeaveCallScope();
    } catch (...) {}
}

CCallScope::CCallScope(const char* name) : fName(name)
{
    IExceptionBodyStorage& storage = RequireExceptionBodyStorage();
    (void)storage.GetCallDepth();
    // If this throws, the object was never completed and its destructor does not run.
    storage.EnterCallScope();
}

} // namespace NSCorvel
