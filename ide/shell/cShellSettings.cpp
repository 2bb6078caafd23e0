#include "shell/cShellSettings.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"

#include <algorithm>

bool IsFirstRun(const TSettingsStore& store) {
    auto v = store.ReadBool(kSettingsRoot, "ZNSFTU");
    return !v || *v;
}

void WriteRootAndInstallValues(TSettingsStore& store, const std::string& compilerPath,
                               const std::string& instanceName) {
    store.WriteBool(kSettingsRoot, "ZNSFTU", false);
    const std::string install = SettingsKey("Install");
    store.WriteString(install, "Context", "Torvex IDE ");
    store.WriteString(install, "Instance", instanceName);
    store.WriteString(install, "Compiler", compilerPath);
    store.WriteString(install, "IDE", GetAppFolder());
    store.WriteString(install, "Plugin", GetPluginFolder());
    store.WriteString(install, "PluginZNP", GetUserPluginFolder());
    store.WriteString(install, "LibraryUser", GetUserLibraryFolder());
}

TWindowGeometry DefaultWindowGeometry(int screenWidth, int screenHeight) {
    TWindowGeometry g;
    g.left = screenWidth / 16;
    g.top = screenHeight / 8;
    g.width = (screenWidth / 16) * 14;
    g.height = (screenHeight / 12) * 8;
    return g;
}

TWindowGeometry ReadWindowGeometry(const TSettingsStore& store, TWindowGeometry g) {
    const std::string key = SettingsKey("MainWindow");
    if (!store.KeyExists(key))
        return g;
    auto max = store.ReadBool(key, "Maximized");
    if (!max)
        return g;
    if (*max) {
        g.maximized = true;
        return g;
    }
    // Values are taken one by one; the first that cannot be read ends the reading.
    auto top = store.ReadInteger(key, "Top");
    if (!top)
        return g;
    g.top = *top;
    auto left = store.ReadInteger(key, "Left");
    if (!left)
        return g;
    g.left = *left;
    auto width = store.ReadInteger(key, "Width");
    if (!width)
        return g;
    g.width = *width;
    auto height = store.ReadInteger(key, "Height");
    if (!height)
        return g;
    g.height = *height;
    return g;
}

void WriteWindowGeometry(TSettingsStore& store, const TWindowGeometry& g) {
    const std::string key = SettingsKey("MainWindow");
    store.WriteBool(key, "Maximized", g.maximized);
    if (g.maximized)
        return;
    store.WriteInteger(key, "Top", g.top);
    store.WriteInteger(key, "Left", g.left);
    store.WriteInteger(key, "Width", g.width);
    store.WriteInteger(key, "Height", g.height);
}

int ClampPanelSize(int stored, int total, int panelMin, int otherMin) {
    const int most = std::max(panelMin, total - otherMin);
    return std::clamp(stored, panelMin, most);
}
