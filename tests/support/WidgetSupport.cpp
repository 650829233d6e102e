// Helpers for tests of windows.
#include "WidgetSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace brenvox::test {

namespace {

// Null until the first widgetApplication() call, and null again once TearDown() has run.
QApplication* application = nullptr;

// Ends the application after the last test, before the program's static objects go (the
// application's teardown still needs them).
class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        delete application;
        application = nullptr;
    }
};

} // namespace

QApplication& widgetApplication() {
    if (!application) {
        const std::filesystem::path home = homeDir();
        // The constructor and later path lookups read these variables, so they are set first.
        // XDG_CONFIG_HOME, for example, becomes <home>/.user/config.
        for (const auto& [variable, folder] :
             {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
              std::pair{"XDG_RUNTIME_DIR", "runtime"}, std::pair{"HOME", "home"}}) {
            const std::filesystem::path path = home / ".user" / folder;
            std::filesystem::create_directories(path);
            // Qt expects the runtime folder to be open to its owner alone (mode 0700), whatever
            // the umask gave.
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
            setenv(variable, path.c_str(), 1);
        }
        // The last argument 0 keeps a platform already set in the environment, so windows can be
        // shown on a real screen; the folders above are overwritten with 1.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps references to argc and argv, so they must outlive it: hence static,
        // not local.
        static int argc = 1;
        static char name[] = "brenvox-test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString((home / ".user" / "config").string()));
    }
    return *application;
}

// Returns at once; the polling runs inside the event loop of the dialog the caller opens next, so
// call this first.
void whenModalOpens(std::function<void(QWidget& dialog)> action, int timeoutMs) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            // Stopped before the action runs, since an action that spins the event loop would
            // otherwise be entered again by the next tick, with the clock already deleted. The
            // timer is emitting this very signal, so its deletion is deferred.
            timer->stop();
            timer->deleteLater();
            delete clock;
            action(*modal);
            return;
        }
        // On timeout the action is dropped without a report; a test that depends on it must check
        // that it ran.
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
        }
    });
    timer->start();
}

QString saveScreenshot(QWidget& widget, const QString& name) {
    const char* folder = std::getenv("BRENVOX_SCREENSHOTS");
    if (!folder || !*folder)
        return {};
    QDir().mkpath(QString::fromLocal8Bit(folder));
    const QString path = QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + ".png";
    widget.grab().save(path, "PNG");
    return path;
}

} // namespace brenvox::test
