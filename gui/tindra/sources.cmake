# The program's side of the widget library: opening it, the widget factories and size queries,
# the state helpers and the automatic layout.
target_sources(tavorin_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AutoLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogItemWidgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageWidgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RangeWidgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TindraImports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TindraLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TindraState.cpp)
# BindTindra opens the library by absolute path.
target_link_libraries(tavorin_gui PUBLIC $<${TAVORIN_LINKS_LIBRARIES}:tindra>)
