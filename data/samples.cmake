# Example programs for the bundled compiler, beside the programs under share/TVX/samples.
torvex_copy_data(torvex_data_samples "${CMAKE_CURRENT_SOURCE_DIR}/samples" "share/TVX/samples"
                 "*.bas")
