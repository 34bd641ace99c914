/*
 * Looks up one string, one alert and one menu list; a single miss gives false.
 */
#include "app/resources/ProgramResources.h"

#include "platform/resources/Resources.h"

namespace NSTavorin {

bool HaveProgramResources()
{
    return NSResources::FindResource("SALR", 129) && NSResources::FindResource("SSTR", 129) &&
           NSResources::FindResource("SMNU", 128);
}

} // namespace NSTavorin
