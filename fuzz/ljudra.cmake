# The audio library's reader of outside data: stored driver specifications.
tavorin_add_fuzz(ljudra_stored_spec
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LjudraStoredSpecFuzz.cpp
          ${PROJECT_SOURCE_DIR}/libs/ljudra/LjudraExports.cpp
  LIBS ljudra_impl)

# The ASIO host layer's driver list file.
tavorin_add_fuzz(asio_driver_list
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AsioDriverListFuzz.cpp
  LIBS winaudio)

# Names drivers hand over in fixed fields (clock sources, channels).
tavorin_add_fuzz(ljudra_driver_names
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LjudraDriverNamesFuzz.cpp
          ${PROJECT_SOURCE_DIR}/libs/ljudra/LjudraExports.cpp
  LIBS ljudra_impl)
