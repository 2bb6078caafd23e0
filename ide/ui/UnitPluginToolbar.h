#pragma once
// "Customise Plugin Toolbar": which plug-ins have a button on the plug-in toolbar, in which
// order, with separators. The rules (the lists, the buttons' states, what each button does to
// the model) live in the toolbar's model; the dialog shows them and forwards the clicks.

#include <QDialog>

#include <functional>
#include <string>

class QListWidget;
class QPushButton;
class TPluginMgr;
class TPluginToolbar;

class TFormPluginToolbar : public QDialog {
    Q_OBJECT
public:
    TFormPluginToolbar(TPluginMgr& manager, TPluginToolbar& toolbar, QWidget* parent = nullptr);

    /// After every successful change: the window reloads the definitions, synchronises the
    /// model and rebuilds the toolbar.
    std::function<void()> OnToolbarChanged;

    QListWidget* AvailableList() const { return m_available; }
    QListWidget* CurrentList() const { return m_current; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* MoveUpButton() const { return m_up; }
    QPushButton* MoveDownButton() const { return m_down; }
    QPushButton* ResetButton() const { return m_reset; }
    QPushButton* CloseButton() const { return m_close; }

    void AddClick();
    void RemoveClick();
    void MoveUpClick();
    void MoveDownClick();
    void ResetClick();
    /// Refills both lists; a row of -1 keeps that list's current selection index.
    void FillLists(int availableRow = -1, int currentRow = -1);
    void UpdateButtons();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    /// A definition file could not be written: said once, with the help topic that explains
    /// the permissions it needs.
    void writeFailed(const std::string& reason);
    void changed();

    TPluginMgr& m_manager;
    TPluginToolbar& m_toolbar;
    QListWidget* m_available = nullptr;
    QListWidget* m_current = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_close = nullptr;
};
