// The "Customise Plugin Toolbar" dialog.

#include "ui/UnitPluginToolbar.h"

#include "plugins/cPluginMgr.h"
#include "plugins/cPluginToolbar.h"
#include "shell/cHelp.h"
#include "ui/cDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// All of this dialog's help pages are opened in the shared help file's "WindowContext" window.
void showTopic(const char* topic) {
    ShowHelpTopic(HelpFileName(), "WindowContext", topic);
}

} // namespace

TFormPluginToolbar::TFormPluginToolbar(TPluginMgr& manager, TPluginToolbar& toolbar,
                                       QWidget* parent)
    : QDialog(parent), m_manager(manager), m_toolbar(toolbar) {
    setObjectName("FormPluginToolbar");
    setWindowTitle("Customise Plugin Toolbar");
    auto* grid = new QGridLayout(this);
    m_available = new QListWidget(this);
    m_available->setObjectName("ListAvailable");
    m_current = new QListWidget(this);
    m_current->setObjectName("ListCurrent");
    // Both lists get the same size and signals. Clicking a row that is already current emits only
    // itemClicked, so both signals refresh the buttons.
    for (QListWidget* list : {m_available, m_current}) {
        list->setMinimumSize(200, 260);
        connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
        connect(list, &QListWidget::itemClicked, this, [this] { UpdateButtons(); });
    }
    grid->addWidget(new QLabel("Available Toolbar Plugins", this), 0, 0);
    grid->addWidget(new QLabel("Current Toolbar Plugins", this), 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addWidget(m_current, 1, 2);

    // With autoDefault off, no button becomes the dialog's default on focus, so Enter does not
    // press whichever button last had focus.
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    auto* middle = new QVBoxLayout;
    m_add = button("ButtonAdd", "Add");
    m_remove = button("ButtonRemove", "Remove");
    m_up = button("ButtonMoveUp", "Move Up");
    m_down = button("ButtonMoveDown", "Move Down");
    m_reset = button("ButtonReset", "Reset");
    middle->addStretch();
    for (QPushButton* b : {m_add, m_remove, m_up, m_down})
        middle->addWidget(b);
    middle->addSpacing(16);
    middle->addWidget(m_reset);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);

    auto* bottom = new QHBoxLayout;
    QPushButton* help = button("ButtonHelp", "Help");
    m_close = button("ButtonClose", "Close");
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(m_close);
    grid->addLayout(bottom, 2, 0, 1, 3);

    connect(m_add, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(m_up, &QPushButton::clicked, this, [this] { MoveUpClick(); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveDownClick(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [] { showTopic("ide_PluginToolbar.htm"); });

    // Starts with the first row of each list selected; ClampToolbarRow fits row 0 to the lists'
    // counts.
    FillLists(0, 0);
}

void TFormPluginToolbar::FillLists(int availableRow, int currentRow) {
    // The old rows are read before clear(), which resets each list's current row.
    const int oldAvailable = m_available->currentRow();
    const int oldCurrent = m_current->currentRow();
    m_available->clear();
    for (const auto& row : AvailableToolbarRows(m_manager, m_toolbar))
        m_available->addItem(QString::fromStdString(row.Caption));
    m_current->clear();
    for (const auto& row : CurrentToolbarRows(m_toolbar))
        m_current->addItem(QString::fromStdString(row));
    // A negative argument falls back to the remembered row, and either way the row is fitted to
    // the new count. For example, FillLists(-1, 3) after removing the last of four entries asks
    // for row 3 of three rows.
    m_available->setCurrentRow(
        ClampToolbarRow(availableRow < 0 ? oldAvailable : availableRow, m_available->count()));
    m_current->setCurrentRow(
        ClampToolbarRow(currentRow < 0 ? oldCurrent : currentRow, m_current->count()));
    UpdateButtons();
}

void TFormPluginToolbar::UpdateButtons() {
    // Whether each button is enabled is decided by the model from both selections and the current
    // list's length; Reset is not part of it and always stays enabled.
    const auto b = ToolbarDialogButtonStates(m_available->currentRow(), m_current->currentRow(),
                                             m_current->count());
    m_add->setEnabled(b.Add);
    m_remove->setEnabled(b.Remove);
    m_up->setEnabled(b.MoveUp);
    m_down->setEnabled(b.MoveDown);
}

void TFormPluginToolbar::changed() {
    if (OnToolbarChanged)
        OnToolbarChanged();
}

void TFormPluginToolbar::writeFailed(const std::string& reason) {
    ShowMessageDialog(QString::fromStdString(reason) +
                          "\n\nThe plug-in toolbar was not changed. Check that the plug-in "
                          "folder and its definition files may be written.",
                      TMsgDlgType::Error, mbOK);
    showTopic("ide_FilePermissionPlugin.htm");
}

void TFormPluginToolbar::AddClick() {
    const int row = m_available->currentRow();
    // The rows are rebuilt from the model instead of read from the list, so the index refers to
    // the same row that AvailableToolbarRows gives the model.
    const auto rows = AvailableToolbarRows(m_manager, m_toolbar);
    if (row < 0 || row >= int(rows.size()))
        return;
    if (rows[size_t(row)].Separator) {
        m_toolbar.AddSeparator();
    } else {
        std::string err;
        if (!m_toolbar.AddPlugin(*rows[size_t(row)].Definition, &err)) {
            writeFailed(err);
            // After a failed write the lists are refilled from the model as it now stands, keeping
            // both selections.
            FillLists();
            return;
        }
    }
    changed();
    // Keeps the available row and selects the toolbar's last entry in the current list.
    FillLists(row, m_toolbar.Count() - 1);
}

void TFormPluginToolbar::RemoveClick() {
    const int row = m_current->currentRow();
    std::string err;
    if (row < 0)
        return;
    if (!m_toolbar.RemoveEntry(row, &err)) {
        // A removal can fail with no reason given; then no message appears and the lists are
        // simply refilled.
        if (!err.empty())
            writeFailed(err);
        FillLists();
        return;
    }
    changed();
    // Keeping the same index selects the entry that moved into the removed one's place, or the new
    // last entry once clamped.
    FillLists(-1, row);
}

void TFormPluginToolbar::MoveUpClick() {
    const int row = m_current->currentRow();
    // When the model refuses the swap, nothing changes and nothing is refreshed. Otherwise the
    // selection follows the moved entry up one row.
    if (!m_toolbar.SwapWithPrevious(row))
        return;
    changed();
    FillLists(-1, row - 1);
}

void TFormPluginToolbar::MoveDownClick() {
    const int row = m_current->currentRow();
    // Same as MoveUpClick, with the selection following the entry down one row.
    if (!m_toolbar.SwapWithNext(row))
        return;
    changed();
    FillLists(-1, row + 1);
}

void TFormPluginToolbar::ResetClick() {
    std::string err;
    const bool ok = m_toolbar.ResetToDefault(&err);
    // A reset that stopped half way has changed the files it wrote: the window follows them.
    changed();
    // The error message comes after changed(), so the window has already caught up with whatever
    // the partial reset wrote.
    if (!ok)
        writeFailed(err);
    FillLists();
}

void TFormPluginToolbar::keyPressEvent(QKeyEvent* e) {
    // F1 with any modifiers opens help here.
    if (e->key() == Qt::Key_F1) {
        showTopic("ide_PluginToolbar.htm");
        return;
    }
    QDialog::keyPressEvent(e);
}
