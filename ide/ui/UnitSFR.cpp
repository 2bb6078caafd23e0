#include "ui/UnitSFR.h"

#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <QCursor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>

namespace {

constexpr int kHintShownMs = 60000;
/// The link colours of the page: links blue, hovered links orange-red.
const QColor kLinkColour(0x00, 0x33, 0x99);

QString fromDescriptionText(std::string_view s) {
    return plat::isValidUtf8(s) ? QString::fromUtf8(s.data(), qsizetype(s.size()))
                                : QString::fromLatin1(s.data(), qsizetype(s.size()));
}

/// The 12 x 11 arrow in front of the page's command links.
QPixmap doNextImage() {
    QPixmap pm(12, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0x70, 0x10));
    p.drawEllipse(QRectF(0.5, 0, 10.5, 10.5));
    QPainterPath arrow;
    arrow.moveTo(4, 2.5);
    arrow.lineTo(8.5, 5.25);
    arrow.lineTo(4, 8);
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    return pm;
}

/// The viewer shows the page it is given and its one picture; it reads nothing else, since
/// the page carries texts from description files others write.
class TSFRBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::ImageResource &&
            name.toString().compare(TSFRPage::kImageDoNext, Qt::CaseInsensitive) == 0)
            return doNextImage();
        return {};
    }
};

QFont viewerFont() {
    const QString family = QFontDatabase::families().contains("Verdana")
                               ? QString("Verdana")
                               : QGuiApplication::font().family();
    QFont f(family);
    f.setPointSize(8);
    return f;
}

} // namespace

TFormSFR::TFormSFR(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName("FormSFR");
    setWindowTitle(kCaption);
    // The editor keeps the focus while the viewer shows a register.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(609, 257);

    m_html = new TSFRBrowser(this);
    m_html->setObjectName("HTML");
    const QFont f = viewerFont();
    m_html->setFont(f);
    m_html->document()->setDefaultFont(f);
    m_html->setFrameShape(QFrame::NoFrame);
    m_html->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_html->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_html->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_html->setOpenLinks(false);
    m_html->setOpenExternalLinks(false);
    m_html->setFocusPolicy(Qt::NoFocus);
    QPalette pal = m_html->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Link, kLinkColour);
    m_html->setPalette(pal);
    m_html->document()->setDefaultStyleSheet(
        QString("a { text-decoration: none; color: %1; }").arg(kLinkColour.name()));
    connect(m_html, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { LinkClicked(url.toString()); });
    // Moving onto another link takes the shown hint away.
    connect(m_html, qOverload<const QUrl&>(&QTextBrowser::highlighted), this, [this](const QUrl&) {
        QToolTip::hideText();
        m_shownHint.clear();
    });
}

TFormSFR::~TFormSFR() = default;

int TFormSFR::TextWidth(std::string_view text) const {
    return QFontMetrics(m_html->document()->defaultFont())
        .horizontalAdvance(fromDescriptionText(text));
}

void TFormSFR::ShowRegister(const TExplorerSFR& record) {
    m_record.Assign(record);
    m_page.Build(m_record, Device, [this](std::string_view s) { return TextWidth(s); });
    QToolTip::hideText();
    m_shownHint.clear();

    const std::string html = m_page.Html();
    QTextDocument* doc = m_html->document();
    const int margin = int(doc->documentMargin());
    const int width = m_page.TableWidth() + 2 * margin + 40;
    doc->setHtml(fromDescriptionText(html));
    doc->setTextWidth(width);
    const int height = int(doc->size().height()) + 60;
    setFixedSize(width, height);
    m_html->setGeometry(0, 0, width, height);
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormSFR::GenerateCode() {
    const int column = OnGetCaret ? OnGetCaret().first : 1;
    CodeLines = GenerateSFRCode(m_record, column);
}

void TFormSFR::LinkClicked(const QString& target) {
    const TSFRLink link = ClassifySFRLink(target.toStdString(), m_page.Hints);
    switch (link.LinkKind) {
    case TSFRLink::Kind::Web:
        (void)plat::openWithSystem(link.Text);
        break;
    case TSFRLink::Kind::InsertAtCursor:
        GenerateCode();
        if (OnInsertAtCursor)
            OnInsertAtCursor();
        break;
    case TSFRLink::Kind::Close:
        close();
        break;
    case TSFRLink::Kind::Hint: {
        m_shownHint = fromDescriptionText(link.Text);
        // Shown as plain text: a hint is description text, never markup of the viewer.
        QString shown = m_shownHint.toHtmlEscaped();
        shown.replace("\r\n", "<br>");
        QToolTip::showText(QCursor::pos(), "<p style='white-space:pre'>" + shown + "</p>", m_html,
                           {}, kHintShownMs);
        break;
    }
    case TSFRLink::Kind::None:
        QToolTip::hideText();
        m_shownHint.clear();
        break;
    }
}
