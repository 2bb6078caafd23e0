#pragma once
// The editor's lexer: paints a QsciScintilla document with the BASIC highlighter (TSynTorvex).
// Each symbol kind has a style whose colour, background and font come from the highlighter's
// attributes; keyword formatting and declared-name spelling are shown through case-forcing
// styles, since the editor cannot display text other than what is stored. A line that ends
// inside a block comment has its line end painted in a style of its own, so an edit restyles
// only from its line without a per-line state beside the text (four more bytes for each line
// of a large file).

#include "language/SynHighlighterTORVEX.h"
#include "language/cFoldLevels.h"

#include <Qsci/qscilexercustom.h>

#include <QColor>
#include <QFont>
#include <string>

class TTorvexLexer : public QsciLexerCustom {
    Q_OBJECT

public:
    /// How a token's display spelling differs from its stored bytes.
    enum class TCaseVariant : int { None = 0, Upper = 1, Lower = 2, Camel = 3 };

    /// First style of the case-forcing variants; style = kVariantBase + kind * 3 + variant - 1.
    static constexpr int kVariantBase = 64;
    /// Style of the line-end bytes of a line that ends inside a block comment (no token of
    /// the highlighter has this kind).
    static constexpr int kOpenCommentEnd = SymKind::Eol;

    /// The highlighter is not owned and must outlive the lexer.
    explicit TTorvexLexer(TSynTorvex& highlighter, QObject* parent = nullptr);

    const char* language() const override { return "TORVEX"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;
    const char* wordCharacters() const override;
    int styleBitsNeeded() const override { return 8; }
    bool caseSensitive() const override { return false; }

    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;

    /// The state the line starts in, as the lexer left it at the end of the line before (which
    /// must be styled already).
    static TRangeState RangeAtLineStart(QsciScintilla& editor, long line);

    /// Style of a token of the given kind shown in the given case variant.
    static int StyleOf(uint8_t kind, TCaseVariant variant = TCaseVariant::None);
    /// How display differs from raw (both the same length).
    static TCaseVariant VariantOf(std::string_view raw, std::string_view display);

    /// The font every style starts from (attributes add bold, italic and so on).
    void SetBaseFont(const QFont& font);
    QFont BaseFont() const { return m_baseFont; }
    /// Colours used where an attribute leaves its colour unset.
    void SetDefaultColors(const QColor& text, const QColor& paper);

    /// Pushes the highlighter's current attributes and the case variants into the editor.
    void ApplyAttributes();
    /// Restyles the visible lines (after a change of declared names, device or core), keeping
    /// the lines above as they are.
    void RestyleVisible();
    /// Restyles everything from the first line to the end of the visible lines (after a
    /// change of keyword formatting or of a setting that affects every line).
    void RestyleAll();

    TSynTorvex& Highlighter() { return m_hl; }

    /// Works out fold levels while styling (the fold state kept in each line's state while it
    /// is on); turning it on restyles from the first line.
    void SetFolding(bool on);
    bool Folding() const { return m_folding; }

    void setEditor(QsciScintilla* editor) override;

private:
    void applyTextCase();
    int styleForToken() const;

    TSynTorvex& m_hl;
    QFont m_baseFont;
    QColor m_defaultText{Qt::black};
    QColor m_defaultPaper{Qt::white};
    std::string m_wordChars;
    QsciScintilla* m_caseAppliedTo = nullptr;
    bool m_folding = false;
    TFoldScanner m_fold;
};
