# Tests of the letter editor and of its ruler's arithmetic.
letters_tests(editor_tests "missiva_editor;missiva_fakes" editor_test.cpp ruler_test.cpp)
