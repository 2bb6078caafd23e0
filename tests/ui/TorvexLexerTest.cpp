// The lexer in a real QsciScintilla on the offscreen platform: the style of each token kind,
// the block-comment state carried in line states across edits, case-forcing styles for the
// keyword formatting, and attributes turned into editor styles.

#include "ui/TorvexLexer.h"

#include "TestSupport.h"
#include "platform/FileUtil.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using SB = QsciScintillaBase;

const char* kDb = R"(DATABASE
KEY ("Print", "High", "Dim", "As", "Byte", "For", "To", "Next") HIGHLIGHTER = Keyword ENDKEY
KEY ("$define", "#include") HIGHLIGHTER = KeywordPreprocessor ENDKEY
KEY ("Device", "Xtal") HIGHLIGHTER = KeywordImportant ENDKEY
KEY ("LCD_DTPin") HIGHLIGHTER = KeywordDeclare ENDKEY
KEY ("movlw", "MOVWF") HIGHLIGHTER = KeywordAsm ENDKEY
KEY ("16F877A") HIGHLIGHTER = KeywordDevice ENDKEY
KEY ("MyCmd") HIGHLIGHTER = KeywordUser ENDKEY
KEY ("SYS_ACC0") HIGHLIGHTER = KeywordInternalVariable ENDKEY
END DATABASE
)";

QApplication& app() {
    static int argc = 1;
    static char name[] = "test_ui_lexer";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

struct Editor {
    TDeclaredNames doc;
    TSymDatabase db{"", ""};
    TSynTorvex hl{&db};
    std::unique_ptr<QsciScintilla> ed;
    TTorvexLexer* lexer = nullptr;

    Editor() {
        app();
        EXPECT_TRUE(db.LoadText(kDb));
        db.DocumentSymbols = &doc;
        db.AddDocumentSymbol("PORTB", SymKind::SFR);
        db.AddDocumentSymbol("RB0", SymKind::SFRBitname);
        db.AddDocumentSymbol("MyVar", SymKind::Identifier);
        db.AddDocumentSymbol("Counter", SymKind::Identifier);
        db.AddDocumentSymbol("MyMacro", SymKind::Macro);
        db.AddDocumentSymbol("DEBUG_ON", SymKind::PreprocessorDefine);
        ed = std::make_unique<QsciScintilla>();
        ed->resize(640, 400);
        lexer = new TTorvexLexer(hl, ed.get());
        ed->setLexer(lexer);
        lexer->ApplyAttributes();
    }
    void setText(const std::string& t) {
        ed->setText(QString::fromLatin1(t.data(), int(t.size())));
        colourise();
    }
    void colourise() { ed->SendScintilla(SB::SCI_COLOURISE, 0L, -1L); }
    std::string text() const { return ed->text().toStdString(); }
    // Style of the byte where `needle` starts (the n-th occurrence).
    int styleAt(const std::string& needle, int n = 0) const {
        std::string t = text();
        size_t p = t.find(needle);
        while (n-- > 0 && p != std::string::npos)
            p = t.find(needle, p + 1);
        EXPECT_NE(p, std::string::npos) << needle;
        return int(ed->SendScintilla(SB::SCI_GETSTYLEAT, long(p)));
    }
    // Every byte of the occurrence has the same style.
    bool uniform(const std::string& needle) const {
        std::string t = text();
        size_t p = t.find(needle);
        int s = int(ed->SendScintilla(SB::SCI_GETSTYLEAT, long(p)));
        for (size_t i = 1; i < needle.size(); ++i)
            if (ed->SendScintilla(SB::SCI_GETSTYLEAT, long(p + i)) != s)
                return false;
        return true;
    }
    /// 1 when the line ends inside a block comment (its line end has the open-comment style).
    long lineState(long line) const {
        const long next = ed->SendScintilla(SB::SCI_POSITIONFROMLINE, line + 1);
        return next > 0 && ed->SendScintilla(SB::SCI_GETSTYLEAT, next - 1) ==
                               TTorvexLexer::kOpenCommentEnd
                   ? 1
                   : 0;
    }
};

const char* kSample = "' comment line\r\n"
                      "#include \"lcd.inc\"\r\n"
                      "Device 16F877A\r\n"
                      "Dim MyVar As Byte\r\n"
                      "MyVar = $FF + %1010 + 255\r\n"
                      "PORTB.0 = RB0\r\n"
                      "@ movlw 5 ; asm line\r\n"
                      "Print \"text\" : High PORTB\r\n"
                      "(* a block\r\n"
                      "   comment *) MyCmd LCD_DTPin\r\n"
                      "MyMacro DEBUG_ON SYS_ACC0 {\r\n";

} // namespace

