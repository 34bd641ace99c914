# The program's dialogs: their shared scheme and each dialog over its template.
target_sources(tavorin_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DialogScheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportSettingsDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConvertSampleFormatDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConvertToMonoDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NoLengthSpecifiedDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoopInformationDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectActiveChannelDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AboutDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferencesDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferencesAudioPage.cpp)
