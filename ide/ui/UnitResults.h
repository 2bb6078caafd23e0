#pragma once
// The results window: the outcome of the last compilation of the current source file, either
// as a list of messages the user can follow to their lines, or after a successful build as a
// usage summary with the target, the HEX file's time and two animated memory bars.

#include "compiler/cResultsFace.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QTimer;
class QTreeView;
class TCompilerResults;
class TResultsItem;
class TResultsModel;
class TResultsBar;
class TVersionLabel;

/// The data of one row of the message list.
struct TResultsRow {
    QString Text;
    QString FileName;
    int Line = 0;
    int ImageIndex = 0;
    int Kind = 0;
    QColor LineColor;
    QColor LineTextColor;
};

class TFormResults : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerInterval = 10;
    static constexpr int kAnimationMs = 250;

    /// results is the environment's one results object (not owned).
    explicit TFormResults(TCompilerResults& results, QWidget* parent = nullptr);
    ~TFormResults() override;

    /// Loads the results of the source file and shows them.
    void LoadResults(const std::string& sourceFile);
    /// Shows what the results object holds now (list and usage summary).
    void RefreshList();
    bool HasUsage() const;
    bool HasMessages() const;
    bool HasAnything() const { return HasUsage() || HasMessages(); }
    /// Shows the given face; falls to the other face when the asked one has nothing to show.
    void ShowPanel(TResultsFace face);
    TResultsFace Face() const { return m_face; }
    bool CanToggle() const;
    void Toggle();
    /// The version text of the summary ("" for none).
    void SetVersion(const QString& text);
    /// For the status bar: "1024 program words used, 45 variable bytes used".
    QString UsageSummary() const;
    /// The first ERROR row in list order.
    std::optional<TResultsRow> FirstError() const;
    TResultsRow Row(int index) const;
    /// The row data of a message.
    static TResultsRow RowOf(const TResultsItem& item);
    int RowCount() const;

    // ---- events (empty: skipped) ----
    std::function<void(const TResultsRow&)> OnItemClick;
    std::function<void()> OnToggle;
    std::function<void()> OnVersionClick;

    // ---- what is shown (tests and screenshots look at these) ----
    QString TitleText() const;
    QString VersionLabelText() const;
    QString DateText() const;
    QString TimeText() const;
    QString CodeText() const;
    QString DataText() const;
    double CodeShown() const { return m_codeShown; }
    double DataShown() const { return m_dataShown; }
    double CodePercent() const { return m_codePercent; }
    double DataPercent() const { return m_dataPercent; }
    bool Animating() const;
    QTreeView* TreeView() const { return m_tree; }
    QWidget* PanelSuccess() const { return m_panelSuccess; }
    QWidget* PanelFail() const { return m_panelFail; }
    QWidget* BarCode() const;
    QWidget* BarData() const;
    /// The row under the mouse looks like a link (only rows with a line do).
    int HotRow() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowUsage();
    void placeDateLabels();
    void onTimer();
    void setHotRow(int row);

    TCompilerResults& m_results;
    TResultsFace m_face = TResultsFace::Summary;
    double m_codePercent = 0, m_dataPercent = 0;
    double m_codeShown = 0, m_dataShown = 0;
    double m_codeStep = 0, m_dataStep = 0;
    QString m_versionText;

    QWidget* m_panelFail = nullptr;
    QTreeView* m_tree = nullptr;
    TResultsModel* m_model = nullptr;
    QWidget* m_panelSuccess = nullptr;
    QLabel* m_labelTitle = nullptr;
    TVersionLabel* m_labelVersion = nullptr;
    QLabel* m_labelDate = nullptr;
    QLabel* m_labelTime = nullptr;
    TResultsBar* m_barCode = nullptr;
    TResultsBar* m_barData = nullptr;
    QLabel* m_labelCode = nullptr;
    QLabel* m_labelData = nullptr;
    QTimer* m_timer = nullptr;
};

/// The artwork of a full memory bar (104 x 14).
QPixmap ResultsBarArtwork();
/// A bar showing percent of the artwork on a background of panelColour.
QImage PaintResultsBar(double percent, const QColor& panelColour);
