# dialog-preview: one of the program's dialogs in a real window with made-up contents; prints what
# it answered. tools/dialog-screenshots.sh drives it under a private X server.
add_executable(dialog-preview ${CMAKE_CURRENT_LIST_DIR}/dialog-preview/DialogPreview.cpp)
target_link_libraries(dialog-preview PRIVATE tavorin_app)
