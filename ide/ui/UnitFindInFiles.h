#pragma once
// The "Find in Files" panel: what to find and where, the running search's progress with a
// button to stop it, and the matches grouped by file; activating a match asks the main window
// to show it. The search itself is TFindInFilesJob; the window only collects the request and
// shows what comes back.

#include "explorer/cFindInFiles.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormFindInFiles : public QWidget {
    Q_OBJECT
public:
    explicit TFormFindInFiles(QWidget* parent = nullptr);
    ~TFormFindInFiles() override;

    /// Fills the request's pages and compiler path (the main window's part); called when a
    /// search starts.
    std::function<void(TFindRequest&)> PrepareRequest;

    /// Puts text in the field and the caret there.
    void SetSearchText(const QString& text);
    /// The folder searched when the scope is "Folder".
    void SetFolder(const QString& folder);
    QString Folder() const;
    /// Starts a search with the controls' values; false (and the reason shown) when there is
    /// nothing to search for or the expression is invalid.
    bool StartSearch();
    void StopSearch();
    bool Searching() const;

    QLineEdit* SearchField() const { return m_text; }
    QComboBox* ScopeBox() const { return m_scope; }
    QCheckBox* RegexBox() const { return m_regex; }
    QCheckBox* WholeWordBox() const { return m_wholeWord; }
    QCheckBox* MatchCaseBox() const { return m_matchCase; }
    QTreeWidget* ResultsTree() const { return m_tree; }
    QString StatusText() const;

signals:
    /// A match was activated: show file at line (1-based), column and length in characters.
    void MatchActivated(const QString& fileName, int line, int column, int length);
    void CloseRequested();
    /// A search ended (stopped or not).
    void SearchFinished();

private:
    void fileMatched(const TFindFileResult& result);
    void finished(const TFindSummary& summary);
    void progress(int done, int total);
    void activate(QTreeWidgetItem* item);
    void chooseFolder();
    void scopeChanged();

    QLineEdit* m_text = nullptr;
    QComboBox* m_scope = nullptr;
    QLineEdit* m_folder = nullptr;
    QToolButton* m_browse = nullptr;
    QCheckBox* m_regex = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QPushButton* m_find = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QTreeWidget* m_tree = nullptr;
    std::unique_ptr<TFindInFilesJob> m_job;
    int m_matches = 0;
};
