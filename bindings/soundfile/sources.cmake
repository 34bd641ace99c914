# What the sound-file bindings share: the tempo-map form, the media bridges, the sample description.
target_sources(tavorin_bindings PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TempoMapForm.cpp)
