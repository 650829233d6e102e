// Helpers for tests of windows: one application object, isolated user folders, screenshots.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <functional>

namespace brenvox::test {

// The process's QApplication, made on first use. Before making it, the user's settings, data
// and runtime folders are pointed below the test's program directory, so that profile settings,
// desktop entries and window sockets never leave it.
QApplication& widgetApplication();

// Runs `action` on the modal dialog that opens next (polling the event loop for up to
// `timeoutMs`), while the caller runs the code that opens it. The action must close it.
void whenModalOpens(std::function<void(QWidget& dialog)> action, int timeoutMs = 5000);

// Saves a picture of the widget as NAME.png into the folder named by BRENVOX_SCREENSHOTS when
// that variable is set; does nothing otherwise. Returns the path written, or empty.
QString saveScreenshot(QWidget& widget, const QString& name);

} // namespace brenvox::test
