/*
 * Runs the editor Options dialog: four tabbed pages are built once, and each exec edits a working
 * copy (m_work) of the caller's TEditorOptions, so Cancel leaves the caller's settings untouched.
 * exec fills the controls from the options, runs modally, then either copies the controls back
 * into the options and the symbol database or restores the keyword format. Plain check boxes are
 * described by name tables, so filling and taking over walk the same list and find each box by its
 * object name. The keyword format is the exception: it goes into the database at once so the
 * sample shows it. m_filling mutes the change handlers while code sets the controls.
 */
#include "ui/UnitEditorOptions.h"

#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "shell/cFileHeader.h"
#include "shell/cHelp.h"
#include "ui/TorvexLexer.h"
#include "ui/cDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

namespace {

// One check box tied to a bool field of TEditorSettings; FillControls reads s.*member into the box
// and TakeOver writes the box back through the same pointer.
struct BoolSetting {
    const char* name;
    const char* caption;
    // Pointer-to-member, so a single table entry serves both directions without per-setting code.
    bool TEditorSettings::*member;
};

// The Environment group's boxes, created in this order by buildGeneral.
const BoolSetting kEnvironmentChecks[] = {
    {"AutoError", "Automatically jump to first compilation error", &TEditorSettings::AutoError},
    {"OpenLastFile", "Open last file(s) when application starts", &TEditorSettings::OpenLastFile},
    {"ClearUndo", "Clear undo history after successful compile", &TEditorSettings::ClearUndo},
    {"FullSummary", "Display full summary after successful compile", &TEditorSettings::FullSummary},
    {"FullTitleFilename", "Display full filename path in application title bar",
     &TEditorSettings::FullTitleFilename},
    {"FileChangePrompt", "Prompt if file reload required", &TEditorSettings::FileChangePrompt},
    {"AutoSelect", "Automatically select variable on code explorer click",
     &TEditorSettings::AutoSelect},
    {"CommitFormat", "Commit formatting changes to source code", &TEditorSettings::CommitFormat},
};

// The Editor group's boxes; buildGeneral adds the right gutter row and tab width row after them.
const BoolSetting kEditorChecks[] = {
    {"ShowLineNumbers", "Show line numbers in left gutter", &TEditorSettings::ShowLineNumbers},
    {"ShowParamHint", "Show parameter hints", &TEditorSettings::ShowParamHint},
    {"SmartTab", "Use smart tabs", &TEditorSettings::SmartTab},
    {"SpaceToTab", "Convert tabs to spaces", &TEditorSettings::SpaceToTab},
    {"AutoIndent", "Automatically indent", &TEditorSettings::AutoIndent},
};

// These boxes are created by hand in buildGeneral and buildHeader under the same names; the table
// only lets FillControls and TakeOver reach them, so each name here must match a created object
// name.
const BoolSetting kOtherChecks[] = {
    {"ShowRightGutter", "Show right gutter at", &TEditorSettings::ShowRightGutter},
    {"DefaultSourceEnabled", "Enabled", &TEditorSettings::DefaultSourceEnabled},
    {"HeaderAuto", "Insert automatically into a new document", &TEditorSettings::HeaderAuto},
};

// buildGeneral reads this table by index (0, 1, 2) to put the letter count spin box beside entry
// 1, so reordering it moves that spin box.
const BoolSetting kAidChecks[] = {
    {"CodeFolding", "Fold blocks (fold margin, Fold All and Unfold All)",
     &TEditorSettings::CodeFolding},
    {"AutoComplete", "Offer completions while typing, after", &TEditorSettings::AutoComplete},
    {"FollowDarkPalette", "Use dark editor colours when the desktop is dark",
     &TEditorSettings::FollowDarkPalette},
};

// The highlighter preview text; FillControls adds "16F877" as a device keyword so that line is
// styled as a device.
const char* const kSampleLines[] = {
    "' sample comment",  "include \"program.bas\"", "device 16F877", "xtal = 20",
    "dim MyVar as byte", "dim LED as PORTB.2",      "high LED",      "MyVar = 255",
    "MyVar = $FF",       "MyVar = %11111111",       "Movlw 0",       "Movwf MyVar",
};

/// The keyword formatting values of the radio buttons, in their order on the page.
const struct {
    // Object name of the radio button.
    const char* name;
    const char* caption;
    // The button id in m_format and the value stored as SymbolFormat; the page order differs from
    // value order, e.g. "Uppercase" is 3 and "Lowercase" is 2.
    int value;
} kFormats[] = {
    {"FormatDefault", "Database Default", 1},
    {"FormatUpper", "Uppercase", 3},
    {"FormatLower", "Lowercase", 2},
    {"FormatAsTyped", "As Typed", 0},
};

/// Every check box of a plain setting, in all groups.
template <typename F> void forEachBoolSetting(F f) {
    // Order of the calls: environment, editor, other, then aids; the callback sees every table
    // entry once.
    for (const auto& b : kEnvironmentChecks)
        f(b);
    for (const auto& b : kEditorChecks)
        f(b);
    for (const auto& b : kOtherChecks)
        f(b);
    for (const auto& b : kAidChecks)
        f(b);
}

// Builds an opaque QColor from the red, green and blue parts of a TColorRef.
QColor qColor(TColorRef c) {
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// A 16 by 12 colour chip for the colour list; the gray outline at 0,0 to 15,11 stays inside the
// pixmap.
QIcon swatch(TColorRef c) {
    QPixmap pm(16, 12);
    pm.fill(qColor(c));
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 15, 11);
    return QIcon(pm);
}

QString sampleText() {
    QStringList lines;
    for (const char* l : kSampleLines)
        lines << l;
    // Lines joined with CR LF into one string for the sample editor.
    return lines.join("\r\n");
}

} // namespace

