#include "ui/cPageDocument.h"

#include <QObject>
#include <Qsci/qsciscintilla.h>

using Sci = QsciScintillaBase;

/// A page's text in an editor document of its own.
class TEditorText final : public TPageText {
public:
    explicit TEditorText(TPageDocuments& owner) : m_owner(owner) {
        // The document comes into being when a view first shows it; it takes the code page and
        // line ends of this environment's texts.
        QsciScintilla& v = view();
        v.setUtf8(true);
        v.setEolMode(QsciScintilla::EolWindows);
    }
    ~TEditorText() override { m_owner.forget(*this); }
    TEditorText(const TEditorText&) = delete;
    TEditorText& operator=(const TEditorText&) = delete;

    std::string_view View() override {
        QsciScintilla& v = view();
        const auto length = size_t(v.SendScintilla(Sci::SCI_GETLENGTH));
        const char* bytes =
            static_cast<const char*>(v.SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
        return bytes ? std::string_view(bytes, length) : std::string_view();
    }
    size_t Length() override { return size_t(view().SendScintilla(Sci::SCI_GETLENGTH)); }

    void Load(std::string text) override {
        QsciScintilla& v = view();
        const bool wasModified = Modified();
        // Not a step of the undo history: nothing of the old or new text is copied there.
        v.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0L);
        v.SendScintilla(Sci::SCI_CLEARALL);
        v.SendScintilla(Sci::SCI_APPENDTEXT, text.size(), text.c_str());
        v.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1L);
        v.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        v.SendScintilla(Sci::SCI_SETSAVEPOINT);
        if (wasModified != Modified())
            hiddenModifiedChanged();
    }

    void Replace(std::string_view text) override {
        QsciScintilla& v = view();
        const bool wasModified = Modified();
        const long caret = v.SendScintilla(Sci::SCI_GETCURRENTPOS);
        v.SendScintilla(Sci::SCI_BEGINUNDOACTION);
        v.SendScintilla(Sci::SCI_SETTARGETSTART, 0L);
        v.SendScintilla(Sci::SCI_SETTARGETEND, v.SendScintilla(Sci::SCI_GETLENGTH));
        v.SendScintilla(Sci::SCI_REPLACETARGET, text.size(), text.data());
        v.SendScintilla(Sci::SCI_ENDUNDOACTION);
        v.SendScintilla(Sci::SCI_GOTOPOS, std::min<long>(caret, long(text.size())));
        if (wasModified != Modified())
            hiddenModifiedChanged();
    }

    bool Modified() override { return view().SendScintilla(Sci::SCI_GETMODIFY) != 0; }

    void SetUnmodified() override {
        QsciScintilla& v = view();
        const bool wasModified = Modified();
        v.SendScintilla(Sci::SCI_SETSAVEPOINT);
        if (wasModified)
            hiddenModifiedChanged();
    }

    void ClearUndo() override { view().SendScintilla(Sci::SCI_EMPTYUNDOBUFFER); }

    QsciDocument& Document() { return m_document; }
    /// The editor changed the modified state of this document (typing, undo).
    void EditorModifiedChanged() { modifiedChanged(); }

private:
    QsciScintilla& view() { return m_owner.viewOf(*this); }
    /// The editor reports changes of the modified state of the document it shows itself; the
    /// hidden view does not.
    void hiddenModifiedChanged() {
        if (m_owner.m_inEditor != this)
            modifiedChanged();
    }

    TPageDocuments& m_owner;
    QsciDocument m_document;
};

TPageDocuments::TPageDocuments(QsciScintilla& editor)
    : m_editor(editor), m_hidden(std::make_unique<QsciScintilla>()) {
    // The hidden view is never shown and needs no change notifications of its own.
    m_hidden->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0L);
    m_hidden->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1L);
    m_hidden->setUtf8(true);
    m_hidden->setEolMode(QsciScintilla::EolWindows);
    // Changes of the modified state reach the page through the view that made them; a
    // document the editor shows reports through the editor only.
    QObject::connect(&m_editor, &QsciScintilla::modificationChanged, m_hidden.get(), [this] {
        if (m_inEditor)
            m_inEditor->EditorModifiedChanged();
    });
}

TPageDocuments::~TPageDocuments() = default;

std::unique_ptr<TPageText> TPageDocuments::Create() {
    return std::make_unique<TEditorText>(*this);
}

QsciScintilla& TPageDocuments::viewOf(TEditorText& text) {
    if (m_inEditor == &text)
        return m_editor;
    if (m_inHidden != &text) {
        m_hidden->setDocument(text.Document());
        m_inHidden = &text;
    }
    return *m_hidden;
}

void TPageDocuments::forget(TEditorText& text) {
    if (m_inEditor == &text)
        Show(nullptr);
    if (m_inHidden == &text) {
        // Let go at once: the document (and its text) is freed with its page.
        m_hidden->setDocument(m_hiddenEmpty);
        m_inHidden = nullptr;
    }
}

void TPageDocuments::Show(TPageText* text) {
    auto* t = static_cast<TEditorText*>(text);
    if (t == m_inEditor)
        return;
    m_editor.setDocument(t ? t->Document() : m_empty);
    m_inEditor = t;
    // The hidden view need not keep a second view of the document the editor shows.
    if (t && m_inHidden == t) {
        m_hidden->setDocument(m_hiddenEmpty);
        m_inHidden = nullptr;
    }
}

TPageText* TPageDocuments::Shown() const {
    return m_inEditor;
}
