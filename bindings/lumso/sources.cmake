# The PNG library's binding.
target_sources(tavorin_bindings PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LumsoBinding.cpp)
target_link_libraries(tavorin_bindings PUBLIC $<${TAVORIN_LINKS_LIBRARIES}:lumso>)
add_dependencies(tavorin_bindings lumso)
