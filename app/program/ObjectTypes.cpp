/*
 * Serves a constant name table in which position carries the meaning: audio_driver answers to
 * index 9, so inserting or reordering entries would rename failure targets.
 */
#include "app/program/ObjectTypes.h"

namespace NSTavorin {

NSCorvel::TObjectTypeTable GetObjectTypeTable()
{
    static const NSCorvel::CShortName names[kApplicationObjectTypeCount] = {
        "xml_format", "command", "sound_font_file_format", "dll_dependants", "shell_item", "help_window", "",
        "",           "",        "audio_driver",           "vek_file",       "undo_step"};
    return {names, kApplicationObjectTypeCount};
}

} // namespace NSTavorin
