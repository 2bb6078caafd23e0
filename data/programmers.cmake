# The programmer catalogue, beside the programs.
torvex_copy_data(torvex_data_programmers "${CMAKE_CURRENT_SOURCE_DIR}" "." "programmer.ini")
