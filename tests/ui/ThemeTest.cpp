// The window on a dark desktop palette (offscreen): with the option on, the editor takes the
// palette's colours and the dark scheme where the colours are the light defaults, a person's own
// colours stay, and a light palette brings back the look the editor always had; with the option
// off nothing changes. Icons are drawn for two device pixels per pixel. With TORVEX_SHOT_DIR
// set, pictures of the dark window with its explorer, results, hint and register viewer.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "explorer/cExplorer.h"
#include "language/cSymDatabase.h"
#include "options/cColorScheme.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/UnitSFR.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"
#include "ui/cImages.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::shot;
using testing_support::waitFor;

namespace {

using Sci = QsciScintillaBase;

/// Windows of their own that stand over the main window (the hint, the register viewer),
/// drawn over it in its pictures.
bool hintOrViewer(const QWidget* top) {
    return top->isWindow() && (top->objectName() == "FormHint" || top->objectName() == "FormSFR");
}

QPalette darkPalette() {
    QPalette p;
    const QColor window(0x2B, 0x2B, 0x2B), base(0x1E, 0x1E, 0x1E), text(0xE0, 0xE0, 0xE0);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x26, 0x4F, 0x78));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6C, 0xB6, 0xFF));
    p.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x60));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

/// WCAG's relative luminance of a colour, and the contrast ratio of two colours (1 to 21).
double luminance(const QColor& c) {
    auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The contrast of a caption with what is painted behind it, read from the window's picture:
/// the background of each column is the area's first row (above the letters), and the text's
/// colour is the pixel that stands out most from the background of its column.
double captionContrast(const QImage& img, const QRect& area) {
    double best = 1;
    for (int x = area.left(); x <= area.right(); ++x) {
        const QColor back = img.pixelColor(x, area.top());
        for (int y = area.top() + 1; y <= area.bottom(); ++y)
            best = std::max(best, contrast(img.pixelColor(x, y), back));
    }
    return best;
}

/// The contrast of an image's most standing-out opaque pixel with the colour behind it.
double imageContrast(const QImage& image, const QColor& back) {
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 200)
                best = std::max(best, contrast(image.pixelColor(x, y), back));
    return best;
}

QColor styleColor(QsciScintilla* e, unsigned msg, int style) {
    const long v = e->SendScintilla(msg, long(style));
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QColor qc(TColorRef c) {
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

class Theme : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        m_lightPalette = QApplication::palette();
        m_style = QApplication::style()->name();
        plat::setAppFolderOverride(testing_support::binDir());
        env.SymbolDatabase.DatabaseFolder = testing_support::binDir();
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        SetMessageDialogHandler([](const QString& text, TMsgDlgType, unsigned) {
            ADD_FAILURE() << "unexpected message box: " << text.toStdString();
            return int(mrCancel);
        });
        env.EditorOptions->FollowDarkPalette = true;
        env.EditorOptions->CodeFolding = true;
        m = std::make_unique<TMainForm>(env);
        m->LoadFromRegistry();
        m->resize(1100, 720);
        m->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m.get()));
        e = m->Editor();
    }
    void TearDown() override {
        QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_lightPalette);
        SetMessageDialogHandler([](const QString&, TMsgDlgType, unsigned) { return int(mrNo); });
        m->close();
        m.reset();
        SetMessageDialogHandler({});
        plat::setAppFolderOverride("");
    }
    void goDark() {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(darkPalette());
        QCoreApplication::processEvents();
    }
    QColor paper() const { return styleColor(e, Sci::SCI_STYLEGETBACK, Sci::STYLE_DEFAULT); }
    QColor commentColor() const { return styleColor(e, Sci::SCI_STYLEGETFORE, SymKind::Comment); }
    QColor stringColor() const { return styleColor(e, Sci::SCI_STYLEGETFORE, SymKind::String); }

    QPalette m_lightPalette;
    QString m_style;
    TEnvironment env;
    std::unique_ptr<TMainForm> m;
    TEditor* e = nullptr;
};

