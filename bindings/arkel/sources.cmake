# The file library's binding: the library object, media over its files, handles, references,
# file types and lists.
target_sources(tavorin_bindings PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ArkelHandles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArkelLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CMediaBridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/COpenFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CRobustFileSpec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSpecLists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaByteAdapters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoredFileSpecs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WinErrors.cpp)
target_link_libraries(tavorin_bindings PUBLIC tavorin_framework_extras)
# Opened at run time by absolute path, so built before anything that uses the binding.
add_dependencies(tavorin_bindings arkel)
