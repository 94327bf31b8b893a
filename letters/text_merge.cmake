# Text utilities (stored form, links, file copy) and merge fields with the field dialog. Included from
# letters/CMakeLists.txt inside the program part, AUTOMOC on.
add_library(missiva_text_utils STATIC ${CMAKE_CURRENT_LIST_DIR}/text_utils.cpp ${CMAKE_CURRENT_LIST_DIR}/preview_width.cpp)
target_include_directories(missiva_text_utils PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(missiva_text_utils PUBLIC missiva_rich_text missiva_ui)

add_library(missiva_merge_fields STATIC ${CMAKE_CURRENT_LIST_DIR}/merge_fields.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/ins_chmp.cpp)
target_link_libraries(missiva_merge_fields PUBLIC missiva_text_utils missiva_config missiva_ui dbase)
# The layouts of the data set's tables: a closed address or letter table still knows its field names.
target_link_libraries(missiva_merge_fields PRIVATE missiva_data)
