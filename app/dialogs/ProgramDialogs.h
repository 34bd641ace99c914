#pragma once
// The entries through which the program opens its modeless dialogs, for callers that need
// nothing else of the dialogs.
namespace NSTavorin {

// The about box and the preferences dialog: the open one comes forward, else one opens.
void ShowAboutDialog();
void ShowPreferencesDialog();
// The open preferences dialog refreshes its driver list.
void UpdatePreferencesDialogDriverList();

} // namespace NSTavorin
