# The application shell: resource identifiers, file types and save-dialog answers, the text
# getter, preferences and their file, the recently used documents.
target_sources(tavorin_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileTypeTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KnobTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferencesChunks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferencesFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecentlyUsedDocuments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveDialogResults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextGetter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolbarHelpers.cpp)
target_link_libraries(tavorin_app PUBLIC tavorin_document tavorin_engine tavorin_bindings tavorin_framework_services)
