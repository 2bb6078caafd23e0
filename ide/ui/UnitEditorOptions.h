#pragma once
// The "Options" dialog: the editor and environment settings, the highlighter colours and
// styles with the editor font and a sample, the program header's author and copyright, and the
// (never shown) online-update connection. It edits a copy and hands it over on "OK".

#include "options/cEditorOptions.h"

#include <QDialog>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QsciScintilla;
class TSymDatabase;
class TTorvexLexer;

class TFormEditorOptions : public QDialog {
public:
    enum Page { PageGeneral = 0, PageHighlighter = 1, PageHeader = 2, PageOnlineUpdate = 3 };

    /// options: the environment's settings, taken over on "OK"; db: the symbol database whose
    /// keyword formatting the dialog edits (changed at once, put back on "Cancel").
    TFormEditorOptions(TEditorOptions& options, TSymDatabase& db, QWidget* parent = nullptr);
    ~TFormEditorOptions() override;

    /// Fills every control from the settings (what showing the dialog does).
    void FillControls();
    /// "OK": the controls go into the settings and the database.
    void TakeOver();
    /// "Cancel": the keyword formatting the dialog found is put back.
    void RestoreSymbolFormat();
    /// Fills, shows modally and takes over on "OK".
    int exec() override;

    /// The settings as the dialog shows them now (live edits included).
    const TEditorOptions& Working() const { return *m_work; }
    QTabWidget* Pages() const { return m_pages; }
    QsciScintilla* SampleEditor() const { return m_sample; }
    QString HeaderPreviewText() const;
    /// The help topic of a page.
    static const char* HelpTopic(int page);

    /// Called after a live change of the keyword formatting (the main window repaints).
    std::function<void()> OnSymbolFormatChange;

private:
    QWidget* buildGeneral();
    QWidget* buildHighlighter();
    QWidget* buildHeader();
    QWidget* buildOnlineUpdate();
    QCheckBox* check(QWidget* parent, const char* name, const QString& caption);
    void showAttribute();
    void attributeChanged(bool colorChosen);
    void sampleFontChanged();
    void refreshHeaderPreview();
    void helpClick();
    void changeFolderClick();
    int selectedAttribute() const;

    TEditorOptions& m_options;
    TSymDatabase& m_db;
    std::unique_ptr<TEditorOptions> m_work;
    uint8_t m_savedFormat = 1;
    bool m_filling = false;

    QTabWidget* m_pages = nullptr;
    QSpinBox* m_rightGutterWidth = nullptr;
    QSpinBox* m_tabWidth = nullptr;
    QSpinBox* m_autoCompleteChars = nullptr;
    QButtonGroup* m_format = nullptr;
    QLabel* m_folderLabel = nullptr;
    QString m_folder;
    QListWidget* m_attributes = nullptr;
    QComboBox* m_color = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QComboBox* m_fontSize = nullptr;
    QComboBox* m_fontName = nullptr;
    QsciScintilla* m_sample = nullptr;
    TTorvexLexer* m_sampleLexer = nullptr;
    QLineEdit* m_author = nullptr;
    QLineEdit* m_copyright = nullptr;
    QPlainTextEdit* m_headerPreview = nullptr;
    QButtonGroup* m_connection = nullptr;
};

/// The font an editor uses for the settings' font name and size: the named family when it
/// exists, else a fixed-pitch one.
QFont EditorFont(const TEditorSettings& settings);
