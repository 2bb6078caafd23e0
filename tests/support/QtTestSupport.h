#pragma once
// The application object for window tests (one per test process), waiting helpers, and
// pictures of windows to look at by hand.

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QTest>
#include <functional>

namespace testing_support {

/// Creates the process's QApplication on first use.
QApplication* qtApp();

/// Processes events until pred is true or the time is up; returns pred's last value.
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 10000);

/// Saves a picture of the window as <name>.png in the folder TORVEX_SHOT_DIR names (nothing
/// without it). Visible windows of their own for which over is true (pop-up lists, hints) are
/// drawn where they stand over it.
void shot(QWidget& w, const char* name, const std::function<bool(const QWidget*)>& over = {});

/// True when every opaque pixel of the icon's 16-pixel image is a grey (no colour at all).
bool GrayOnly(const QIcon& icon);

} // namespace testing_support
