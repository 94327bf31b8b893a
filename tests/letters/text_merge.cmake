# Tests of the text utilities, the merge fields and the field dialog.
letters_tests(text_utils_tests "missiva_text_utils;missiva_fakes" text_utils_test.cpp)
letters_tests(merge_fields_tests "missiva_merge_fields;missiva_data;missiva_fakes" merge_fields_test.cpp)
letters_tests(ins_chmp_tests "missiva_merge_fields;missiva_data;missiva_fakes" ins_chmp_test.cpp)
foreach(t merge_fields_tests ins_chmp_tests)
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/core)
  endif()
endforeach()
