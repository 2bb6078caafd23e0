#pragma once
// The register viewer: a small stay-on-top window that shows what the device description says
// about the bits of a register clicked in the code explorer, and offers to insert SYMBOL
// declarations for its bit names at the editor's caret. The page and the code come from
// cSFRPage; the window only shows them and forwards its links.

#include "devices/cExplorerSFR.h"
#include "devices/cSFRPage.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QTextBrowser;
class QUrl;

class TFormSFR : public QWidget {
public:
    static constexpr const char* kCaption = "Zarnoth SFR View";

    explicit TFormSFR(QWidget* parent = nullptr);
    ~TFormSFR() override;

    /// The device of the shown register (set before ShowRegister).
    std::string Device;
    /// The generated lines, made by GenerateCode.
    std::vector<std::string> CodeLines;
    /// The user asked to insert the generated code at the caret.
    std::function<void()> OnInsertAtCursor;
    /// The editor's caret: its column (1-based, tabs expanded) and line.
    std::function<std::pair<int, int>()> OnGetCaret;

    /// Shows a copy of the record as a page and sizes the window to it; the caller shows the
    /// window when it is hidden.
    void ShowRegister(const TExplorerSFR& record);
    /// Builds CodeLines for the shown register, indented to the caret's column.
    void GenerateCode();
    /// What clicking a link of the page does.
    void LinkClicked(const QString& target);

    const TExplorerSFR& Record() const { return m_record; }
    const TSFRPage& Page() const { return m_page; }
    QTextBrowser* HTML() const { return m_html; }
    /// The text of the hint a hint link showed last (empty when none is shown).
    QString ShownHint() const { return m_shownHint; }
    /// The width of the eight columns in the viewer's default font.
    int TextWidth(std::string_view text) const;

private:
    QTextBrowser* m_html = nullptr;
    TExplorerSFR m_record;
    TSFRPage m_page;
    QString m_shownHint;
};
