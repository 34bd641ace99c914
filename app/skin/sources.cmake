# The program's skin: navigator pictures, toolbar icons and the knob film strip.
target_sources(tavorin_app PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CTavorinSkin.cpp)
