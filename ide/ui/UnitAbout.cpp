#include "ui/UnitAbout.h"

#include "platform/VersionInfo.h"
#include "ui/cImages.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const char* kCompilerSite = "https://www.halvern.example/torvex";
}

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About");
    setObjectName("FormAbout");
    auto* lay = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setPixmap(TorvexIcon("compile").pixmap(48, 48));
    lay->addWidget(logo, 0, Qt::AlignHCenter);
    plat::VersionRecord rec = plat::projectVersion("Torvex IDE");
    m_ideVersion = new QLabel("IDE version " + QString::fromStdString(rec.versionText()), this);
    m_product = new QLabel(QString::fromStdString(rec.productName), this);
    m_legal = new QLabel(QString::fromStdString(rec.legalCopyright), this);
    QFont big = m_product->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    m_product->setFont(big);
    m_compilerName = new QLabel(this);
    m_compilerVersion = new QLabel(this);
    m_loaderVersion = new QLabel(this);
    m_compilerLegal = new QLabel(this);
    m_compilerLegal->setTextFormat(Qt::RichText);
    m_compilerLegal->setOpenExternalLinks(true);
    for (QLabel* l : {m_product, m_ideVersion, m_legal, m_compilerName, m_compilerVersion,
                      m_loaderVersion, m_compilerLegal}) {
        l->setAlignment(Qt::AlignHCenter);
        lay->addWidget(l);
    }
    SetCompilerInfo({});
}

void TFormAbout::SetCompilerInfo(const CompilerInfo& info) {
    if (!info.installed) {
        m_compilerName->clear();
        m_loaderVersion->clear();
        m_compilerVersion->setText("TORVEX COMPILER IS NOT INSTALLED");
        m_compilerLegal->setText(QString("<a href=\"%1\">%1</a>").arg(kCompilerSite));
        return;
    }
    m_compilerName->setText(info.productName);
    m_compilerLegal->setText(info.legalText.toHtmlEscaped());
    m_loaderVersion->setText("Loader version " + info.frontEndVersion);
    m_compilerVersion->setText("Compiler version " + info.compilerVersions.join(", "));
}

QString TFormAbout::IdeVersionText() const { return m_ideVersion->text(); }
QString TFormAbout::CompilerVersionText() const { return m_compilerVersion->text(); }

void TFormAbout::mousePressEvent(QMouseEvent* e) {
    // A click anywhere outside a link closes the box.
    QDialog::mousePressEvent(e);
    accept();
}
