/*
 * Shows the program's help from a Qt Help collection kept in the user's folder, with the shipped
 * compiled help registered into it and indexed for full-text search. The constructor registers or
 * re-registers that file and starts indexing, then buildUi wires the contents, index and search
 * tabs and the browser so that every activated link passes through linkClicked and
 * ClassifyHelpLink. OpenTopic shows a page and brings the window forward; a different .qch file is
 * registered first, or kept in m_pendingFile until the index builder's indexingFinished signal
 * while it holds the collection. While a modal dialog runs, the window reparents itself to that
 * dialog and returns to its former parent when the dialog hides or closes.
 */
#include "ui/UnitHelp.h"

#include "platform/FileUtil.h"
#include "platform/Process.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The help's own namespace: pages under qthelp URLs with this host are the environment's, and the
// collection looks up the registered file by it.
constexpr const char* kNamespace = "uk.halvern.torvexide";
constexpr const char* kHelpFileName = "TorvexIDE.qch";
constexpr const char* kUserCollection = "TorvexIDE.qhc";

// A browser that reads the help's pages from the collection instead of the disk.
class THelpBrowser : public QTextBrowser {
public:
    // The engine is not owned here; the window keeps it alive for as long as the browser exists.
    THelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), m_engine(engine) {}

    QVariant loadResource(int type, const QUrl& name) override {
        // Only qthelp URLs are answered, from the file data the engine holds in the collection;
        // every other scheme gets an empty result.
        if (name.scheme() == "qthelp" && m_engine)
            return m_engine->fileData(name);
        // Pages are never allowed to pull anything from outside the help.
        (void)type;
        return {};
    }

private:
    QHelpEngine* m_engine;
};

} // namespace

// The scheme is lowercased, so "QTHELP:" and "qthelp:" are treated alike.
THelpLinkKind ClassifyHelpLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // A qthelp link to another namespace is refused, so a page cannot open documentation other
    // than the environment's own.
    if (scheme == "qthelp")
        return url.host() == kNamespace ? THelpLinkKind::Page : THelpLinkKind::Refused;
    if (scheme == "http" || scheme == "https" || scheme == "mailto")
        return url.toString().size() > scheme.size() + 3 ? THelpLinkKind::Web
                                                         : THelpLinkKind::Refused;
    // A relative name such as "lang_if.htm" or "#top", with no scheme, host or leading slash, is a
    // page of the help; "/etc/x" is refused.
    if (scheme.isEmpty() && url.host().isEmpty() && !url.path().startsWith('/'))
        return THelpLinkKind::Page;
    return THelpLinkKind::Refused;
}

TFormHelp::TFormHelp(const std::string& helpFolder, const std::string& userFolder, QWidget* parent)
    : QMainWindow(parent, Qt::Window) {
    setObjectName("FormHelp");
    setWindowTitle(kCaption);
    // The collection is the user's own: the engine writes its search index beside it, and the
    // shipped help may lie in a read-only folder. The shipped file is registered in it, and
    // registered again when the program brings a newer one.
    const QString shipped = QString::fromStdString(helpFolder) + "/" + kHelpFileName;
    // The user folder may not exist yet; the engine can only create its collection in an existing
    // folder.
    QDir().mkpath(QString::fromStdString(userFolder));
    const QString collection = QString::fromStdString(userFolder) + "/" + kUserCollection;
    m_engine = std::make_unique<QHelpEngine>(collection);
    // The collection is written to: documentation is registered in it and the HelpStamp value is
    // stored in it.
    m_engine->setReadOnly(false);
    bool reindex = false;
    // When setupData fails or the shipped file is missing, m_available stays false and the window
    // shows the error page.
    if (m_engine->setupData() && QFileInfo::exists(shipped)) {
        const QString registered = m_engine->documentationFileName(kNamespace);
        const QFileInfo was(registered), now(shipped);
        // Registration is redone when nothing is registered, when the registered file is a
        // different file, or when the shipped file's modification time differs from the one stored
        // at the last registration.
        if (registered.isEmpty() || was.canonicalFilePath() != now.canonicalFilePath() ||
            was.lastModified() != m_engine->customValue("HelpStamp").toDateTime()) {
            if (!registered.isEmpty())
                m_engine->unregisterDocumentation(kNamespace);
            // m_available then depends on the registration succeeding; the stamp is saved either
            // way.
            m_available = m_engine->registerDocumentation(now.canonicalFilePath());
            m_engine->setCustomValue("HelpStamp", now.lastModified());
            reindex = true;
        } else {
            // Same file, same time: the existing registration and its index are kept.
            m_available = true;
        }
    }
    // Registering leaves the engine's view of its documentation stale until it is set up
    // again; a search engine made before that searches nothing.
    if (reindex)
        m_engine->setupData();
    // The widgets are built after setupData so the contents and index widgets see the registered
    // documentation.
    buildUi();
    // The builder's "started" comes later, from its thread; until its "finished" it may hold
    // the collection.
    m_indexing = m_available;
    // A new registration rebuilds the index from scratch; otherwise only a missing or outdated
    // index is built.
    if (m_available && reindex)
        m_engine->searchEngine()->reindexDocumentation();
    else if (m_available)
        m_engine->searchEngine()->scheduleIndexDocumentation();
    // The message names the path looked for, escaped so that characters in a folder name are not
    // read as HTML.
    if (!m_available)
        m_browser->setHtml("<h1>Torvex IDE Help</h1><p>The help could not be opened: the file " +
                           shipped.toHtmlEscaped() + " is missing or damaged.</p>");
    resize(960, 680);
}

