# The control kit's styled text over Rich Text and plain text of any shape.
tavorin_add_fuzz(controls_rich_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ControlsRichTextFuzz.cpp
  LIBS controls)