TEST(TorvexLexer, EachTokenKindGetsItsStyle) {
    Editor e;
    e.setText(kSample);
    struct Want {
        const char* text;
        int kind;
        int n = 0;
    };
    const Want wants[] = {
        {"' comment line", SymKind::Comment},
        {"#include", SymKind::Preprocessor},
        {"\"lcd.inc\"", SymKind::String},
        {"Device", SymKind::Important},
        {"16F877A", SymKind::Device},
        {"Dim", SymKind::Keyword},
        {"MyVar", SymKind::Identifier},
        {"$FF", SymKind::NumberHex},
        {"%1010", SymKind::NumberBin},
        {"255", SymKind::Number},
        {"=", SymKind::Symbol},
        {"PORTB", SymKind::SFR},
        {"RB0", SymKind::SFRBitname},
        {"@ movlw 5 ", SymKind::AsmLine},
        {"; asm line", SymKind::Comment},
        {"\"text\"", SymKind::String},
        {"(* a block", SymKind::Comment},
        {"   comment *)", SymKind::Comment},
        {"MyCmd", SymKind::UserKeyword},
        {"LCD_DTPin", SymKind::Declare},
        {"MyMacro", SymKind::Macro},
        {"DEBUG_ON", SymKind::PreprocessorDefine},
        {"SYS_ACC0", SymKind::InternalVariable},
        {"{", SymKind::Unknown},
        {" ", SymKind::Space, 2}, // the blank after #include
    };
    for (const auto& w : wants) {
        EXPECT_EQ(e.styleAt(w.text, w.n), w.kind) << w.text;
        EXPECT_TRUE(e.uniform(w.text)) << w.text;
    }
    // Line ends are styled as space.
    EXPECT_EQ(e.ed->SendScintilla(SB::SCI_GETSTYLEAT, long(e.text().find("\r\n"))), 9);
    EXPECT_EQ(e.lineState(8), 1); // inside the block comment at the end of "(* a block"
    EXPECT_EQ(e.lineState(9), 0);
}

TEST(TorvexLexer, EditsCarryTheBlockCommentState) {
    Editor e;
    e.setText("x = 1\r\nPrint x\r\ny = 2\r\nHigh y\r\n");
    EXPECT_EQ(e.styleAt("Print"), SymKind::Keyword);
    // Opening a block comment on line 0 turns the following lines into comment.
    e.ed->insertAt("(* ", 0, 0);
    e.colourise();
    EXPECT_EQ(e.styleAt("Print"), SymKind::Comment);
    EXPECT_EQ(e.styleAt("High"), SymKind::Comment);
    for (long l = 0; l < 4; ++l)
        EXPECT_EQ(e.lineState(l), 1) << l;
    // Closing it on line 2 gives the rest back.
    e.ed->insertAt("*) ", 2, 0);
    e.colourise();
    EXPECT_EQ(e.styleAt("Print"), SymKind::Comment);
    EXPECT_EQ(e.styleAt("y = 2"), SymKind::Identifier);
    EXPECT_EQ(e.styleAt("High"), SymKind::Keyword);
    EXPECT_EQ(e.lineState(1), 1);
    EXPECT_EQ(e.lineState(2), 0);
    // Removing the opener restores the first styles.
    e.ed->setSelection(0, 0, 0, 3);
    e.ed->removeSelectedText();
    e.colourise();
    EXPECT_EQ(e.styleAt("Print"), SymKind::Keyword);
    EXPECT_EQ(e.lineState(0), 0);
}

