#pragma once
// The application object for window tests (one per test process), and waiting helpers.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace testing_support {

/// Creates the process's QApplication on first use.
QApplication* qtApp();

/// Processes events until pred is true or the time is up; returns pred's last value.
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 10000);

} // namespace testing_support
