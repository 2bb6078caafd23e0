// The "Options" dialog on real widgets (offscreen): what it shows, live edits, OK and Cancel.

#include "QtTestSupport.h"
#include "language/cSymDatabase.h"
#include "ui/UnitEditorOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>
#include <gtest/gtest.h>

using testing_support::qtApp;

namespace {

using Sci = QsciScintillaBase;

template <typename T> T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

/// The database the dialog's options and keyword formatting belong to.
struct FormatGuard {
    TSymDatabase db;
};

} // namespace

TEST(EditorOptionsDialog, ShowsTheSettings) {
    qtApp();
    FormatGuard guard;
    guard.db.SymbolFormat = 1;
    TEditorOptions options{guard.db};
    options.Author = "Ada";
    options.Copyright = "Halvern";
    options.AutoError = false;
    options.TabWidth = 6;
    TFormEditorOptions dlg(options, guard.db);
    dlg.FillControls();

    EXPECT_EQ(dlg.windowTitle(), "Options");
    QTabWidget* pages = dlg.Pages();
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(2), "Program Header");
    EXPECT_FALSE(pages->isTabVisible(TFormEditorOptions::PageOnlineUpdate));
    EXPECT_TRUE(pages->isTabVisible(TFormEditorOptions::PageHighlighter));

    EXPECT_FALSE(child<QCheckBox>(dlg, "AutoError")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dlg, "OpenLastFile")->isChecked());
    EXPECT_EQ(child<QCheckBox>(dlg, "OpenLastFile")->text(),
              "Open last file(s) when application starts");
    EXPECT_EQ(child<QSpinBox>(dlg, "TabWidth")->value(), 6);
    EXPECT_EQ(child<QSpinBox>(dlg, "RightGutterWidth")->value(), 80);
    EXPECT_EQ(child<QSpinBox>(dlg, "RightGutterWidth")->maximum(), 160);
    EXPECT_TRUE(child<QRadioButton>(dlg, "FormatDefault")->isChecked());
    EXPECT_EQ(child<QLineEdit>(dlg, "Author")->text(), "Ada");
    // A default folder that does not exist shows the program folder.
    EXPECT_FALSE(child<QLabel>(dlg, "DefaultSourceFolder")->text().isEmpty());

    // The header preview names UNTITLED.BAS with the author and the copyright notice.
    const QString preview = dlg.HeaderPreviewText();
    EXPECT_TRUE(preview.contains("'*  Name    : UNTITLED.BAS ")) << preview.toStdString();
    EXPECT_TRUE(preview.contains("'*  Author  : Ada "));
    EXPECT_TRUE(
        preview.contains(QString("Copyright (c) %1 Halvern").arg(QDate::currentDate().year())));

    // The attribute list, its first entry selected, and the sample.
    auto* list = child<QListWidget>(dlg, "AttributeList");
    ASSERT_EQ(list->count(), 19);
    EXPECT_EQ(list->item(3)->text(), "Keyword (ASM)");
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(child<QComboBox>(dlg, "AttributeColor")->currentText(), "Navy");
    EXPECT_TRUE(child<QCheckBox>(dlg, "StyleItalic")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dlg, "StyleBold")->isChecked());
    EXPECT_EQ(child<QComboBox>(dlg, "FontSize")->currentText(), "10 pt");
    QsciScintilla* sample = dlg.SampleEditor();
    EXPECT_TRUE(sample->isReadOnly());
    EXPECT_EQ(sample->lines(), 12);
    EXPECT_EQ(sample->text(2).trimmed(), "device 16F877");
    EXPECT_TRUE(guard.db.FindSymbol("16F877") != nullptr);
    sample->SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
    EXPECT_EQ(sample->SendScintilla(Sci::SCI_GETSTYLEAT, 0L), long(SymKind::Comment));

    // TORVEX_SHOT_DIR=<folder> keeps a picture of each page for a look by eye.
    if (const char* dir = std::getenv("TORVEX_SHOT_DIR")) {
        dlg.resize(760, 560);
        dlg.show();
        for (int i = 0; i < 3; ++i) {
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
            dlg.grab().save(QString("%1/options-%2.png").arg(dir).arg(i));
        }
    }

    EXPECT_STREQ(TFormEditorOptions::HelpTopic(1), "ide_TabHighlighter.htm");
    EXPECT_STREQ(TFormEditorOptions::HelpTopic(2), "ide_TabHeader.htm");
}

