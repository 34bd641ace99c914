# Result codes of every library: tables, throwers and catch-alls.
target_sources(tavorin_bindings PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArkelFailureCodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrokkaFailureCodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LjudraFailureCodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LumsoFailureCodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkarvFailureCodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundFileFailureCodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TindraFailureCodes.cpp)
# The file library's table is the library's own (arkel_codes links only the base library).
target_link_libraries(tavorin_bindings PUBLIC arkel_codes)
