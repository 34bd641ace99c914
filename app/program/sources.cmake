# The start-up every entry of the program shares, with the application's object types: a library of
# its own, so that loopctl starts as the program does without linking the window.
add_library(tavorin_startup STATIC ${CMAKE_CURRENT_LIST_DIR}/ObjectTypes.cpp ${CMAKE_CURRENT_LIST_DIR}/TavorinStartUp.cpp)
target_link_libraries(tavorin_startup PUBLIC tavorin_base)

# The program: its entry, the application object, opening documents, the document window with
# its commands and export, and the program's services and document host.
target_sources(tavorin_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CTavorin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CTavorinWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CopyLoop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocumentOpening.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorAlerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoopCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowExport.cpp)
target_link_libraries(tavorin_app PUBLIC tavorin_startup tavorin_document tavorin_engine tavorin_formats tavorin_bindings
  tavorin_framework_services tavorin_gui end_signals)

add_executable(tavorin ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tavorin PRIVATE tavorin_app)
# The program links none of its shared libraries: it opens them from ../lib beside its folder
# when it runs, so a missing one is reported by the program itself.
set_target_properties(tavorin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app TAVORIN_OPENS_LIBRARIES ON
  SKIP_BUILD_RPATH ON)
add_dependencies(tavorin arkel brokka ljudra lumso pelvo skarv tindra vindel)
