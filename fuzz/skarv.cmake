# The GUI library's readers of outside text: resource lists, file URLs, clipboard text.
tavorin_add_fuzz(skarv_outside_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkarvOutsideTextFuzz.cpp LIBS skarv_impl)
# Files dropped by another program: SDL's drop events through the SDL backend (its dummy video
# driver), turned into the URLs of documents to open.
if(TAVORIN_FUZZ)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FUZZ_SDL2 REQUIRED IMPORTED_TARGET sdl2)
  tavorin_add_fuzz(skarv_dropped_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkarvDroppedFilesFuzz.cpp
    LIBS skarv_impl PkgConfig::FUZZ_SDL2)
endif()
# The clipboard owner's answers to other programs' selection requests and INCR transfers.
tavorin_add_fuzz(skarv_x11_clipboard SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkarvX11ClipboardFuzz.cpp LIBS skarv_impl)
