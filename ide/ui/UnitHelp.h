#pragma once
// The help window: the environment's topics and the language reference from the help
// collection built with the program, with contents, index, full-text search, back and forward.
// Links inside the help stay in the help; web addresses go to the desktop's browser; nothing
// else is opened.

#include <QMainWindow>
#include <QUrl>
#include <memory>
#include <string>

class QHelpEngine;
class QLineEdit;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QAction;

/// What a link in a help page leads to.
enum class THelpLinkKind { Refused, Page, Web };
/// Sorts a link of a help page: a page of the help (its own scheme, or a relative name), a web
/// or mail address, or anything else, which is refused.
THelpLinkKind ClassifyHelpLink(const QUrl& url);

class TFormHelp : public QMainWindow {
public:
    static constexpr const char* kCaption = "Torvex IDE Help";

    /// helpFolder holds TorvexIDE.qch; userFolder is where the window keeps its own collection
    /// (the registered help and its search index), which must be writable.
    TFormHelp(const std::string& helpFolder, const std::string& userFolder,
              QWidget* parent = nullptr);
    ~TFormHelp() override;

    /// False when the help collection could not be opened (the window then says so).
    bool HelpAvailable() const { return m_available; }
    /// Shows a page of the help ("index.htm", "lang_if.htm"); "" shows the contents page. False
    /// when the help has no such page (the contents page is shown instead).
    bool ShowTopic(const std::string& topic);
    /// Shows the window in front with the page.
    bool OpenTopic(const std::string& topic);
    /// Shows the window in front with a page of a help file: a compiled help file (".qch")
    /// other than the environment's own is added to the help first; for any other file the page
    /// is one of the environment's help.
    bool OpenTopic(const std::string& helpFile, const std::string& topic);

    /// The address of a page of the help.
    static QUrl TopicUrl(const std::string& topic);
    /// The page shown ("lang_if.htm"), empty when none.
    QString CurrentTopic() const;

    QHelpEngine* Engine() const { return m_engine.get(); }
    QTextBrowser* Browser() const { return m_browser; }
    QTabWidget* Tabs() const { return m_tabs; }
    QLineEdit* IndexFilter() const { return m_indexFilter; }
    /// Starts a full-text search (as the search tab's button does).
    void Search(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void joinModalDialog();
    void leaveModalDialog();
    void linkClicked(const QUrl& url);
    void selectInContents(const QUrl& url);
    void updateNavigation();
    bool showPage(const QString& nameSpace, const std::string& topic);
    QString registerHelpFile(const QString& path);

    std::unique_ptr<QHelpEngine> m_engine;
    bool m_available = false;
    QTextBrowser* m_browser = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_indexFilter = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    bool m_indexing = false; ///< the search index is being built (it holds the collection)
    QString m_pendingFile;   ///< a help file to add once the index is built, and its topic
    std::string m_pendingTopic;
    QWidget* m_home = nullptr;  ///< the parent while no modal dialog holds the window
    QWidget* m_modal = nullptr; ///< the modal dialog the window belongs to for now
};