// Returns a fixed-pitch font at the stored size, named after the family actually used; e.g. a
// stored family not installed here yields the desktop fixed font at settings.FontSize.
QFont EditorFont(const TEditorSettings& settings) {
    const QString name = QString::fromStdString(settings.FontName);
    QFont f(name, settings.FontSize);
    if (!QFontDatabase::hasFamily(name)) {
        // A font of another system ("Courier New"): the desktop's fixed font keeps the columns.
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPointSize(settings.FontSize);
    }
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // Named as the font the text is drawn with, so that the options show the font in use.
    f.setFamily(QFontInfo(f).family());
    return f;
}

// m_work is built on the same database as the options it copies; the tab order must follow
// HelpTopic's table, which is indexed by the current tab.
TFormEditorOptions::TFormEditorOptions(TEditorOptions& options, TSymDatabase& db, QWidget* parent)
    : QDialog(parent), m_options(options), m_db(db), m_work(std::make_unique<TEditorOptions>(db)) {
    setObjectName("FormEditorOptions");
    setWindowTitle("Options");
    m_pages = new QTabWidget(this);
    m_pages->setObjectName("Pages");
    m_pages->addTab(buildGeneral(), "General");
    m_pages->addTab(buildHighlighter(), "Highlighter");
    m_pages->addTab(buildHeader(), "Program Header");
    m_pages->addTab(buildOnlineUpdate(), "Online Updating");

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { helpClick(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { helpClick(); });
    // Switching tabs rebuilds the header preview, so its date and style follow the latest edits.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { refreshHeaderPreview(); });

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_pages, 1);
    lay->addWidget(buttons);
    // An initial copy; FillControls assigns again before every showing.
    m_work->Assign(m_options);
}

TFormEditorOptions::~TFormEditorOptions() = default;

