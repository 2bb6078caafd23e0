#pragma once
// The pages' editing documents: each page's text lives in an editor document of its own, with
// its undo history and save point, and nowhere else. The one editor shows the active page's
// document; a hidden view of the same editor library reaches the documents of the pages that
// are not shown (to read, load or replace their text).

#include "shell/cPageText.h"

#include <Qsci/qscidocument.h>
#include <memory>

class QsciScintilla;
class TEditorText;

class TPageDocuments {
public:
    /// editor: the editor that shows the active page; it outlives this object.
    explicit TPageDocuments(QsciScintilla& editor);
    ~TPageDocuments();
    TPageDocuments(const TPageDocuments&) = delete;
    TPageDocuments& operator=(const TPageDocuments&) = delete;

    /// A new, empty page text living in a document of its own.
    std::unique_ptr<TPageText> Create();
    /// Shows the text's document in the editor; nullptr shows an empty document. text must be
    /// one that Create made (or null).
    void Show(TPageText* text);
    /// The text whose document the editor shows (null: none).
    TPageText* Shown() const;

private:
    friend class TEditorText;
    /// A view showing the text's document: the editor when it shows it, else the hidden view.
    QsciScintilla& viewOf(TEditorText& text);
    void forget(TEditorText& text);

    QsciScintilla& m_editor;
    std::unique_ptr<QsciScintilla> m_hidden;
    QsciDocument m_empty;       ///< what the editor shows while no page is shown
    QsciDocument m_hiddenEmpty; ///< what the hidden view holds when it lets go of a document
    TEditorText* m_inEditor = nullptr;
    TEditorText* m_inHidden = nullptr;
};