TEST_F(Theme, ADarkPaletteGivesTheDarkSchemeAndOwnColoursStay) {
    ASSERT_FALSE(m->PaletteIsDark());
    EXPECT_EQ(paper(), QColor(Qt::white));
    EXPECT_EQ(commentColor(), qc(Palette::Navy));
    // The person's own string colour.
    m->EditorOptions().AttributeByRegistryName("String")->Foreground = ColorRGB(0xFF, 0x80, 0x00);
    m->ApplyEditorOptions();
    EXPECT_EQ(stringColor(), QColor(0xFF, 0x80, 0x00));

    goDark();
    ASSERT_TRUE(m->PaletteIsDark());
    EXPECT_EQ(paper(), QColor(0x1E, 0x1E, 0x1E));
    EXPECT_EQ(commentColor(), qc(DarkSchemeColor(OptionsAttributes()[0])));
    EXPECT_EQ(stringColor(), QColor(0xFF, 0x80, 0x00));
    // The options still hold the light colours.
    EXPECT_EQ(m->EditorOptions().AttributeByRegistryName("Comment")->Foreground, Palette::Navy);
    // The results list's hot row reads on the dark base.
    EXPECT_GT(QApplication::palette().color(QPalette::Link).lightness(), 128);
    // The fold margin (the third), below the last line, takes the dark window colour.
    auto foldMarginColor = [&] {
        const int x = int(e->SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0L) +
                          e->SendScintilla(Sci::SCI_GETMARGINWIDTHN, 1L)) +
                      int(e->SendScintilla(Sci::SCI_GETMARGINWIDTHN, 2L)) / 2;
        const QImage img = e->grab().toImage();
        return img.pixelColor(x, img.height() - 30);
    };
    EXPECT_EQ(foldMarginColor().name(), darkPalette().color(QPalette::Window).name());

    // Back to light: the look the editor always had.
    QApplication::setPalette(m_lightPalette);
    QCoreApplication::processEvents();
    EXPECT_EQ(paper(), QColor(Qt::white));
    EXPECT_EQ(commentColor(), qc(Palette::Navy));
    EXPECT_EQ(foldMarginColor().name(), m_lightPalette.color(QPalette::Window).name());
}

TEST_F(Theme, WithTheOptionOffADarkPaletteChangesNothing) {
    m->EditorOptions().FollowDarkPalette = false;
    m->ApplyEditorOptions();
    goDark();
    EXPECT_EQ(paper(), QColor(Qt::white));
    EXPECT_EQ(commentColor(), qc(Palette::Navy));
}

