# The resource compiler: manifests to C++ sources (see platform/resources/Resources.h).
add_executable(tavorin_rescomp ${CMAKE_CURRENT_SOURCE_DIR}/rescomp/ResourceCompiler.cpp)
target_link_libraries(tavorin_rescomp PRIVATE resources)
