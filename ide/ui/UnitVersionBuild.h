#pragma once
// The version dialog ("Version Information"): the active file's four version numbers and
// whether version numbering is on.

#include "compiler/cBuildVersion.h"

#include <QAbstractSpinBox>
#include <QDialog>

class QCheckBox;
class QPushButton;

/// A number box with an up-down control that wraps within 0 … its maximum; typing is limited
/// to what the version boxes accept (cBuildVersion.h).
class TVersionBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TVersionBox(QWidget* parent = nullptr);
    void setMaximum(int max);
    int maximum() const { return m_max; }
    void setText(const QString& text);
    QString text() const;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    QValidator::State validate(QString& input, int& pos) const override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int m_max = 255;
};

class TFormBuildVersion : public QDialog {
    Q_OBJECT
public:
    explicit TFormBuildVersion(QWidget* parent = nullptr);

    /// Fills the boxes (range 0 … Rollover) and the check box.
    void SetVersion(const TBuildVersion& v);
    /// The dialog's values; Rollover is the one given to SetVersion.
    TBuildVersion Version() const;
    /// "OK": puts each box's value in place of its text (0 for no number or a negative one,
    /// 255 above 255), then closes with OK.
    void OkClick();

    TVersionBox* Box(int index) const { return m_boxes[index]; }
    QCheckBox* EnableBox() const { return m_enable; }

private:
    TVersionBox* m_boxes[4] = {};
    QCheckBox* m_enable = nullptr;
    int32_t m_rollover = 255;
};
