#include "shell/cPageText.h"

#include <utility>

void TBytesText::setModified(bool modified) {
    if (m_modified == modified)
        return;
    m_modified = modified;
    modifiedChanged();
}

void TBytesText::Load(std::string text) {
    m_text = std::move(text);
    ClearUndo();
    setModified(false);
}

void TBytesText::Replace(std::string_view text) {
    m_undo = std::exchange(m_text, std::string(text));
    m_hasUndo = true;
    setModified(true);
}

void TBytesText::ClearUndo() {
    m_undo.clear();
    m_undo.shrink_to_fit();
    m_hasUndo = false;
}

bool TBytesText::Undo() {
    if (!m_hasUndo)
        return false;
    std::swap(m_text, m_undo);
    ClearUndo();
    setModified(true);
    return true;
}