// The object name given here is what findChild looks up in FillControls and TakeOver.
QCheckBox* TFormEditorOptions::check(QWidget* parent, const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

QWidget* TFormEditorOptions::buildGeneral() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* editor = new QGroupBox("Editor", page);
    auto* el = new QVBoxLayout(editor);
    for (const auto& s : kEditorChecks)
        el->addWidget(check(editor, s.name, s.caption));
    auto* gutterRow = new QHBoxLayout;
    // Same name as the kOtherChecks entry, which is how FillControls finds this box.
    gutterRow->addWidget(check(editor, "ShowRightGutter", "Show right gutter at"));
    m_rightGutterWidth = new QSpinBox(editor);
    m_rightGutterWidth->setObjectName("RightGutterWidth");
    // The spin box clamps a stored width outside these limits when FillControls sets it.
    m_rightGutterWidth->setRange(TEditorSettings::kRightGutterMin,
                                 TEditorSettings::kRightGutterMax);
    gutterRow->addWidget(m_rightGutterWidth);
    gutterRow->addStretch(1);
    el->addLayout(gutterRow);
    auto* tabRow = new QHBoxLayout;
    tabRow->addWidget(new QLabel("Tab width:", editor));
    m_tabWidth = new QSpinBox(editor);
    m_tabWidth->setObjectName("TabWidth");
    m_tabWidth->setRange(TEditorSettings::kTabWidthMin, TEditorSettings::kTabWidthMax);
    tabRow->addWidget(m_tabWidth);
    tabRow->addStretch(1);
    el->addLayout(tabRow);
    el->addStretch(1);

    auto* env = new QGroupBox("Environment", page);
    auto* nl = new QVBoxLayout(env);
    for (const auto& s : kEnvironmentChecks)
        nl->addWidget(check(env, s.name, s.caption));
    nl->addStretch(1);

    auto* format = new QGroupBox("Keyword Formatting", page);
    auto* fl = new QVBoxLayout(format);
    // Each button's id is its kFormats value, so checkedId and button(id) map straight to
    // SymbolFormat.
    m_format = new QButtonGroup(this);
    for (const auto& f : kFormats) {
        auto* r = new QRadioButton(f.caption, format);
        r->setObjectName(f.name);
        m_format->addButton(r, f.value);
        fl->addWidget(r);
    }
    fl->addWidget(check(format, "SymbolAutoChange",
                        "Automatically change identifier to match its declaration"));
    fl->addWidget(check(format, "SymbolAutoHighlightMacro",
                        "Automatically apply highlighter when macro declaration found"));
    // Writes the database at once; RestoreSymbolFormat puts back the value saved in FillControls
    // if the dialog is cancelled.
    connect(m_format, &QButtonGroup::idClicked, this, [this](int value) {
        if (m_filling)
            return;
        // The formatting changes at once, so the sample shows it.
        m_db.SymbolFormat = uint8_t(value);
        if (m_sampleLexer)
            m_sampleLexer->RestyleAll();
        if (OnSymbolFormatChange)
            OnSymbolFormatChange();
    });

    auto* aids = new QGroupBox("Editing Aids", page);
    auto* al = new QVBoxLayout(aids);
    al->addWidget(check(aids, kAidChecks[0].name, kAidChecks[0].caption));
    auto* completeRow = new QHBoxLayout;
    completeRow->addWidget(check(aids, kAidChecks[1].name, kAidChecks[1].caption));
    m_autoCompleteChars = new QSpinBox(aids);
    m_autoCompleteChars->setObjectName("AutoCompleteChars");
    m_autoCompleteChars->setRange(TEditorSettings::kAutoCompleteCharsMin,
                                  TEditorSettings::kAutoCompleteCharsMax);
    m_autoCompleteChars->setSuffix(" letters");
    completeRow->addWidget(m_autoCompleteChars);
    completeRow->addStretch(1);
    al->addLayout(completeRow);
    al->addWidget(check(aids, kAidChecks[2].name, kAidChecks[2].caption));
    al->addWidget(
        new QLabel("Ctrl+Space completes a word; Ctrl+wheel, Ctrl+= and Ctrl+- zoom.", aids));
    al->addStretch(1);

    auto* folder = new QGroupBox("Default Startup Source Folder", page);
    auto* dl = new QHBoxLayout(folder);
    // Matches the kOtherChecks name so the table reaches this box.
    dl->addWidget(check(folder, "DefaultSourceEnabled", "Enabled"));
    m_folderLabel = new QLabel(folder);
    m_folderLabel->setObjectName("DefaultSourceFolder");
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dl->addWidget(m_folderLabel, 1);
    auto* change = new QPushButton("Change...", folder);
    change->setObjectName("ChangeFolder");
    connect(change, &QPushButton::clicked, this, [this] { changeFolderClick(); });
    dl->addWidget(change);

    grid->addWidget(editor, 0, 0);
    grid->addWidget(env, 0, 1);
    grid->addWidget(format, 1, 0);
    grid->addWidget(aids, 1, 1);
    // The folder group spans both columns of the last row.
    grid->addWidget(folder, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
    return page;
}

QWidget* TFormEditorOptions::buildHighlighter() {
    auto* page = new QWidget;
    auto* lay = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    m_attributes = new QListWidget(page);
    m_attributes->setObjectName("AttributeList");
    // Row i is OptionsAttributes()[i]; selectedAttribute and the attribute handlers rely on this
    // order.
    for (const auto& a : OptionsAttributes())
        m_attributes->addItem(a.ListName);
    left->addWidget(m_attributes, 1);
    lay->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* props = new QGridLayout;
    props->addWidget(new QLabel("Colour:", page), 0, 0);
    m_color = new QComboBox(page);
    m_color->setObjectName("AttributeColor");
    // Combo index equals ColorChoices index, which attributeChanged uses to read the chosen value.
    for (const auto& c : ColorChoices())
        m_color->addItem(swatch(c.Value), c.Name);
    props->addWidget(m_color, 0, 1);
    m_bold = check(page, "StyleBold", "Bold");
    m_italic = check(page, "StyleItalic", "Italic");
    m_underline = check(page, "StyleUnderline", "Underline");
    auto* styles = new QHBoxLayout;
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addWidget(m_underline);
    props->addLayout(styles, 1, 0, 1, 2);
    props->addWidget(new QLabel("Size:", page), 2, 0);
    m_fontSize = new QComboBox(page);
    m_fontSize->setObjectName("FontSize");
    // Each item carries its point size as data, which FillControls searches with findData.
    for (int s = TEditorSettings::kFontSizeMin; s <= TEditorSettings::kFontSizeMax; ++s)
        m_fontSize->addItem(QString("%1 pt").arg(s), s);
    props->addWidget(m_fontSize, 2, 1);
    props->addWidget(new QLabel("Font:", page), 3, 0);
    m_fontName = new QComboBox(page);
    m_fontName->setObjectName("FontName");
    m_fontName->addItems(QFontDatabase::families());
    props->addWidget(m_fontName, 3, 1);
    right->addLayout(props);

    m_sample = new QsciScintilla(page);
    m_sample->setObjectName("SampleEditor");
    m_sample->setUtf8(true);
    // Margins 0 to 2 set to width zero so the sample shows text only.
    m_sample->setMarginWidth(0, 0);
    m_sample->setMarginWidth(1, 0);
    m_sample->setMarginWidth(2, 0);
    // The lexer styles from m_work's highlighter, so attribute edits on the working copy show in
    // the sample without touching the caller's options.
    m_sampleLexer = new TTorvexLexer(m_work->Highlighter, m_sample);
    m_sample->setLexer(m_sampleLexer);
    m_sample->setText(sampleText());
    m_sample->setReadOnly(true);
    right->addWidget(m_sample, 1);
    lay->addLayout(right, 1);

    connect(m_attributes, &QListWidget::currentRowChanged, this, [this] { showAttribute(); });
    // activated fires only on a user choice, while toggled also fires when code calls setChecked,
    // which is why showAttribute sets m_filling.
    connect(m_color, &QComboBox::activated, this, [this] { attributeChanged(true); });
    for (QCheckBox* c : {m_bold, m_italic, m_underline})
        connect(c, &QCheckBox::toggled, this, [this] { attributeChanged(false); });
    connect(m_fontSize, &QComboBox::activated, this, [this] { sampleFontChanged(); });
    connect(m_fontName, &QComboBox::activated, this, [this] { sampleFontChanged(); });
    return page;
}

QWidget* TFormEditorOptions::buildHeader() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel("Author:", page), 0, 0);
    m_author = new QLineEdit(page);
    m_author->setObjectName("Author");
    form->addWidget(m_author, 0, 1);
    form->addWidget(new QLabel("Copyright:", page), 1, 0);
    m_copyright = new QLineEdit(page);
    m_copyright->setObjectName("Copyright");
    form->addWidget(m_copyright, 1, 1);
    lay->addLayout(form);
    // Matches the kOtherChecks name, so this box is filled and taken over with the others.
    lay->addWidget(check(page, "HeaderAuto", "Insert automatically into a new document"));
    m_headerPreview = new QPlainTextEdit(page);
    m_headerPreview->setObjectName("HeaderPreview");
    m_headerPreview->setReadOnly(true);
    m_headerPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    lay->addWidget(m_headerPreview, 1);
    // textEdited fires only on typing; FillControls calls refreshHeaderPreview itself after
    // setting the text.
    connect(m_author, &QLineEdit::textEdited, this, [this] { refreshHeaderPreview(); });
    connect(m_copyright, &QLineEdit::textEdited, this, [this] { refreshHeaderPreview(); });
    return page;
}

