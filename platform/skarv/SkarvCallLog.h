#pragma once

// The call log the test control reads (one line per library operation,
// "Name arg arg ...") and the failures it injects.

#include <cstdint>
#include <map>
#include <string>

namespace NSSkarvImpl {

class CCallLog
{
public:
    // Logs the call; answers the failure injected for it, else success.
    uint32_t Enter(const char* operation, const std::string& arguments = {});
    // Fails the next call of the operation with code.
    void FailNext(const char* operation, uint32_t code);
    const std::string& Text() const { return fLog; }
    void Clear() { fLog.clear(); }

private:
    std::string fLog;
    std::map<std::string, uint32_t> fFailures;
};

} // namespace NSSkarvImpl
