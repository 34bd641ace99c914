# The AIFF library's binding.
target_sources(tavorin_bindings PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PelvoBinding.cpp)
target_link_libraries(tavorin_bindings PUBLIC $<${TAVORIN_LINKS_LIBRARIES}:pelvo>)
add_dependencies(tavorin_bindings pelvo)