QWidget* TFormEditorOptions::buildOnlineUpdate() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    // Button ids are the connection mode constants, read back by checkedId in TakeOver.
    m_connection = new QButtonGroup(this);
    const struct {
        const char* name;
        const char* caption;
        int mode;
    } choices[] = {
        {"ConnectionDialUp", "Dial up connection", kConnectionDialUp},
        {"ConnectionLan", "LAN or broadband connection", kConnectionLan},
        {"ConnectionManual", "Manual connection only", kConnectionManual},
    };
    for (const auto& c : choices) {
        auto* r = new QRadioButton(c.caption, page);
        r->setObjectName(c.name);
        m_connection->addButton(r, c.mode);
        lay->addWidget(r);
    }
    lay->addStretch(1);
    return page;
}

const char* TFormEditorOptions::HelpTopic(int page) {
    static const char* const topics[] = {"ide_TabGeneral.htm", "ide_TabHighlighter.htm",
                                         "ide_TabHeader.htm", "ide_TabOnlineUpdate.htm"};
    // Any index outside 0 to 3, such as -1, falls back to the General topic.
    return page >= 0 && page < 4 ? topics[page] : topics[0];
}

void TFormEditorOptions::helpClick() {
    ShowHelpTopic(HelpFileName(), "WindowContext", HelpTopic(m_pages->currentIndex()));
}

