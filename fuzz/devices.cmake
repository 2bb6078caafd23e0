# The device description reader (".ppi" through the line filter, ".bnf", and raw buffers), and
# ppigen's include-file reader with a round trip through the description reader.
torvex_add_fuzzer(fuzz_devices SOURCES FuzzDeviceINF.cpp LIBS torvex_devices)
torvex_add_fuzzer(fuzz_ppigen SOURCES FuzzPpiGen.cpp LIBS torvex_ppigen torvex_devices)