TFormHelp::~TFormHelp() = default;

void TFormHelp::buildUi() {
    // The browser is given the engine so that it reads pages from the collection.
    m_browser = new THelpBrowser(m_engine.get(), this);
    m_browser->setObjectName("HelpBrowser");
    // With automatic opening off, every click reaches anchorClicked and so linkClicked, which
    // decides what may open.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& u) { linkClicked(u); });
    // Each page change keeps the contents tree in step with the page and updates Back and Forward.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& u) {
        selectInContents(u);
        updateNavigation();
    });
    connect(m_browser, &QTextBrowser::historyChanged, this, [this] { updateNavigation(); });

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("HelpTabs");
    QHelpContentWidget* contents = m_engine->contentWidget();
    contents->setObjectName("HelpContents");
    m_tabs->addTab(contents, "Contents");
    connect(contents, &QHelpContentWidget::linkActivated, this,
            [this](const QUrl& u) { linkClicked(u); });
    // The contents model is built asynchronously, so the first level is expanded and the current
    // page selected only once it exists.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, this, [this, contents] {
        contents->expandToDepth(1);
        selectInContents(m_browser->source());
    });

    auto* indexPage = new QWidget(this);
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(2, 2, 2, 2);
    m_indexFilter = new QLineEdit(indexPage);
    m_indexFilter->setObjectName("HelpIndexFilter");
    m_indexFilter->setPlaceholderText("Type a keyword");
    QHelpIndexWidget* index = m_engine->indexWidget();
    index->setObjectName("HelpIndex");
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(index);
    m_tabs->addTab(indexPage, "Index");
    // Typing filters the keyword list live; Enter opens the selected keyword.
    connect(m_indexFilter, &QLineEdit::textChanged, index,
            [index](const QString& t) { index->filterIndices(t); });
    connect(m_indexFilter, &QLineEdit::returnPressed, index,
            &QHelpIndexWidget::activateCurrentItem);
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link, const QString&) { linkClicked(link.url); });
    // A keyword with several pages opens the first of them.
    connect(index, &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink>& links, const QString&) {
                if (!links.isEmpty())
                    linkClicked(links.first().url);
            });

    auto* searchPage = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    QHelpSearchEngine* search = m_engine->searchEngine();
    QHelpSearchQueryWidget* query = search->queryWidget();
    query->setObjectName("HelpSearchQuery");
    QHelpSearchResultWidget* results = search->resultWidget();
    results->setObjectName("HelpSearchResults");
    searchLayout->addWidget(query);
    searchLayout->addWidget(results);
    m_tabs->addTab(searchPage, "Search");
    // The query widget's search request goes through Search so the tab switch and empty-text check
    // apply.
    connect(query, &QHelpSearchQueryWidget::search, this,
            [this, query] { Search(query->searchInput()); });
    // A search of a half-built index would miss pages; the index is built on a worker thread.
    connect(search, &QHelpSearchEngine::indexingStarted, this, [this, query] {
        // The query widget stays disabled while the index is built, so no search runs against it
        // half-built.
        m_indexing = true;
        query->setEnabled(false);
    });
    connect(search, &QHelpSearchEngine::indexingFinished, this, [this, query] {
        m_indexing = false;
        query->setEnabled(true);
        // The pending file is cleared before OpenTopic runs, because OpenTopic can set it again if
        // registration still fails.
        if (!m_pendingFile.isEmpty()) {
            const std::string file = m_pendingFile.toStdString();
            m_pendingFile.clear();
            OpenTopic(file, m_pendingTopic);
        }
    });
    connect(results, &QHelpSearchResultWidget::requestShowLink, this,
            [this](const QUrl& u) { linkClicked(u); });

    auto* split = new QSplitter(this);
    split->addWidget(m_tabs);
    split->addWidget(m_browser);
    // Only the browser grows with the window; the tabs keep their width, starting at 280 of 960
    // pixels.
    split->setStretchFactor(1, 1);
    split->setSizes({280, 680});
    setCentralWidget(split);

    QToolBar* bar = addToolBar("Navigation");
    bar->setObjectName("HelpNavigation");
    bar->setMovable(false);
    m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "Back");
    m_back->setObjectName("HelpBack");
    m_back->setShortcut(QKeySequence::Back);
    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    m_forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "Forward");
    m_forward->setObjectName("HelpForward");
    m_forward->setShortcut(QKeySequence::Forward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    QAction* home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), "Contents");
    home->setObjectName("HelpHome");
    // The Contents button shows index.htm, since an empty topic means the contents page.
    connect(home, &QAction::triggered, this, [this] { ShowTopic(""); });
    // Escape closes the window through an action added to it.
    auto* close = new QAction(this);
    close->setShortcut(Qt::Key_Escape);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    // Back and Forward start disabled, as the new browser has no history.
    updateNavigation();
}