// The folder picker starts at the application folder; a choice changes only m_folder and the
// label, and reaches the settings in TakeOver.
void TFormEditorOptions::changeFolderClick() {
    TFolderDlg dlg;
    dlg.Caption = "Default Source Folder";
    dlg.Status = "Please select the default folder you wish to use for your source files:";
    dlg.Selection = QString::fromStdString(GetAppFolder());
    // The folder keeps its letters: file names here are case-sensitive.
    if (auto folder = dlg.Execute(this)) {
        m_folder = *folder;
        m_folderLabel->setText(m_folder);
        m_folderLabel->setToolTip(m_folder);
    }
}

void TFormEditorOptions::FillControls() {
    // Set first so the handlers triggered by the setters below ignore these programmatic changes.
    m_filling = true;
    m_work->Assign(m_options);
    const TEditorSettings& s = *m_work;
    forEachBoolSetting(
        [&](const BoolSetting& b) { findChild<QCheckBox*>(b.name)->setChecked(s.*b.member); });
    m_rightGutterWidth->setValue(s.RightGutterWidth);
    m_tabWidth->setValue(s.TabWidth);
    m_autoCompleteChars->setValue(s.AutoCompleteChars);

    // Saved so a cancelled run can put back the format that idClicked may have changed.
    m_savedFormat = m_db.SymbolFormat;
    // No button has that id when the stored format is not one of the four values; the earlier
    // checked button then stays.
    if (QAbstractButton* b = m_format->button(m_db.SymbolFormat))
        b->setChecked(true);
    findChild<QCheckBox*>("SymbolAutoChange")->setChecked(m_db.SymbolAutoChange);
    findChild<QCheckBox*>("SymbolAutoHighlightMacro")->setChecked(m_db.SymbolAutoHighlightMacro);

    m_folder = QString::fromStdString(s.DefaultSourceFolder);
    // A stored folder that no longer exists shows as the application folder, and TakeOver stores
    // that.
    if (!plat::dirExists(s.DefaultSourceFolder))
        m_folder = QString::fromStdString(GetAppFolder());
    m_folderLabel->setText(m_folder);
    m_folderLabel->setToolTip(m_folder);

    m_author->setText(QString::fromStdString(s.Author));
    m_copyright->setText(QString::fromStdString(s.Copyright));

    // The sample knows the device it names.
    if (!m_db.FindSymbol("16F877"))
        m_db.AddKeyword("16F877", SymKind::Device);
    // Selects the first attribute so the colour and style controls show something.
    if (m_attributes->currentRow() < 0)
        m_attributes->setCurrentRow(0);
    // A stored size outside the list gives -1, which leaves the size combo empty.
    int size = m_fontSize->findData(s.FontSize);
    m_fontSize->setCurrentIndex(size);
    // The font the editor draws with, which is another one when the stored font is missing.
    int font = m_fontName->findText(EditorFont(s).family());
    // A family not in the list falls back to the first entry.
    m_fontName->setCurrentIndex(font < 0 ? 0 : font);
    m_sampleLexer->SetBaseFont(EditorFont(s));
    m_sampleLexer->RestyleAll();
    m_filling = false;
    // Called after m_filling is cleared, since showAttribute returns early while it is set.
    showAttribute();
    refreshHeaderPreview();

    // NormalisedConnectionMode turns the stored mode into one of the button ids.
    if (QAbstractButton* b = m_connection->button(NormalisedConnectionMode(s.ConnectionMode)))
        b->setChecked(true);
    // The online-updating page never appears.
    m_pages->setTabVisible(PageOnlineUpdate, false);
    // A hidden tab must not stay current, so the dialog moves to General.
    if (m_pages->currentIndex() == PageOnlineUpdate)
        m_pages->setCurrentIndex(PageGeneral);
}

