#pragma once
// The "Compile and Program Options" dialog: the compiler folder (found automatically, by a
// search, or chosen by hand) and the programmer definitions (the default one, edit, install,
// delete). The rules live in the programmer and compiler units; the dialog shows and forwards.

#include "programmers/cSearchThread.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class TCompiler;
class TProgrammer;
class TSearchRunner;

/// Notifications the dialog posts to the plug-ins.
namespace OptionsNotify {
inline constexpr int ProgrammerInstalled = 10;
inline constexpr int ProgrammerDeleted = 11;
} // namespace OptionsNotify

class TFormOptions : public QDialog {
    Q_OBJECT
public:
    TFormOptions(TCompiler& compiler, TProgrammer& programmer, QWidget* parent = nullptr);
    ~TFormOptions() override;

    /// Posts a notification to the plug-ins; unset, there are none to tell.
    std::function<void(int code)> NotifyPlugins;
    /// Where the searches of the dialog and its wizard look; unset, this machine's places.
    std::optional<TSearchPlaces> Places;
    /// The programmer catalogue of the wizard; empty, the program folder's "programmer.ini".
    std::string CatalogueFile;

    QTabWidget* Tabs() const { return m_tabs; }
    QLabel* CompilerLabel() const { return m_compilerLabel; }
    QPushButton* FindAutomaticallyButton() const { return m_findAuto; }
    QPushButton* FindManuallyButton() const { return m_findManually; }
    QComboBox* ProgrammerList() const { return m_programmers; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* InstallButton() const { return m_install; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* HelpButton() const { return m_help; }
    bool Searching() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void setCompilerLabel(const QString& text);
    void refillProgrammers();
    void findAutomaticallyClick();
    void findManuallyClick();
    void searchFinished(bool cancelled, bool found, const QString& folder);
    void installClick();
    void editClick();
    void deleteClick();
    void helpClick();

    TCompiler& m_compiler;
    TProgrammer& m_programmer;
    TSearchRunner* m_runner = nullptr;
    QTimer* m_working = nullptr;

    QTabWidget* m_tabs = nullptr;
    QLabel* m_compilerLabel = nullptr;
    QPushButton* m_findAuto = nullptr;
    QPushButton* m_findManually = nullptr;
    QComboBox* m_programmers = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_install = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_help = nullptr;
};