QUrl TFormHelp::TopicUrl(const std::string& topic) {
    return QUrl(QString("qthelp://%1/doc/%2")
                    .arg(kNamespace, QString::fromStdString(topic.empty() ? "index.htm" : topic)));
}

QString TFormHelp::CurrentTopic() const {
    const QUrl u = m_browser->source();
    return u.isEmpty() ? QString() : u.fileName();
}

bool TFormHelp::ShowTopic(const std::string& topic) {
    return showPage(kNamespace, topic);
}

// Looks through the namespace's .htm files and then its .html files, taking the first whose file
// name matches the topic.
bool TFormHelp::showPage(const QString& nameSpace, const std::string& topic) {
    // Nothing is shown when the help is unavailable, leaving the error page in place.
    if (!m_available)
        return false;
    // Topic names come from keyword databases and callers in any letter case; the help's file
    // names are matched case-insensitively, as on the systems they were first written for.
    const QString wanted = QString::fromStdString(topic.empty() ? "index.htm" : topic);
    QUrl url;
    for (const QString& ext : {QString("htm"), QString("html")}) {
        for (const QUrl& f : m_engine->files(nameSpace, QString(), ext)) {
            if (f.fileName().compare(wanted, Qt::CaseInsensitive) == 0) {
                url = f;
                break;
            }
        }
        if (!url.isEmpty())
            break;
    }
    const bool found = !url.isEmpty();
    // With no match the environment's contents page is shown, even when nameSpace is another help
    // file's.
    m_browser->setSource(found ? url : TopicUrl(""));
    return found;
}