// Returns the current row only when it indexes OptionsAttributes, else -1.
int TFormEditorOptions::selectedAttribute() const {
    int row = m_attributes->currentRow();
    return row >= 0 && row < int(OptionsAttributes().size()) ? row : -1;
}

void TFormEditorOptions::showAttribute() {
    int row = selectedAttribute();
    if (row < 0 || m_filling)
        return;
    // Muted so each setChecked below does not call attributeChanged, which would rebuild the style
    // from half-updated boxes, e.g. bold set but italic not yet.
    m_filling = true;
    const TSynHighlighterAttributes& a = m_work->Attribute(OptionsAttributes()[size_t(row)]);
    m_color->setCurrentIndex(ColorChoiceIndex(a.Foreground));
    m_bold->setChecked(a.Style & FontStyle::Bold);
    m_italic->setChecked(a.Style & FontStyle::Italic);
    m_underline->setChecked(a.Style & FontStyle::Underline);
    m_filling = false;
}

// Rebuilds the selected attribute's style from all three boxes; colorChosen is true only when the
// colour combo was used.
void TFormEditorOptions::attributeChanged(bool colorChosen) {
    int row = selectedAttribute();
    if (row < 0 || m_filling)
        return;
    TSynHighlighterAttributes& a = m_work->Attribute(OptionsAttributes()[size_t(row)]);
    // A colour that is no choice of the list stays until the user picks one.
    if (colorChosen)
        a.Foreground = ColorChoices()[size_t(std::max(0, m_color->currentIndex()))].Value;
    uint8_t style = 0;
    if (m_bold->isChecked())
        style |= FontStyle::Bold;
    if (m_italic->isChecked())
        style |= FontStyle::Italic;
    if (m_underline->isChecked())
        style |= FontStyle::Underline;
    a.Style = style;
    // The sample restyles from the working highlighter; the preview is redrawn because the comment
    // attribute may be the one changed.
    m_sampleLexer->ApplyAttributes();
    refreshHeaderPreview();
}

