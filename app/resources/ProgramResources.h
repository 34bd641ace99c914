#pragma once
// The program's own resources (string, alert and menu lists) are compiled into every target that
// links tavorin_app; this answers whether they were found.
namespace NSTavorin {

bool HaveProgramResources();

} // namespace NSTavorin