// Registers a compiled help file and returns its namespace, or an empty string when the file has
// none or registration fails.
QString TFormHelp::registerHelpFile(const QString& path) {
    const QString nameSpace = QHelpEngineCore::namespaceName(path);
    if (nameSpace.isEmpty())
        return {};
    const QString registered = m_engine->documentationFileName(nameSpace);
    // The same file already registered under that namespace is used as it is, with no new
    // indexing.
    if (QFileInfo(registered).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        return nameSpace;
    if (!registered.isEmpty())
        m_engine->unregisterDocumentation(nameSpace);
    // A file registered from another path is replaced by this one.
    if (!m_engine->registerDocumentation(QFileInfo(path).canonicalFilePath()))
        return {};
    // The collection is set up again and indexing scheduled, so the new file's pages appear in the
    // contents, index and search.
    m_engine->setupData();
    m_indexing = true;
    m_engine->searchEngine()->scheduleIndexDocumentation();
    return nameSpace;
}

bool TFormHelp::OpenTopic(const std::string& topic) {
    return OpenTopic(std::string(), topic);
}

bool TFormHelp::OpenTopic(const std::string& helpFile, const std::string& topic) {
    bool shown = false;
    const QString file = QString::fromStdString(helpFile);
    const QFileInfo info(file);
    // Only an existing .qch file (suffix in any letter case) with a namespace other than the
    // environment's goes through registration; every other call shows a page of the environment's
    // help.
    if (m_available && info.suffix().compare("qch", Qt::CaseInsensitive) == 0 && info.isFile() &&
        QHelpEngineCore::namespaceName(file) != kNamespace) {
        const QString nameSpace = registerHelpFile(file);
        if (!nameSpace.isEmpty()) {
            // Registration failed: while the index builder works the file is kept for the
            // indexingFinished handler, and the call still reports success.
            shown = showPage(nameSpace, topic);
        } else if (m_indexing) {
            // The index builder holds the collection while it works: the file is added, and
            // its page shown, when it is done.
            m_pendingFile = file;
            m_pendingTopic = topic;
            shown = true;
        }
    } else {
        shown = ShowTopic(topic);
    }
    // The window is attached to a running modal dialog before it is shown, or the dialog would
    // block it.
    joinModalDialog();
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // Asking for the contents page counts as success whenever the help is available, even if
    // index.htm is missing.
    return shown || (topic.empty() && m_available);
}

// A modal dialog blocks every window that is not its own, and F1 in a dialog opens the help
// while the dialog runs: the window belongs to the dialog until the dialog closes, so the
// help can be read and used beside it.
void TFormHelp::joinModalDialog() {
    // The window stays where it is when no modal dialog runs, when it is itself modal, when it
    // already belongs to that dialog, or when the dialog is one of its own children.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this || modal == m_modal || isAncestorOf(modal))
        return;
    // A previous dialog's hold is released first, so m_home is always the parent from before any
    // dialog took the window.
    leaveModalDialog();
    m_home = parentWidget();
    m_modal = modal;
    const QRect place = geometry();
    // The window flags are passed again so that the window stays a top-level window of the dialog
    // instead of becoming a child widget in it; the saved geometry keeps it in place.
    setParent(modal, windowFlags());
    setGeometry(place);
    // The filter tells the window when the dialog hides or closes, so it can leave.
    modal->installEventFilter(this);
}

void TFormHelp::leaveModalDialog() {
    if (!m_modal)
        return;
    m_modal->removeEventFilter(this);
    m_modal = nullptr;
    // setParent hides a widget, so its visibility is noted first and restored after.
    const bool visible = isVisible();
    const QRect place = geometry();
    setParent(m_home, windowFlags());
    setGeometry(place);
    if (visible)
        show();
}

bool TFormHelp::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on to the base filter in every case.
    if (watched == m_modal && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
        leaveModalDialog();
    return QMainWindow::eventFilter(watched, event);
}

void TFormHelp::Search(const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    // Index 2 is the Search tab, the third one added in buildUi.
    m_tabs->setCurrentIndex(2);
    // The query box is filled too, so a search started from code shows its text.
    m_engine->searchEngine()->queryWidget()->setSearchInput(text);
    m_engine->searchEngine()->search(text);
}

void TFormHelp::linkClicked(const QUrl& url) {
    switch (ClassifyHelpLink(url)) {
    case THelpLinkKind::Page: {
        const QUrl target = url.isRelative() ? m_browser->source().resolved(url) : url;
        m_browser->setSource(target);
        break;
    }
    case THelpLinkKind::Web:
        (void)plat::openWithSystem(url.toString().toStdString());
        break;
    case THelpLinkKind::Refused:
        break;
    }
}

void TFormHelp::selectInContents(const QUrl& url) {
    QHelpContentWidget* contents = m_engine->contentWidget();
    QUrl page = url;
    // Contents entries point to whole pages, so "page.htm#x" is matched as "page.htm"; a page not
    // in the contents leaves the selection as it was.
    page.setFragment(QString());
    const QModelIndex i = contents->indexOf(page);
    if (i.isValid())
        contents->setCurrentIndex(i);
}

void TFormHelp::updateNavigation() {
    m_back->setEnabled(m_browser->isBackwardAvailable());
    m_forward->setEnabled(m_browser->isForwardAvailable());
}
