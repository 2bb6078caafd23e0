torvex_add_fuzzer(fuzz_znp SOURCES FuzzZnp.cpp LIBS torvex_plugins)
torvex_add_fuzzer(fuzz_plugin_block SOURCES FuzzPluginBlock.cpp LIBS torvex_plugin_sdk)