TEST(EditorOptionsDialog, LiveEditsOkAndCancel) {
    qtApp();
    FormatGuard guard;
    guard.db.SymbolFormat = 1;
    TEditorOptions options{guard.db};
    options.Highlighter.StringAttri->Foreground = 0x123456;
    options.ConnectionMode = 0xA000;
    TFormEditorOptions dlg(options, guard.db);
    dlg.FillControls();
    auto* list = child<QListWidget>(dlg, "AttributeList");
    auto* color = child<QComboBox>(dlg, "AttributeColor");
    auto* bold = child<QCheckBox>(dlg, "StyleBold");

    // A colour that is not a choice shows "Black" and stays until a colour is picked.
    list->setCurrentRow(14); // "String"
    EXPECT_EQ(list->currentItem()->text(), "String");
    EXPECT_EQ(color->currentText(), "Black");
    bold->setChecked(true);
    EXPECT_EQ(dlg.Working().Highlighter.StringAttri->Foreground, 0x123456u);
    EXPECT_EQ(dlg.Working().Highlighter.StringAttri->Style, FontStyle::Bold);
    // Picking Red colours the comment style of the sample at once.
    list->setCurrentRow(0);
    color->setCurrentIndex(4);
    emit color->activated(4);
    EXPECT_EQ(dlg.Working().Highlighter.CommentAttri->Foreground, 0x0000FFu);
    EXPECT_EQ(dlg.SampleEditor()->SendScintilla(Sci::SCI_STYLEGETFORE, long(SymKind::Comment)),
              0x0000FFL);
    EXPECT_EQ(options.Highlighter.CommentAttri->Foreground, Palette::Navy); // not yet taken over

    // The keyword formatting changes at once; Cancel puts it back.
    int repaints = 0;
    dlg.OnSymbolFormatChange = [&] { ++repaints; };
    child<QRadioButton>(dlg, "FormatUpper")->click();
    EXPECT_EQ(guard.db.SymbolFormat, 3);
    EXPECT_EQ(repaints, 1);
    dlg.RestoreSymbolFormat();
    EXPECT_EQ(guard.db.SymbolFormat, 1);
    EXPECT_EQ(repaints, 2);

    // OK takes everything over.
    child<QRadioButton>(dlg, "FormatAsTyped")->click();
    child<QCheckBox>(dlg, "AutoError")->setChecked(false);
    child<QCheckBox>(dlg, "SymbolAutoChange")->setChecked(false);
    child<QLineEdit>(dlg, "Author")->setText("Grace");
    child<QSpinBox>(dlg, "TabWidth")->setValue(3);
    dlg.TakeOver();
    EXPECT_FALSE(options.AutoError);
    EXPECT_EQ(options.Author, "Grace");
    EXPECT_EQ(options.TabWidth, 3);
    EXPECT_EQ(options.Highlighter.CommentAttri->Foreground, 0x0000FFu);
    EXPECT_EQ(options.Highlighter.StringAttri->Foreground, 0x123456u);
    EXPECT_EQ(options.ConnectionMode, 0xE000); // A000 comes back as manual
    EXPECT_EQ(guard.db.SymbolFormat, 0);
    EXPECT_FALSE(guard.db.SymbolAutoChange);
}

TEST(EditorOptionsDialog, AMissingFontFallsBackToAFixedFontThatTheDialogShows) {
    qtApp();
    FormatGuard guard;
    for (const char* stored : {"No Such Font Anywhere", "Courier New"}) {
        if (QFontDatabase::hasFamily(stored))
            continue; // installed here: nothing falls back
        TEditorOptions options{guard.db};
        options.FontName = stored;
        const QFont used = EditorFont(options);
        // A family that exists and draws every character the same width.
        EXPECT_TRUE(QFontDatabase::hasFamily(used.family())) << used.family().toStdString();
        // Measured rather than asked: fontconfig leaves the spacing of some monospaced families
        // (those with a few double-width signs) unset, so Qt does not call them fixed pitch.
        const QFontMetrics metrics(used);
        for (const QChar c : QStringLiteral("iW.M0_ "))
            EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QChar('x')))
                << used.family().toStdString() << " '" << QString(c).toStdString() << "'";
        EXPECT_EQ(QFontInfo(used).family(), used.family());
        EXPECT_EQ(used.pointSize(), options.FontSize);
        TFormEditorOptions dlg(options, guard.db);
        dlg.FillControls();
        EXPECT_EQ(child<QComboBox>(dlg, "FontName")->currentText(), used.family()) << stored;
    }
    // An installed font is used as it is.
    const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    TEditorOptions options{guard.db};
    options.FontName = fixed.toStdString();
    EXPECT_EQ(EditorFont(options).family(), fixed);
}
