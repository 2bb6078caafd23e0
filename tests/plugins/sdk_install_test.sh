#!/bin/sh
# The installed plug-in SDK is complete: a plug-in builds against the installed tree alone
# (headers, libraries, pkg-config file) and runs.
set -eu
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --component plugin_sdk --prefix "$work/sdk" >/dev/null
cat > "$work/use.cpp" <<'SRC'
#include "torvex/PluginSDK.h"
#include <cstdio>
int main(int argc, char** argv) {
    auto c = torvex::TPluginConnection::Open(argc > 1 ? argv[1] : "");
    std::printf("%s\n", c.ok() ? "connected" : torvex::ErrorText(c.error()));
    return c.error() == torvex::TPluginError::StartupFile ? 0 : 1;
}
SRC
export PKG_CONFIG_PATH="$(dirname "$(find "$work/sdk" -name torvex-plugin-sdk.pc)")"
# shellcheck disable=SC2046
c++ -o "$work/use" "$work/use.cpp" $(pkg-config --cflags --libs torvex-plugin-sdk)
"$work/use" "$work/missing.ini"
test -f "$(find "$work/sdk" -name torvex_plugin.py)"
test -x "$work/sdk/bin/tvx-znp"
# The installed tvx-znp writes a definition and changes one value of it, keeping the others.
"$work/sdk/bin/tvx-znp" "$work/t.znp" "Caption=Tool" 'Target=$PLUGIN/Tool/tool' InstanceMode=1
"$work/sdk/bin/tvx-znp" "$work/t.znp" AutoExecute=1
shown="$("$work/sdk/bin/tvx-znp" --show "$work/t.znp")"
for line in "Caption=Tool" 'Target=$PLUGIN/Tool/tool' "InstanceMode=1" "AutoExecute=1"; do
    printf '%s\n' "$shown" | grep -qxF "$line" || { echo "missing: $line"; exit 1; }
done
