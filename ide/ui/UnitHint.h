#pragma once
// The keyword hint: a small rounded window under a keyword the user just typed, showing the
// keyword's HTML hint from the symbol database; its links open help topics or web pages.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

class QTextBrowser;
class QTimer;
class QUrl;
class TSymDatabase;

/// What a link in a hint text leads to. Hint texts come from database files that users and
/// libraries supply, so only web and mail addresses reach the desktop and "file -> topic"
/// names a page of the help folder; anything else (local files, programs) is not opened.
struct THintLink {
    enum class Kind { Refused, Web, HelpTopic };
    Kind LinkKind = Kind::Refused;
    std::string File;   ///< HelpTopic: the help file named before "->"
    std::string Topic;  ///< HelpTopic: the topic after "->"
    std::string Target; ///< Web: the address as given
};
THintLink ClassifyHintLink(std::string_view link);

class TFormHint : public QWidget {
public:
    /// The database is not owned and must outlive the window.
    explicit TFormHint(TSymDatabase& db, QWidget* parent = nullptr);
    ~TFormHint() override;

    QString Keyword;  ///< lower case
    QString HintHtml; ///< the hint text and "<br>end" (what is measured)
    int Alpha = 0;
    bool FadingIn = false;
    QRect Bounds;       ///< screen rectangle the hint stays inside
    int TextHeight = 0; ///< height of an editor line
    QPoint LastPos{-1, -1};
    int LastLine = -1;

    /// Loads the keyword's hint and sizes the window; false when the keyword has no hint on
    /// the current core.
    bool SetKeyword(const QString& keyword);
    /// Moves the window near (x, y) inside Bounds and remembers the place and line.
    void PlaceAt(int line, int x, int y);
    /// Shows the window (fading in where the platform can).
    void ShowHint();
    /// Shows the last hint again at its place when it belongs to that line.
    bool ShowAgain(int line);
    /// Opens the help of Keyword; false when it has none.
    bool OpenHelp();
    /// Opens the help of another keyword (lower case); false when it has none.
    bool OpenHelpOf(const QString& keyword);
    /// Hides the window (fading out where the platform can).
    void HideHint();
    /// What clicking the link does; false when the link is refused.
    bool OpenLink(const QString& link);

    /// The viewer (tests read its text and size).
    QTextBrowser* HTML() const { return m_html; }
    /// Whether windows can be faded here.
    static bool TranslucencyAvailable();
    /// The drop shadow: a window of the hint's shape behind it, offset down and right, shown,
    /// moved and faded with the hint (a window manager here draws no shadow of its own for a
    /// shaped window).
    QWidget* Shadow() const { return m_shadow; }
    static constexpr int kShadowOffset = 4;

protected:
    void paintEvent(QPaintEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void tick();
    void applyRegion();
    void applyAlpha();
    void followWithShadow();

    TSymDatabase& m_db;
    QTextBrowser* m_html = nullptr;
    QTimer* m_timer = nullptr;
    QWidget* m_shadow = nullptr;
};
