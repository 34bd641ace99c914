/*
 * Turns the result of an action into a value that tests can compare and print. Outcome runs the
 * action and catches what it throws; Bad, TooNew and Unsupported build the expected value for a
 * refusal, and kOK the one for success, so a check is a single equality.
 */
#pragma once
// What reading outside bytes gave in a format test: "ok", or the exception's class, message and
// whether its body names the loop file; and hex text as bytes.
#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct TOutcome
{
    std::string kind;
    std::string message;
    bool vekFile{false};
    bool operator==(const TOutcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TOutcome& outcome)
{
    return out << outcome.kind << " \"" << outcome.message << "\"" << (outcome.vekFile ? " vek_file" : "");
}

inline TOutcome Outcome(const std::function<void()>& action)
{
    auto failed = [](const char* kind, const std::exception& error) {
        const bool vekFile = NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&error), "vek_file");
        return TOutcome{kind, error.what(), vekFile};
    };
    // The first handler that matches names the outcome, so a class derived from another one listed
    // here must be caught before its base. An exception not derived from std::exception passes
    // through to the caller.
    try {
        action();
        return {"ok", "", false};
    } catch (const NSCorvel::XVersionTooNew& error) {
        return failed("XVersionTooNew", error);
    } catch (const NSCorvel::XFormatViolation& error) {
        return failed("XFormatViolation", error);
    } catch (const NSCorvel::XUnsupportedFormat& error) {
        return failed("XUnsupportedFormat", error);
    } catch (const NSCorvel::XAbort& error) {
        return failed("XAbort", error);
    } catch (const NSCorvel::XRead& error) {
        return failed("XRead", error);
    } catch (const std::exception& error) {
        return failed("other", error);
    }
}

inline const TOutcome kOK{"ok", "", false};

inline TOutcome Bad(const char* message) { return {"XFormatViolation", message, true}; }

inline TOutcome TooNew(const char* message) { return {"XVersionTooNew", message, true}; }

inline TOutcome Unsupported(const char* message) { return {"XUnsupportedFormat", message, true}; }

// Reads two hex digits per byte and skips spaces between the pairs: "0A ff" gives 10 and 255.
// Digits must come in pairs, since the pointer moves on by two each time.
inline std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> bytes;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bytes.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return bytes;
}
