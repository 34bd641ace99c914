# The file library's reader of outside data: stored paths, as in alias files and volume specs.
tavorin_add_fuzz(arkel_stored_path
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ArkelStoredPathFuzz.cpp
  LIBS arkel_impl)
# File URLs, stored volume specs and the mount table (selected by the first byte).
tavorin_add_fuzz(arkel_outside_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ArkelOutsideTextFuzz.cpp
  LIBS arkel_impl)
