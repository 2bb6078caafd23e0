// The Simulate sample plug-in: runs the active document's program in gpsim and shows what its
// pins do. It takes the document's HEX file and device from the plug-in channel, asks the
// environment to compile first (SET 18) when the HEX file is missing or older than the source,
// and then simulates in this process, so the environment never waits for it.
//
// Definition: Target "$PLUGIN/Simulate/tvx-simulate", Parameters "$PLUGIN", instance mode 1
// (starting it again brings the window back and loads the active document's program again).

#include "SimProgram.h"
#include "SimulateWindow.h"

#include "platform/FileUtil.h"
#include "platform/PrivateFiles.h"
#include "torvex/PluginSDK.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

namespace {

class TSimulatePlugin {
public:
    TSimulatePlugin(torvex::TPluginConnection& conn, sim::TSimulateWindow& window)
        : m_conn(conn), m_window(window) {}

    ~TSimulatePlugin() {
        if (!m_workFolder.empty())
            (void)plat::removeTree(m_workFolder);
    }

    /// Finds the active document's program, compiles it when needed and starts the simulation.
    void Load() {
        auto path = m_conn.ActiveDocument();
        if (!path.ok() || path.value().empty()) {
            m_window.ShowMessage("Open a program in the IDE first.", true);
            return;
        }
        auto info = m_conn.DocumentInfo(path.value());
        if (!info.ok() || !info.value()) {
            m_window.ShowMessage("The IDE did not describe the active document.", true);
            return;
        }
        torvex::TDocumentInfo doc = *info.value();
        sim::TProgramFiles files = sim::programFiles(doc.Path, doc.HexFile);
        if (sim::needsCompile(files, doc.Modified)) {
            m_window.ShowMessage("Compiling " +
                                     QString::fromStdString(plat::extractFileName(doc.Path)) +
                                     " in the IDE...",
                                 false);
            auto compiled = m_conn.Compile();
            if (!compiled.ok() || !compiled.value()) {
                m_window.ShowMessage(compiled.ok() ? "The program did not compile: the IDE shows "
                                                     "the errors."
                                                   : QString("The IDE did not compile: %1")
                                                         .arg(torvex::ErrorText(compiled.error())),
                                     true);
                return;
            }
            if (auto again = m_conn.DocumentInfo(doc.Path); again.ok() && again.value())
                doc = *again.value();
            files = sim::programFiles(doc.Path, doc.HexFile);
        }
        if (!plat::fileExists(files.Hex)) {
            m_window.ShowMessage("There is no HEX file " + QString::fromStdString(files.Hex) + ".",
                                 true);
            return;
        }
        sim::TProgramInfo program = sim::programInfo(files, doc.Device, doc.Osc);
        sim::TSimOptions options;
        options.HexFile = files.Hex;
        options.Device = program.Device;
        options.OscillatorHz = program.OscillatorHz;
        options.WorkFolder = workFolder();
        if (options.WorkFolder.empty()) {
            m_window.ShowMessage("The plug-in's private folder cannot be used.", true);
            return;
        }
        m_window.StartSimulation(options, program.Variables);
    }

private:
    // The simulation's files live in the environment's private plug-in folder of this user,
    // in a folder of this process.
    std::string workFolder() {
        if (!m_workFolder.empty())
            return m_workFolder;
        std::string runtime = m_conn.Startup().RuntimeFolder;
        if (runtime.empty())
            return {};
        std::string base = plat::joinPath(runtime, "plugins");
        std::string folder = plat::joinPath(base, "simulate-" + std::to_string(getpid()));
        if (!plat::ensurePrivateFolder(base) || !plat::ensurePrivateFolder(folder))
            return {};
        m_workFolder = folder;
        return folder;
    }

    torvex::TPluginConnection& m_conn;
    sim::TSimulateWindow& m_window;
    std::string m_workFolder;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        QMessageBox::warning(nullptr, "Simulate",
                             "Start this plug-in from the Torvex IDE (it needs its startup file).");
        return 2;
    }
    auto opened = torvex::TPluginConnection::Open(argv[1]);
    if (!opened.ok()) {
        QMessageBox::warning(
            nullptr, "Simulate",
            QString("Cannot reach the IDE: %1").arg(torvex::ErrorText(opened.error())));
        return 1;
    }
    torvex::TPluginConnection& conn = *opened.value();

    sim::TSimulateWindow window;
    TSimulatePlugin plugin(conn, window);
    QSocketNotifier notifier(conn.Fd(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] { conn.ProcessMessages(); });
    conn.SetNotificationHandler([&](const torvex::TNotification& n) {
        if (n.Code != torvex::TNotifyCode::Reactivated)
            return;
        window.showNormal();
        window.raise();
        window.activateWindow();
        // Started again: the program of the document active now. Queued, because a command
        // sent from inside a notification would wait inside the channel's own wait.
        QTimer::singleShot(0, &window, [&] {
            if (!window.Controller().Busy())
                plugin.Load();
        });
    });
    conn.SetCloseHandler([&] {
        window.Controller().Cancel();
        window.close();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    (void)conn.RegisterWindow();
    window.show();
    QTimer::singleShot(0, &window, [&] { plugin.Load(); });
    return app.exec();
}
