#pragma once
// The values the environment keeps in the settings root and in "Install", and the window
// geometry defaults derived from the screen.

#include <string>

class TSettingsStore;

/// "ZNSFTU": true, missing or unreadable means this is the first run.
bool IsFirstRun(const TSettingsStore& store);
/// Writes "ZNSFTU" = false and the "Install" values for the other programs of the suite.
void WriteRootAndInstallValues(TSettingsStore& store, const std::string& compilerPath,
                               const std::string& instanceName);

struct TWindowGeometry {
    int left = 0, top = 0, width = 0, height = 0;
    bool maximized = false;
};
/// Left = w div 16, top = h div 8, width = (w div 16) * 14, height = (h div 12) * 8.
TWindowGeometry DefaultWindowGeometry(int screenWidth, int screenHeight);
/// Reads "MainWindow" over the defaults; a value that cannot be read keeps what was set so far.
TWindowGeometry ReadWindowGeometry(const TSettingsStore& store, TWindowGeometry defaults);
/// "Maximized" always; the four numbers only when not maximised.
void WriteWindowGeometry(TSettingsStore& store, const TWindowGeometry& g);

/// The size a side panel takes in a split of `total` pixels (the splitter's handle not
/// counted): the stored size, kept between the panel's minimum and what leaves the other side
/// its minimum. A stored size from a larger window, or a damaged file, never squeezes the
/// editor; when even the minimums do not fit, the panel takes its minimum.
int ClampPanelSize(int stored, int total, int panelMin, int otherMin);
