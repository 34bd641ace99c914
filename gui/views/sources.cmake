# The framework's views and their geometry: row models and scroll ranges.
target_sources(tavorin_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/RowGeometry.cpp)
