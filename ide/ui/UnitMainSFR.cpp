// The main window's side of the register viewer: a register clicked in the code explorer is
// shown there, its generated SYMBOL lines go in at the caret, and the viewer closes when the
// active document's device changes.

#include "ui/UnitMain.h"

#include "language/cSymDatabase.h"
#include "platform/TextUtil.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitSFR.h"

#include <Qsci/qsciscintilla.h>

void TMainForm::buildRegisterViewer() {
    m_formSFR = new TFormSFR(this);
    m_formSFR->OnGetCaret = [this] {
        const long pos = m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const int column = int(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCOLUMN,
                                                       static_cast<unsigned long>(pos)));
        int line = 0, index = 0;
        m_editor->getCursorPosition(&line, &index);
        return std::pair<int, int>(column + 1, line + 1);
    };
    m_formSFR->OnInsertAtCursor = [this] { InsertSFRCode(); };

    m_explorerLink->OnShowRegister = [this](const TExplorerSFR& sfr) { ShowRegister(sfr); };
    m_explorerLink->OnDeviceChanged = [this] {
        // The viewer shows a register of the device the program had before.
        if (m_formSFR->isVisible() &&
            !plat::iequals(m_formSFR->Device, m_env.SymbolDatabase.Device))
            m_formSFR->close();
        emit DeviceChanged();
    };
    m_explorerLink->OnOscChanged = [this] { emit OscChanged(); };
}

void TMainForm::ShowRegister(const TExplorerSFR& sfr) {
    m_formSFR->Device = m_env.SymbolDatabase.Device;
    m_formSFR->ShowRegister(sfr);
    if (!m_formSFR->isVisible())
        m_formSFR->show();
    m_formSFR->raise();
    m_editor->setFocus();
}

void TMainForm::InsertSFRCode() {
    if (m_formSFR->CodeLines.empty() || m_editor->isReadOnly())
        return;
    const char* eol = m_editor->eolMode() == QsciScintilla::EolWindows ? "\r\n"
                      : m_editor->eolMode() == QsciScintilla::EolMac   ? "\r"
                                                                       : "\n";
    QString text;
    for (size_t i = 0; i < m_formSFR->CodeLines.size(); ++i) {
        if (i > 0)
            text += eol;
        // Register and bit names are identifiers; the comments are description text.
        const std::string& line = m_formSFR->CodeLines[i];
        text += plat::isValidUtf8(line) ? QString::fromStdString(line)
                                        : QString::fromLatin1(line.data(), qsizetype(line.size()));
    }
    // Straight into the text as one undo step, as a paste would put it (over the selection,
    // the caret after it), without going through the clipboard and losing what it holds.
    m_editor->beginUndoAction();
    m_editor->replaceSelectedText(text);
    m_editor->endUndoAction();
    m_editor->setFocus();
    requestParse();
}
