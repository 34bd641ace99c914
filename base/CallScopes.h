#pragma once

// Process-wide hooks: the debugger, the exception responder and the call scopes that every
// entry point into the program keeps on its stack.

#include "base/CShortName.h"
#include "base/CSourceLocation.h"

#include <exception>

namespace NSCorvel {

class IDebugger
{
public:
    virtual void Trace(const CSourceLocation& location, const char* text) = 0;
    virtual void OnExceptionThrown(const CSourceLocation& location) = 0;
    virtual void OnAssertionFailed(const CSourceLocation& location, const char* text) = 0;
    virtual void Indent() = 0;
    virtual void Outdent() = 0;
    virtual ~IDebugger() = default;
};

class IExceptionResponder
{
public:
    virtual void RespondToException(const std::exception& exception) = 0;
    virtual void RespondToUnknownException() = 0;
    virtual ~IExceptionResponder() = default;
};

void SetDebugger(IDebugger* debugger);
IDebugger* GetDebugger();
// Formats into 1024 bytes (longer output is cut) and traces; nothing without a debugger.
void TraceF(const CSourceLocation& location, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Traces one nesting level further out.
void TraceUnindentedF(const CSourceLocation& location, const char* format, ...) __attribute__((format(printf, 2, 3)));
void OnExceptionThrown(const CSourceLocation& location);
// Without a debugger throws XUnitTestFailure("OnAssertionFailed").
void OnAssertionFailed(const CSourceLocation& location, const char* text);
void DebugIndent();
void DebugOutdent() noexcept;

class CDebugIndentScope
{
public:
    CDebugIndentScope() { DebugIndent(); }
    ~CDebugIndentScope() { DebugOutdent(); }
    CDebugIndentScope(const CDebugIndentScope&) = delete;
    CDebugIndentScope& operator=(const CDebugIndentScope&) = delete;
};

void SetExceptionResponder(IExceptionResponder* responder);
IExceptionResponder* GetExceptionResponder();
// Without a responder these end the process with status -1.
void RespondToException(const std::exception& exception);
void RespondToException(const std::exception* exception);
void RespondToUnknownException();
// Only inside a catch-everything handler: reports the exception being handled.
void RespondToCurrentException();

// Throws when no exception-body storage is installed.
void EnterCallScope();
void LeaveCallScope() noexcept;

class CCallScope
{
public:
    explicit CCallScope(const char* name);
    ~CCallScope() { LeaveCallScope(); }
    CCallScope(const CCallScope&) = delete;
    CCallScope& operator=(const CCallScope&) = delete;

private:
    CShortName fName;
};

// An entry point's guard: enters a call scope for its lifetime.
class CEntryScope
{
public:
    CEntryScope() { EnterCallScope(); }
    ~CEntryScope() { LeaveCallScope(); }
    CEntryScope(const CEntryScope&) = delete;
    CEntryScope& operator=(const CEntryScope&) = delete;
};

// Kept on the stack of byte-reader call-backs handed to other libraries; does nothing itself.
class CExceptionBarrier
{
public:
    CExceptionBarrier() {}
    ~CExceptionBarrier() {}
};

} // namespace NSCorvel
