#pragma once
// The start-up every entry of the program shares (the program, loopctl, the dialog preview): the
// process start-up with the application's object-type table, held for the entry's whole run.
#include "base/ProcessStartUp.h"

namespace NSTavorin {

class CTavorinStartUp : public NSCorvel::CProcessStartUp
{
public:
    CTavorinStartUp();
};

} // namespace NSTavorin