// Only the working copy changes; the caller's options get the font in TakeOver.
void TFormEditorOptions::sampleFontChanged() {
    if (m_filling)
        return;
    // Index -1 means no selection, which leaves the stored value as it was.
    if (m_fontSize->currentIndex() >= 0)
        m_work->FontSize = m_fontSize->currentData().toInt();
    if (m_fontName->currentIndex() >= 0)
        m_work->FontName = m_fontName->currentText().toStdString();
    m_sampleLexer->SetBaseFont(EditorFont(*m_work));
    refreshHeaderPreview();
}

QString TFormEditorOptions::HeaderPreviewText() const {
    return m_headerPreview->toPlainText();
}

// Rebuilds the header as a new document would get it, from the fields' current text, a fixed file
// name, and today's year and short local date.
void TFormEditorOptions::refreshHeaderPreview() {
    TFileHeaderValues v;
    v.FileName = "untitled.bas";
    v.Author = m_author->text().toStdString();
    v.Copyright = m_copyright->text().toStdString();
    const QDate today = QDate::currentDate();
    v.Year = today.year();
    v.Date = QLocale::system().toString(today, QLocale::ShortFormat).toStdString();
    QStringList lines;
    for (const auto& l : FileHeaderLines(v))
        lines << QString::fromStdString(l);
    m_headerPreview->setPlainText(lines.join("\n"));
    // Shown as the editor shows comments.
    const TSynHighlighterAttributes& c = *m_work->Highlighter.CommentAttri;
    QFont f = EditorFont(*m_work);
    f.setBold(c.Style & FontStyle::Bold);
    f.setItalic(c.Style & FontStyle::Italic);
    f.setUnderline(c.Style & FontStyle::Underline);
    m_headerPreview->setFont(f);
    QPalette pal = m_headerPreview->palette();
    // A comment colour left unset draws in black on white.
    pal.setColor(QPalette::Text, qColor(c.Foreground.value_or(Palette::Black)));
    pal.setColor(QPalette::Base, Qt::white);
    m_headerPreview->setPalette(pal);
}

// Copies every control into the working copy, then the working copy into the caller's options,
// then the database fields; highlighter and font edits already in m_work go along.
void TFormEditorOptions::TakeOver() {
    TEditorSettings& s = *m_work;
    forEachBoolSetting(
        [&](const BoolSetting& b) { s.*b.member = findChild<QCheckBox*>(b.name)->isChecked(); });
    s.RightGutterWidth = m_rightGutterWidth->value();
    s.TabWidth = m_tabWidth->value();
    s.AutoCompleteChars = m_autoCompleteChars->value();
    s.Author = m_author->text().toStdString();
    s.Copyright = m_copyright->text().toStdString();
    s.DefaultSourceFolder = m_folder.toStdString();
    // No checked connection button stores the manual mode.
    if (m_connection->checkedId() != -1)
        s.ConnectionMode = NormalisedConnectionMode(m_connection->checkedId());
    else
        s.ConnectionMode = kConnectionManual;
    m_options.Assign(*m_work);
    // With no format button checked, the database keeps its current format.
    if (m_format->checkedId() != -1)
        m_db.SymbolFormat = uint8_t(m_format->checkedId());
    m_db.SymbolAutoChange = findChild<QCheckBox*>("SymbolAutoChange")->isChecked();
    m_db.SymbolAutoHighlightMacro = findChild<QCheckBox*>("SymbolAutoHighlightMacro")->isChecked();
}

// Notifies only when the format really differs from the one saved at fill time.
void TFormEditorOptions::RestoreSymbolFormat() {
    if (m_db.SymbolFormat != m_savedFormat) {
        m_db.SymbolFormat = m_savedFormat;
        if (OnSymbolFormatChange)
            OnSymbolFormatChange();
    }
}

// Filling before each showing resets m_work from the options, so edits of an earlier cancelled run
// do not carry over.
int TFormEditorOptions::exec() {
    FillControls();
    int r = QDialog::exec();
    if (r == QDialog::Accepted)
        TakeOver();
    else
        RestoreSymbolFormat();
    return r;
}