TEST(TorvexLexer, TypingRestylesFromTheEditedLineOnly) {
    Editor e;
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "Print MyVar ' line " + std::to_string(i) + "\r\n";
    e.ed->setText(QString::fromLatin1(big.data(), int(big.size())));
    e.ed->show();
    QApplication::processEvents();
    // Only what is visible has been styled.
    const long endStyled = e.ed->SendScintilla(SB::SCI_GETENDSTYLED);
    EXPECT_LT(endStyled, long(big.size()) / 10);
    EXPECT_GT(endStyled, 0);
    // Typing near the top keeps styling bounded to the visible area.
    e.ed->setCursorPosition(5, 0);
    e.ed->SendScintilla(SB::SCI_ADDTEXT, 2L, "(*");
    QApplication::processEvents();
    e.ed->repaint();
    EXPECT_LT(e.ed->SendScintilla(SB::SCI_GETENDSTYLED), long(big.size()) / 10);
    EXPECT_EQ(e.lineState(5), 1);
    // Lines further down are styled, with the carried state, once they are needed.
    e.colourise();
    EXPECT_EQ(e.lineState(19999), 1);
    // The state travels in the styles: nothing is kept for each line beside them.
    EXPECT_EQ(e.ed->SendScintilla(SB::SCI_GETMAXLINESTATE), 0);
    EXPECT_EQ(e.ed->SendScintilla(SB::SCI_GETSTYLEAT, long(big.size()) - 8), SymKind::Comment);
}

TEST(TorvexLexer, KeywordFormattingUsesCaseStyles) {
    Editor e;
    e.db.SymbolFormat = 3; // upper case
    e.setText("print x\r\nmovlw 5\r\nmyvar = portb + counter\r\nasm\r\n");
    const int upperKw = TTorvexLexer::StyleOf(SymKind::Keyword, TTorvexLexer::TCaseVariant::Upper);
    EXPECT_EQ(e.styleAt("print"), upperKw);
    EXPECT_EQ(e.ed->SendScintilla(SB::SCI_STYLEGETCASE, long(upperKw)), long(SB::SC_CASE_UPPER));
    EXPECT_EQ(e.styleAt("movlw"),
              TTorvexLexer::StyleOf(SymKind::AsmKeyword, TTorvexLexer::TCaseVariant::Upper));
    // Declared names in their declared spelling where a case style can show it: Counter is
    // capitalised and PORTB upper case; MyVar has no such style and keeps its stored bytes.
    EXPECT_EQ(e.styleAt("counter"),
              TTorvexLexer::StyleOf(SymKind::Identifier, TTorvexLexer::TCaseVariant::Camel));
    EXPECT_EQ(e.styleAt("myvar"), SymKind::Identifier);
    EXPECT_EQ(e.styleAt("portb"),
              TTorvexLexer::StyleOf(SymKind::SFR, TTorvexLexer::TCaseVariant::Upper));
    // The stored text never changes.
    EXPECT_EQ(e.text(), "print x\r\nmovlw 5\r\nmyvar = portb + counter\r\nasm\r\n");

    e.db.SymbolFormat = 1; // database spelling: Print, movlw as written in the file
    e.lexer->RestyleAll();
    EXPECT_EQ(e.styleAt("print"),
              TTorvexLexer::StyleOf(SymKind::Keyword, TTorvexLexer::TCaseVariant::Camel));
    EXPECT_EQ(e.styleAt("movlw"), SymKind::AsmKeyword);
    e.db.SymbolFormat = 0;
    e.db.SymbolAutoChange = false;
    e.lexer->RestyleAll();
    EXPECT_EQ(e.styleAt("print"), SymKind::Keyword);
    EXPECT_EQ(e.styleAt("myvar"), SymKind::Identifier);
    EXPECT_EQ(e.styleAt("counter"), SymKind::Identifier);
}

TEST(TorvexLexer, VariantOfSpellings) {
    using V = TTorvexLexer::TCaseVariant;
    EXPECT_EQ(TTorvexLexer::VariantOf("print", "print"), V::None);
    EXPECT_EQ(TTorvexLexer::VariantOf("print", "PRINT"), V::Upper);
    EXPECT_EQ(TTorvexLexer::VariantOf("PRINT", "print"), V::Lower);
    EXPECT_EQ(TTorvexLexer::VariantOf("print", "Print"), V::Camel);
    EXPECT_EQ(TTorvexLexer::VariantOf("lcd_dtpin", "Lcd_Dtpin"), V::Camel);
    EXPECT_EQ(TTorvexLexer::VariantOf("lcd_dtpin", "LCD_DTPin"), V::None); // not showable
    EXPECT_EQ(TTorvexLexer::VariantOf("abc", "ab"), V::None);
}

