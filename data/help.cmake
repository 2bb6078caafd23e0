torvex_copy_data(torvex_data_help "${CMAKE_CURRENT_SOURCE_DIR}/help" "help" "*.htm")
