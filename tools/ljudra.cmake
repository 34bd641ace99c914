# ljudra_tone: plays a test tone through a chosen driver of libljudra.so.
add_executable(ljudra_tone ${CMAKE_CURRENT_LIST_DIR}/ljudra/LjudraTone.cpp)
target_link_libraries(ljudra_tone PRIVATE ljudra)

# The tone through SDL's disk driver, checked with sox for its frequency.
tavorin_add_test(ljudra_tone_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/LjudraToneTests.cpp REAL_TIME)
if(TARGET ljudra_tone_test)
  target_compile_definitions(ljudra_tone_test PRIVATE LJUDRA_TONE_PATH="$<TARGET_FILE:ljudra_tone>")
  add_dependencies(ljudra_tone_test ljudra_tone)
endif()

# The same through the ASIO and DirectSound families.
tavorin_add_test(ljudra_tone_families_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/LjudraToneFamiliesTests.cpp REAL_TIME)
if(TARGET ljudra_tone_families_test)
  target_compile_definitions(ljudra_tone_families_test PRIVATE LJUDRA_TONE_PATH="$<TARGET_FILE:ljudra_tone>")
  add_dependencies(ljudra_tone_families_test ljudra_tone)
endif()
