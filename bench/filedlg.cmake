# The file dialog on a directory of 2,000 (full: 20,000) files, against ls.
vyx_add_bench(filedlg_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/filedlg_bench.cpp LIBS vyx_dialogs)
