#pragma once
// The About box: the environment's version and notices, and the installed compiler's.

#include <QDialog>

class QLabel;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);

    /// The compiler lines: product, legal text, loader (front end) and compiler versions.
    /// An empty product means the compiler is not installed.
    struct CompilerInfo {
        bool installed = false;
        QString productName, legalText, frontEndVersion;
        QStringList compilerVersions;
    };
    void SetCompilerInfo(const CompilerInfo& info);

    QString IdeVersionText() const;
    QString CompilerVersionText() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    QLabel* m_ideVersion = nullptr;
    QLabel* m_product = nullptr;
    QLabel* m_legal = nullptr;
    QLabel* m_compilerName = nullptr;
    QLabel* m_compilerVersion = nullptr;
    QLabel* m_loaderVersion = nullptr;
    QLabel* m_compilerLegal = nullptr;
};
