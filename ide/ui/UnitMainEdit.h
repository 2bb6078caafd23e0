#pragma once
// The main window's editing commands: the find and replace dialogs, and what the window keeps
// for the Edit commands (the dialogs, the pop-up menu, the clipboard's state).

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

/// The modeless find dialog, and with a replacement text the replace dialog. It only holds the
/// search settings and reports its buttons; the window searches.
class TFindDialog : public QDialog {
public:
    TFindDialog(bool replace, QWidget* parent);

    bool IsReplace() const { return m_replace; }
    QString FindText() const;
    void SetFindText(const QString& text);
    QString ReplaceText() const;
    void SetReplaceText(const QString& text);
    bool WholeWord() const;
    void SetWholeWord(bool on);
    bool MatchCase() const;
    void SetMatchCase(bool on);
    /// The search direction: down (towards the end of the text) or up.
    bool Down() const;
    void SetDown(bool down);

    /// Shows the dialog, or brings it to the front, with the search text selected.
    void Present();

    /// "&Find Next", "&Replace" and "Replace &All".
    std::function<void()> OnFind;
    std::function<void()> OnReplace;
    std::function<void()> OnReplaceAll;

private:
    void updateButtons();

    bool m_replace = false;
    QLineEdit* m_findText = nullptr;
    QLineEdit* m_replaceText = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_replaceButton = nullptr;
    QPushButton* m_replaceAll = nullptr;
};

/// What the Edit commands keep in the main window.
struct TMainEditState {
    TFindDialog* FindDialog = nullptr;    ///< made on first use
    TFindDialog* ReplaceDialog = nullptr; ///< made on first use
    QMenu* ChangeCaseMenu = nullptr;
    QMenu* EditorMenu = nullptr;
    /// Whether the clipboard holds text (asking the clipboard can wait on another program).
    bool ClipboardHasText = false;
};
