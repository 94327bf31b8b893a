# The letter editor: its window, the ruler's arithmetic and the widgets it is built from. Included from
# letters/CMakeLists.txt inside the program part, AUTOMOC on.
add_library(missiva_editor STATIC ${CMAKE_CURRENT_LIST_DIR}/r_edit.cpp ${CMAKE_CURRENT_LIST_DIR}/editor_parts.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/editor_format.cpp ${CMAKE_CURRENT_LIST_DIR}/ruler.cpp)
target_include_directories(missiva_editor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(missiva_editor PUBLIC missiva_text_utils missiva_merge_fields missiva_print missiva_forms
                                            missiva_config missiva_ui missiva_app)
