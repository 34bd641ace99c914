# The program's text resources. They register themselves when the program starts, so their
# objects go into every target that links tavorin_app rather than into its archive.
target_sources(tavorin_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProgramResources.cpp)
add_library(tavorin_app_resources OBJECT)
tavorin_add_resources(tavorin_app_resources MANIFEST ${CMAKE_CURRENT_LIST_DIR}/resources.list)
target_sources(tavorin_app INTERFACE $<TARGET_OBJECTS:tavorin_app_resources>)
target_link_libraries(tavorin_app PUBLIC resources)
