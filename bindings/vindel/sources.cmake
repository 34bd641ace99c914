# The WAV library's binding.
target_sources(tavorin_bindings PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VindelBinding.cpp)
target_link_libraries(tavorin_bindings PUBLIC $<${TAVORIN_LINKS_LIBRARIES}:vindel>)
add_dependencies(tavorin_bindings vindel)
