#include "ui/UnitVersionBuild.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TVersionBox::TVersionBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setWrapping(true);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAlignment(Qt::AlignRight);
    lineEdit()->setText("0");
}

void TVersionBox::setMaximum(int max) {
    m_max = max < 0 ? 0 : max;
}

void TVersionBox::setText(const QString& text) {
    lineEdit()->setText(text);
}
QString TVersionBox::text() const {
    return lineEdit()->text();
}

void TVersionBox::stepBy(int steps) {
    const int span = m_max + 1;
    int v = VersionBoxValue(text().toStdString());
    if (v > m_max)
        v = m_max;
    v = ((v + steps) % span + span) % span;
    setText(QString::number(v));
}

QValidator::State TVersionBox::validate(QString&, int&) const {
    // What may be typed is decided key by key; the value is made sound when OK is pressed.
    return QValidator::Acceptable;
}

void TVersionBox::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    if (t.size() == 1 && t.at(0).unicode() >= 32 && t.at(0).unicode() < 127) {
        if (!VersionBoxAccepts(text().toStdString(), char(t.at(0).unicode()))) {
            e->accept(); // dropped
            return;
        }
    } else if (t.size() == 1 && t.at(0).unicode() > 127) {
        e->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(e);
}

TFormBuildVersion::TFormBuildVersion(QWidget* parent) : QDialog(parent) {
    setObjectName("FormBuildVersion");
    setWindowTitle("Version Information");
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* names[4] = {"Major", "Minor", "Release", "Build"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(names[i], this), 0, i);
        m_boxes[i] = new TVersionBox(this);
        m_boxes[i]->setObjectName(QString("Edit") + names[i]);
        grid->addWidget(m_boxes[i], 1, i);
    }
    lay->addLayout(grid);
    m_enable = new QCheckBox("Enable version information", this);
    m_enable->setObjectName("CheckEnable");
    lay->addWidget(m_enable);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OkClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}

void TFormBuildVersion::SetVersion(const TBuildVersion& v) {
    m_rollover = v.Rollover;
    const int32_t values[4] = {v.Major, v.Minor, v.Release, v.Build};
    for (int i = 0; i < 4; ++i) {
        m_boxes[i]->setMaximum(v.Rollover);
        m_boxes[i]->setText(QString::number(values[i]));
    }
    m_enable->setChecked(v.Enabled);
}

TBuildVersion TFormBuildVersion::Version() const {
    TBuildVersion v;
    v.Enabled = m_enable->isChecked();
    v.Rollover = m_rollover;
    v.Major = VersionBoxValue(m_boxes[0]->text().toStdString());
    v.Minor = VersionBoxValue(m_boxes[1]->text().toStdString());
    v.Release = VersionBoxValue(m_boxes[2]->text().toStdString());
    v.Build = VersionBoxValue(m_boxes[3]->text().toStdString());
    return v;
}

void TFormBuildVersion::OkClick() {
    for (TVersionBox* b : m_boxes)
        b->setText(QString::number(VersionBoxValue(b->text().toStdString())));
    accept();
}