TEST(TorvexLexer, AttributesBecomeStyles) {
    Editor e;
    e.hl.SFRAttri->Foreground = Palette::Green;
    e.hl.CommentAttri->Background = ColorRGB(255, 255, 200);
    e.hl.KeyAttri->Style = FontStyle::Bold | FontStyle::Underline;
    e.lexer->ApplyAttributes();
    auto fore = [&](int s) { return e.ed->SendScintilla(SB::SCI_STYLEGETFORE, long(s)); };
    auto back = [&](int s) { return e.ed->SendScintilla(SB::SCI_STYLEGETBACK, long(s)); };
    // The editor passes font weights through; anything above normal is bold.
    auto bold = [&](int s) {
        return std::abs(e.ed->SendScintilla(SB::SCI_STYLEGETWEIGHT, long(s))) > 400;
    };
    auto italic = [&](int s) { return e.ed->SendScintilla(SB::SCI_STYLEGETITALIC, long(s)) != 0; };
    auto under = [&](int s) {
        return e.ed->SendScintilla(SB::SCI_STYLEGETUNDERLINE, long(s)) != 0;
    };
    // Scintilla colours have red in the low byte, like the stored attribute colours.
    EXPECT_EQ(fore(SymKind::SFR), long(Palette::Green));
    EXPECT_EQ(fore(SymKind::Comment), long(Palette::Navy));
    EXPECT_TRUE(italic(SymKind::Comment));
    EXPECT_EQ(back(SymKind::Comment), long(ColorRGB(255, 255, 200)));
    EXPECT_EQ(back(SymKind::Identifier), long(ColorRGB(255, 255, 255)));
    EXPECT_EQ(fore(SymKind::Identifier), long(Palette::Black));
    EXPECT_TRUE(bold(SymKind::Keyword));
    EXPECT_TRUE(under(SymKind::Keyword));
    EXPECT_TRUE(bold(TTorvexLexer::StyleOf(SymKind::Keyword, TTorvexLexer::TCaseVariant::Upper)));
    EXPECT_EQ(fore(SymKind::Important), long(Palette::Red));
    EXPECT_EQ(fore(SymKind::Declare), long(Palette::Maroon));
    EXPECT_EQ(fore(SymKind::String), long(Palette::Green));
    EXPECT_FALSE(bold(SymKind::Identifier));
    // Unknown bytes use the symbol attribute.
    e.hl.SymbolAttri->Foreground = ColorRGB(1, 2, 3);
    e.lexer->ApplyAttributes();
    EXPECT_EQ(fore(SymKind::Unknown), long(ColorRGB(1, 2, 3)));
    EXPECT_EQ(e.lexer->description(SymKind::Keyword), "Reserved word");
    // The line end of a line inside a block comment looks like the comment.
    EXPECT_EQ(e.lexer->description(TTorvexLexer::kOpenCommentEnd), "Comment (line end)");
    EXPECT_EQ(fore(TTorvexLexer::kOpenCommentEnd), fore(SymKind::Comment));
    EXPECT_EQ(back(TTorvexLexer::kOpenCommentEnd), back(SymKind::Comment));
    EXPECT_EQ(e.lexer->description(200), "");
    EXPECT_STREQ(e.lexer->language(), "TORVEX");
    EXPECT_EQ(std::string(e.lexer->wordCharacters()), TSynTorvex::GetIdentChars());
}

TEST(TorvexLexer, Screenshot) {
    // Writes a PNG of the sample for a visual check when TORVEX_SHOT_DIR names a folder.
    const char* dir = std::getenv("TORVEX_SHOT_DIR");
    if (!dir)
        GTEST_SKIP() << "set TORVEX_SHOT_DIR to write lexer.png";
    Editor e;
    e.hl.SFRAttri->Foreground = Palette::Green; // as the main window sets it
    e.lexer->ApplyAttributes();
    e.db.SymbolFormat = 1;
    e.ed->setMarginWidth(0, 0);
    e.ed->resize(560, 260);
    e.setText(std::string(kSample) + "For MyVar = 0 To 10 : Next\r\n");
    e.ed->show();
    QApplication::processEvents();
    QPixmap shot = e.ed->grab();
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/lexer.png"));
}
