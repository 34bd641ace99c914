#pragma once
// Failures that reach the application object become one alert of the program's alert list,
// chosen by the exception's class and its target object type; aborts show none.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace NSTavorin {

// The alert entry for the exception (null: an exception that is no standard exception); none for
// the two aborts.
std::optional<int32_t> ChooseErrorAlert(const std::exception* exception);
// Shows the chosen alert inside a call scope; never throws. A support library that could not be
// opened gets the alert that names it.
void ShowErrorAlert(const std::exception* exception);
// The alert for a support library that could not be opened: the opener's words as its title and
// what went wrong with the library file as its message. False, with nothing shown, for any other
// failure. Never throws.
bool ShowLibraryFailureAlert(const std::exception* exception);

// What the program entry shows for a failure that ends start-up or the run: the message and its
// details, or nothing (message empty) for the aborts.
struct TFatalMessage
{
    std::string fText;
    std::string fDetails;
};
TFatalMessage ChooseFatalMessage(const std::exception* exception);

} // namespace NSTavorin
