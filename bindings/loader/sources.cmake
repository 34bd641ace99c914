# Opening the program's own shared libraries by absolute path.
target_sources(tavorin_bindings PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProgramLibraries.cpp)
target_compile_definitions(tavorin_bindings PRIVATE TAVORIN_LIBRARY_DIR="${CMAKE_BINARY_DIR}/lib")
target_link_libraries(tavorin_bindings PRIVATE ${CMAKE_DL_LIBS})