TEST_F(Theme, MenuBarToolbarAndTitlesReadOnTheDockInBothPalettes) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QPalette light = QApplication::style()->standardPalette();
    m->ApplyShowCaptions(true);
    m->ShowExplorerPanel();
    m->SetProgramTitle("Blink.bas", false);
    for (bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark palette" : "light palette");
        QApplication::setPalette(dark ? darkPalette() : light);
        QCoreApplication::processEvents();
        ASSERT_EQ(m->PaletteIsDark(), dark);
        const QImage img = m->grab().toImage();
        auto inWindow = [&](const QWidget* w, QRect r) {
            return QRect(w->mapTo(m.get(), r.topLeft()), r.size());
        };
        // "File" on the menu bar, where the dock's gradient starts.
        QMenuBar* bar = m->menuBar();
        const QRect file = inWindow(bar, bar->actionGeometry(m->MenuFile()->menuAction()));
        EXPECT_GE(captionContrast(img, file), 4.5) << "File";
        // The captions beside the first toolbars' images ("New", "Compile").
        for (auto [toolbar, name] : {std::pair{m->ToolbarStandard(), ActionName::FileNew},
                                     std::pair{m->ToolbarCompile(), ActionName::Compile}}) {
            QWidget* button = toolbar->widgetForAction(m->Action(name));
            ASSERT_NE(button, nullptr) << name;
            QRect text = inWindow(button, button->rect());
            text.setLeft(text.left() + toolbar->iconSize().width() + 4);
            ASSERT_GT(text.width(), 8) << name;
            EXPECT_GE(captionContrast(img, text), 4.5) << name;
        }
        // The panels' titles continue the dock's gradient.
        for (const char* panel : {"PanelDockExplorer", "PanelDockProgram"}) {
            QLabel* caption = nullptr;
            for (QLabel* l : m->findChild<QWidget*>(panel)->findChildren<QLabel*>())
                if (!caption && !l->text().isEmpty())
                    caption = l; // the title's, which comes first
            ASSERT_NE(caption, nullptr) << panel;
            EXPECT_GE(captionContrast(img, inWindow(caption, caption->rect())), 4.5) << panel;
        }
        // The titles' Close buttons, whose images are only lines.
        for (const char* name : {"SpeedExplorerClose", "SpeedProgramClose"}) {
            QToolButton* button = nullptr;
            for (QToolButton* b : m->findChildren<QToolButton*>())
                if (b->defaultAction() && b->defaultAction()->objectName() == name)
                    button = b;
            ASSERT_NE(button, nullptr) << name;
            EXPECT_GE(captionContrast(img, inWindow(button, button->rect())), 4.5) << name;
        }
        // Images that are only lines keep the contrast of graphics (3) with the window.
        const QColor window = QApplication::palette().color(QPalette::Window);
        for (const char* name : {"undo", "redo", "cut", "close", "dropdown"}) {
            EXPECT_GE(imageContrast(TorvexIcon(name).pixmap(16, 16).toImage(), window), 3.0)
                << name;
        }
        // So do the status bar's images, on the window colour.
        for (QLabel* label : m->statusBar()->findChildren<QLabel*>()) {
            if (!label->pixmap().isNull()) {
                EXPECT_GE(imageContrast(label->pixmap().toImage(), window), 3.0)
                    << "status image " << label->objectName().toStdString();
            }
        }
        if (dark)
            shot(*m, "dark-dock");
    }
}

TEST_F(Theme, IconsAreDrawnForTwoDevicePixelsPerPixel) {
    for (const char* name : {"compile", "open", "find"}) {
        const QIcon icon = TorvexIcon(name);
        const QPixmap pm = icon.pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(pm.size(), QSize(32, 32)) << name;
        EXPECT_EQ(pm.devicePixelRatio(), 2.0) << name;
    }
    const QPixmap node =
        TFormExplorer::NodeImage(ExplorerImage::Variable).pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(node.size(), QSize(32, 32));
}

TEST_F(Theme, PictureOfTheDarkWindow) {
    goDark();
    e->SendScintilla(Sci::SCI_SETTEXT, uintptr_t(0),
                     "' blink a LED\r\n' on PORTB.0\r\nDevice 16F877A\r\nDim Counter As Byte\r\n"
                     "Symbol LED = PORTB.0\r\nMain:\r\nFor Counter = 0 To 9\r\n"
                     "  If Counter = 5 Then\r\n    High LED\r\n  Else\r\n    Low LED\r\n"
                     "  EndIf\r\n  DelayMS 100 : Print \"x = \", Dec Counter\r\nNext\r\n"
                     "GoTo Main\r\n");
    m->ExplorerLink()->RequestParse();
    ASSERT_TRUE(waitFor([&] { return m->ExplorerLink()->OutlineCurrent(); }, 30000));
    m->ShowResultsPanel(TResultsFace::Messages);
    e->setFocus();
    e->setCursorPosition(8, 8);
    QTest::keyClick(e, Qt::Key_Space);
    QCoreApplication::processEvents();
    // A register of the device in the register viewer.
    const TExplorerItem* reg = nullptr;
    std::function<void(const TExplorerItem&)> find = [&](const TExplorerItem& it) {
        for (int i = 0; i < it.ChildCount() && !reg; ++i) {
            if (it.Child(i)->HasSfr() && it.Child(i)->Name == "PORTB")
                reg = it.Child(i);
            find(*it.Child(i));
        }
    };
    find(m->ExplorerLink()->ModelOf(*m->ActivePage()).Root());
    if (reg)
        m->ShowRegister(reg->Sfr());
    QCoreApplication::processEvents();
    shot(*m, "dark-window", hintOrViewer);
    if (m->FormSFR())
        shot(*m->FormSFR(), "dark-register-viewer", hintOrViewer);
}

} // namespace
