# Device description files: one "P<DEVICE>.ppi" per supported device, placed in the bundled
# compiler's Includes/PPI folder where the front end and the code explorer look them up.
torvex_copy_data(torvex_data_ppi "${CMAKE_CURRENT_SOURCE_DIR}/ppi" "Includes/PPI" "*.ppi")
