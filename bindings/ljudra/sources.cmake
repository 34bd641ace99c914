# The audio card library's binding: opening libljudra.so, the client that hosts the program's
# renderer, the driver settings and the driver-spec helpers.
target_sources(tavorin_bindings PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LjudraLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDriverSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriverSpecHelpers.cpp)
# The library is opened at run time, never linked; it must be built all the same.
add_dependencies(tavorin_bindings ljudra)
# The login manager's lock that the library's window holds.
target_link_libraries(tavorin_bindings PRIVATE session_lock)
