/*
 * Shows the outline of the active page as a tree beside the editor and links it to the main
 * window. TExplorerTreeModel presents a TExplorer outline to a Qt tree view: it can reorder
 * non-category children by name, and it tracks expanded and hovered nodes to choose icons and
 * underlining. TFormExplorer holds the view, restores the expansion states stored in the outline,
 * follows the caret and turns clicks into TExplorerClick callbacks. TExplorerLink keeps one
 * outline per open page and starts a parse through TParseControl a short delay after each edit. It
 * takes each result on the user-interface thread, publishes its symbols, device and oscillator to
 * the symbol database, and places editor markers for jump targets and duplicates. Icons are
 * painted in code and cached on first use.
 */
#include "ui/UnitExplorer.h"

#include "compiler/cCompiler.h"
#include "explorer/cExplorer.h"
#include "explorer/cParseControl.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/TorvexLexer.h"
#include "ui/UnitMain.h"

#include <Qsci/qsciscintilla.h>

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Images

namespace {

// Draws image number index on a 16-by-16 logical canvas; with dpr 2.0 the pixmap is 32 by 32
// device pixels while the drawing coordinates stay in 0..16, because of setDevicePixelRatio.
QPixmap paintImage(int index, qreal dpr) {
    const int s = 16;
    QPixmap pm(int(s * dpr + 0.5), int(s * dpr + 0.5));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x40, 0x40, 0x40);
    // Draws the back of a folder with its tab in a colour 15% darker, then the front over it: a
    // flat rectangle when closed, a slanted shape reaching the right edge when open.
    auto folder = [&](const QColor& fill, bool open) {
        p.setPen(QPen(ink, 1));
        p.setBrush(fill.darker(115));
        QPainterPath back;
        back.moveTo(1.5, 3.5);
        back.lineTo(6.5, 3.5);
        back.lineTo(8, 5);
        back.lineTo(14.5, 5);
        back.lineTo(14.5, 13.5);
        back.lineTo(1.5, 13.5);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(fill);
        if (open)
            p.drawPolygon(QPolygonF{{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}});
        else
            p.drawRect(QRectF(1.5, 6.5, 13, 7));
    };
    // A rounded badge with a letter: the kinds of declared names.
    auto badge = [&](const QColor& fill, const QString& letter) {
        p.setPen(QPen(fill.darker(140), 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        // A bold 11-pixel font; the letter is centred in the whole 16-by-16 square, not in the
        // badge's inset rectangle.
        QFont f;
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, letter);
    };
    switch (index) {
    case 0: // a category without children
        folder(QColor(0xE6, 0xE6, 0xE0), false);
        break;
    case 1:
        folder(QColor(0xF2, 0xC9, 0x4C), false);
        break;
    case 2:
        folder(QColor(0xF7, 0xD9, 0x7A), true);
        break;
    case 3: { // an include file: a page with lines and a corner fold
        QPainterPath page;
        page.moveTo(3.5, 1.5);
        page.lineTo(10, 1.5);
        page.lineTo(12.5, 4);
        page.lineTo(12.5, 14.5);
        page.lineTo(3.5, 14.5);
        page.closeSubpath();
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(0xFA, 0xFA, 0xF5));
        p.drawPath(page);
        // Four text lines spaced 2.3 apart from y 5.5, alternating in length: even ones end at x
        // 11, odd ones at x 9.
        p.setPen(QPen(QColor(0x1F, 0x3A, 0x7A), 1));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(5, 5.5 + i * 2.3), QPointF(i % 2 ? 9 : 11, 5.5 + i * 2.3));
        break;
    }
    case 4:
        badge(QColor(0x7B, 0x4F, 0xB0), "D");
        break;
    case 5:
        badge(QColor(0x2E, 0x8B, 0x3E), "C");
        break;
    case 6:
        badge(QColor(0x2F, 0x6D, 0xC0), "V");
        break;
    case 7:
        badge(QColor(0x1C, 0x9A, 0x9A), "A");
        break;
    case 8:
        badge(QColor(0xE0, 0x84, 0x1C), "L");
        break;
    case 9:
        badge(QColor(0x9A, 0x65, 0x2E), "T");
        break;
    case 10:
        badge(QColor(0xC0, 0x30, 0x30), "M");
        break;
    case 11: { // a duplicate: a warning triangle
        p.setPen(QPen(QColor(0x90, 0x20, 0x20), 1));
        p.setBrush(QColor(0xE0, 0x40, 0x30));
        p.drawPolygon(QPolygonF{{8, 1.5}, {15, 14.5}, {1, 14.5}});
        QFont f;
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The rectangle starts at y 3 so the mark sits low, inside the wider bottom of the
        // triangle.
        p.drawText(QRectF(0, 3, s, 12), Qt::AlignCenter, "!");
        break;
    }
    default: // 12: not available on the current core, or a register without bit descriptions
        badge(QColor(0xB4, 0xB4, 0xB4), "V");
        break;
    }
    return pm;
}

// Include items are always clickable; other items only when they are leaves and not categories;
// this decides the hand cursor and underline.
bool isClickableItem(const TExplorerItem& item) {
    return item.IsInclude || (!item.IsCategory && !item.HasChildren());
}

} // namespace

// The cache is filled on the first call with ExplorerImage::Count icons, each with a 1x and a 2x
// pixmap; the index is clamped, so -3 gives icon 0 and anything past the end gives the last one.
QIcon TFormExplorer::NodeImage(int index) {
    static std::vector<QIcon> images;
    if (images.empty())
        for (int i = 0; i < ExplorerImage::Count; ++i) {
            // Drawn at one and two device pixels per pixel: sharp on high-DPI screens.
            QIcon icon(paintImage(i, 1.0));
            icon.addPixmap(paintImage(i, 2.0));
            images.push_back(icon);
        }
    return images[size_t(std::clamp(index, 0, ExplorerImage::Count - 1))];
}

// ---------------------------------------------------------------------------------------------
// Tree model

TExplorerTreeModel::TExplorerTreeModel(TSymDatabase& db, QObject* parent)
    : QAbstractItemModel(parent), m_db(db) {}

TExplorerTreeModel::~TExplorerTreeModel() = default;

// A reset drops the sort cache, the expanded set and the hovered index because they all refer to
// items of the old outline; call it before the outline's items are replaced.
void TExplorerTreeModel::SetOutline(const TExplorer* outline, bool sort) {
    beginResetModel();
    m_outline = outline;
    m_sort = sort;
    m_hovered = QModelIndex();
    m_sorted.clear();
    m_expanded.clear();
    endResetModel();
}

// An invalid index stands for the outline's root, and the internal pointer of a valid index is the
// item itself; without an outline the result is null.
const TExplorerItem* TExplorerTreeModel::itemOf(const QModelIndex& index) const {
    if (index.isValid())
        return static_cast<const TExplorerItem*>(index.internalPointer());
    return m_outline ? &m_outline->Root() : nullptr;
}

// The order is cached per parent until the next SetOutline. Example: [CatA, "beta", CatB, "Alpha"]
// keeps CatA and CatB at rows 0 and 2, sorts the rest by "alpha" < "beta" and gives [CatA, Alpha,
// CatB, beta]; stable_sort keeps names that are equal after lower-casing in their original order.
const std::vector<const TExplorerItem*>&
TExplorerTreeModel::sortedChildren(const TExplorerItem& item) const {
    auto found = m_sorted.find(&item);
    if (found != m_sorted.end())
        return found->second;
    const int n = item.ChildCount();
    std::vector<const TExplorerItem*> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = item.Child(i);
    // Categories keep their places; the other children fill the remaining places in name order
    // (ignoring letter case).
    std::vector<std::pair<std::string, const TExplorerItem*>> named;
    for (const TExplorerItem* c : order)
        if (!c->IsCategory)
            named.emplace_back(plat::toLowerAscii(c->Name), c);
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // named holds exactly one entry per non-category slot, so next advances once per such slot and
    // stays in range.
    size_t next = 0;
    for (auto& slot : order)
        if (!slot->IsCategory)
            slot = named[next++].second;
    return m_sorted.emplace(&item, std::move(order)).first->second;
}

// A row out of range gives null, which index() turns into an invalid index.
const TExplorerItem* TExplorerTreeModel::childAt(const TExplorerItem& item, int row) const {
    if (row < 0 || row >= item.ChildCount())
        return nullptr;
    return m_sort ? sortedChildren(item)[size_t(row)] : item.Child(row);
}

// Without sorting, or for the root, the row is the item's own Index; if the item is missing from
// the sorted order, Index is the fallback.
int TExplorerTreeModel::rowOf(const TExplorerItem& item) const {
    const TExplorerItem* parent = item.Parent();
    if (!m_sort || !parent)
        return item.Index;
    const auto& order = sortedChildren(*parent);
    auto found = std::find(order.begin(), order.end(), &item);
    return found == order.end() ? item.Index : int(found - order.begin());
}

// Unlike itemOf, an invalid index gives null here, not the root.
const TExplorerItem* TExplorerTreeModel::Item(const QModelIndex& index) const {
    return index.isValid() ? itemOf(index) : nullptr;
}

// Only column 0 exists; the item pointer rides in the index, and const_cast is needed because Qt
// stores a non-const pointer.
QModelIndex TExplorerTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || parent.column() > 0)
        return {};
    const TExplorerItem* p = itemOf(parent);
    const TExplorerItem* child = p ? childAt(*p, row) : nullptr;
    if (!child)
        return {};
    return createIndex(row, 0, const_cast<TExplorerItem*>(child));
}

// Top-level items have the root as parent, which Qt represents as the invalid index.
QModelIndex TExplorerTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !m_outline)
        return {};
    const TExplorerItem* p = itemOf(child)->Parent();
    if (!p || p == &m_outline->Root())
        return {};
    return createIndex(rowOf(*p), 0, const_cast<TExplorerItem*>(p));
}

// The count does not depend on sorting, which only reorders the same children.
int TExplorerTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const TExplorerItem* p = itemOf(parent);
    return p ? p->ChildCount() : 0;
}

int TExplorerTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Walks up to the top-level ancestor to check the item hangs under this outline's root; an item of
// another outline, or the root itself, gives an invalid index.
QModelIndex TExplorerTreeModel::IndexOf(const TExplorerItem* item) const {
    if (!item || !m_outline || item == &m_outline->Root())
        return {};
    const TExplorerItem* top = item;
    while (top->Parent() && top->Parent() != &m_outline->Root())
        top = top->Parent();
    if (top->Parent() != &m_outline->Root())
        return {}; // not an item of this outline
    return createIndex(rowOf(*item), 0, const_cast<TExplorerItem*>(item));
}

// Only the icon role changes, because ImageOf chooses the open-folder image from m_expanded.
void TExplorerTreeModel::SetExpanded(const QModelIndex& index, bool expanded) {
    if (!index.isValid())
        return;
    if (expanded)
        m_expanded.insert(itemOf(index));
    else
        m_expanded.erase(itemOf(index));
    emit dataChanged(index, index, {Qt::DecorationRole});
}

// Both the previous and the new row are repainted so the underline moves; hovering the same index
// again does nothing.
void TExplorerTreeModel::SetHovered(const QModelIndex& index) {
    if (index == m_hovered)
        return;
    QModelIndex old = m_hovered;
    m_hovered = index;
    if (old.isValid())
        emit dataChanged(old, old, {Qt::FontRole});
    if (index.isValid())
        emit dataChanged(index, index, {Qt::FontRole});
}

// For a non-category item with children, the first child decides the branch: if that child is a
// register, the item is treated as a register. Otherwise the order is: not on the current core
// gives Unavailable, then duplicate, then category empty, open or normal. A register is shown as
// empty when it has no children and its Sfr has no information.
int TExplorerTreeModel::ImageOf(const QModelIndex& index) const {
    const TExplorerItem* item = Item(index);
    if (!item)
        return ExplorerImage::Empty;
    // The device node is a category like the others: an open folder while expanded.
    const TExplorerItem* probe =
        item->HasChildren() && !item->IsCategory ? item->FirstChild() : item;
    if (probe->Kind != ExplorerKind::Register) {
        if ((item->Cores & SymCore::bit(m_db.Core)) == 0)
            return ExplorerImage::Unavailable;
        if (item->Duplicate)
            return item->ImageDuplicate;
        if (item->IsCategory) {
            if (!item->HasChildren())
                return item->ImageEmpty;
            return m_expanded.count(item) ? item->ImageOpen : item->ImageNormal;
        }
        return item->ImageNormal;
    }
    if (!item->HasChildren() && !item->Sfr().HasInfo())
        return item->ImageEmpty;
    return item->ImageNormal;
}

// Only Declare items follow the database's SymbolFormat: 1 takes the database's keyword spelling,
// 2 lower case, 3 upper case, any other value the name as parsed.
QString TExplorerTreeModel::TextOf(const TExplorerItem& item) const {
    if (item.Kind != ExplorerKind::Declare)
        return QString::fromStdString(item.Name);
    switch (m_db.SymbolFormat) {
    case 1:
        return QString::fromStdString(std::string(m_db.KeywordSpelling(item.Name)));
    case 2:
        return QString::fromStdString(plat::toLowerAscii(item.Name));
    case 3:
        return QString::fromStdString(plat::toUpperAscii(item.Name));
    default:
        return QString::fromStdString(item.Name);
    }
}

QVariant TExplorerTreeModel::data(const QModelIndex& index, int role) const {
    const TExplorerItem* item = Item(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return TextOf(*item);
    case Qt::DecorationRole:
        return TFormExplorer::NodeImage(ImageOf(index));
    case Qt::FontRole:
        if (index == m_hovered) {
            QFont f;
            f.setUnderline(true);
            return f;
        }
        return {};
    case Qt::ToolTipRole: {
        if (!m_hints || item->IsCategory)
            return {};
        QString tip = QString::fromStdString(item->Name);
        if (item->IsInclude)
            return QString::fromStdString(item->FileName);
        if (item->Line > 0)
            tip += QString(" (line %1)").arg(item->Line);
        if (!item->TypeName().empty())
            tip += " : " + QString::fromStdString(item->TypeName());
        return tip;
    }
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Window

TFormExplorer::TFormExplorer(TSymDatabase& db, QWidget* parent) : QWidget(parent), m_db(db) {
    setObjectName("FormExplorer");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    m_tree->setObjectName("TreeView");
    m_model = new TExplorerTreeModel(db, this);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setIndentation(16);
    m_tree->setFrameShape(QFrame::NoFrame);
    // The tree is read-only; names are changed in the source, not here.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse tracking plus the viewport filter deliver mouse moves with no button pressed, which
    // the hover underline and hand cursor need.
    m_tree->setMouseTracking(true);
    m_tree->viewport()->installEventFilter(this);
    lay->addWidget(m_tree);
    resize(kDefaultWidth, 400);

    // The model updates the icon; the state is stored in the outline under the item's key text as
    // 1 for expanded and 0 for collapsed, but not while restoreExpansion is replaying it.
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        m_model->SetExpanded(i, true);
        if (!m_restoring && m_outline)
            if (const TExplorerItem* item = m_model->Item(i))
                m_outline->SetNodeState(item->KeyText(), 1);
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        m_model->SetExpanded(i, false);
        if (!m_restoring && m_outline)
            if (const TExplorerItem* item = m_model->Item(i))
                m_outline->SetNodeState(item->KeyText(), 0);
    });
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& i) { nodeClicked(i); });
    connect(m_tree, &QTreeView::activated, this, [this](const QModelIndex& i) {
        // Enter on a node acts as a click; a mouse activation already clicked.
        if (m_tree->hasFocus() && !m_tree->viewport()->underMouse())
            nodeClicked(i);
    });
}

TFormExplorer::~TFormExplorer() = default;

// The outline is stored but the model gets null, so the tree stays empty until Bind, Refresh or
// ShowModel attaches it.
void TFormExplorer::SetModel(TExplorer* outline) {
    m_outline = outline;
    m_model->SetOutline(nullptr, m_sortNodes);
}

// No rebuild happens here; OnSortChanged must refresh the tree, or the new order shows only at the
// next Bind.
void TFormExplorer::SetSortNodes(bool value) {
    if (value == m_sortNodes)
        return;
    m_sortNodes = value;
    if (OnSortChanged)
        OnSortChanged();
}

// Defaults are set first, and the stored values are used only when all three read successfully; a
// width outside 20..4000, e.g. 10, falls back to kDefaultWidth.
void TFormExplorer::LoadSettings(const TSettingsStore& store) {
    const std::string key = SettingsKey(kSettingsKey);
    ExplorerWidth = kDefaultWidth;
    ExplorerVisible = true;
    m_sortNodes = false;
    if (!store.KeyExists(key))
        return;
    auto width = store.ReadInteger(key, "Width");
    auto visible = store.ReadBool(key, "Visible");
    auto sort = store.ReadBool(key, "SortNodes");
    if (!width || !visible || !sort)
        return;
    // A width no panel could have (a damaged file) keeps the default.
    ExplorerWidth = *width >= 20 && *width <= 4000 ? *width : kDefaultWidth;
    ExplorerVisible = *visible;
    m_sortNodes = *sort;
}

void TFormExplorer::SaveSettings(TSettingsStore& store) const {
    const std::string key = SettingsKey(kSettingsKey);
    store.WriteInteger(key, "Width", ExplorerWidth);
    store.WriteBool(key, "Visible", ExplorerVisible);
    store.WriteBool(key, "SortNodes", m_sortNodes);
}

// The model lets go of the outline before Reset, so the view never holds pointers into items being
// cleared; Bind then attaches the emptied outline.
void TFormExplorer::Clear() {
    m_model->SetOutline(nullptr, m_sortNodes);
    if (m_outline)
        m_outline->Reset();
    Bind();
}

void TFormExplorer::Bind() {
    m_model->SetOutline(m_outline, m_sortNodes);
    // Restoring is not the user expanding: nothing is stored for it.
    m_restoring = true;
    restoreExpansion(QModelIndex());
    m_restoring = false;
}

void TFormExplorer::Detach() {
    m_model->SetOutline(nullptr, m_sortNodes);
}

// An outline with no children is reset before it is shown; requestParse then asks the owner for a
// parse.
void TFormExplorer::ShowModel(bool requestParse) {
    if (m_outline && !m_outline->Root().HasChildren())
        m_outline->Reset();
    Refresh();
    if (requestParse && OnRequestParse)
        OnRequestParse();
}

void TFormExplorer::Refresh() {
    Bind();
    ReportDuplicates();
}

// Stored state 1 expands, 0 collapses, and -1 (nothing stored) uses the item's ExpandedByDefault.
// The model is also told directly, so its icon state does not depend on the view emitting a
// signal.
void TFormExplorer::restoreExpansion(const QModelIndex& parent) {
    const int rows = m_model->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        QModelIndex i = m_model->index(r, 0, parent);
        const TExplorerItem* item = m_model->Item(i);
        if (!item || !item->HasChildren())
            continue;
        const int state = m_outline ? m_outline->GetNodeState(item->KeyText()) : -1;
        const bool expand = state == 1 || (state == -1 && item->ExpandedByDefault);
        m_tree->setExpanded(i, expand);
        m_model->SetExpanded(i, expand);
        // Only categories and include items hold further parents.
        if (item->IsCategory || item->IsInclude)
            restoreExpansion(i);
    }
}

// Scans only the children of top-level items. Begin, each Found and End frame every pass so the
// owner can clear markers, add them again and update the status.
void TFormExplorer::ReportDuplicates() {
    m_hasDuplicates = false;
    if (OnDuplicatesBegin)
        OnDuplicatesBegin();
    if (m_outline) {
        const TExplorerItem& root = m_outline->Root();
        for (int i = 0; i < root.ChildCount(); ++i) {
            const TExplorerItem* top = root.Child(i);
            for (int j = 0; j < top->ChildCount(); ++j) {
                const TExplorerItem* item = top->Child(j);
                if (!item->Duplicate)
                    continue;
                m_hasDuplicates = true;
                if (OnDuplicateFound)
                    OnDuplicateFound(item->ImageDuplicate, item->Line);
            }
        }
    }
    if (OnDuplicatesEnd)
        OnDuplicatesEnd();
}

void TFormExplorer::SetHintsEnabled(bool on) {
    m_model->SetHintsEnabled(on);
}

// Depth-first search with an explicit stack; children are pushed in reverse so they are visited in
// tree order, and the first match wins. Categories, registers and includes never match, and file
// names compare case-insensitively. With no match, or a match under a collapsed parent, the
// selection is cleared.
void TFormExplorer::FollowCaret(const std::string& fileName, int line) {
    if (!m_outline || line <= 0)
        return;
    // The first declaration of that file on that line, main-file items first.
    const TExplorerItem* found = nullptr;
    std::vector<const TExplorerItem*> stack{&m_outline->Root()};
    while (!stack.empty() && !found) {
        const TExplorerItem* item = stack.back();
        stack.pop_back();
        if (!item->IsCategory && item->Line == line && item->Kind != ExplorerKind::Register &&
            plat::iequals(item->FileName, fileName) && !item->IsInclude)
            found = item;
        for (int i = item->ChildCount() - 1; i >= 0; --i)
            stack.push_back(item->Child(i));
    }
    QModelIndex idx = found ? m_model->IndexOf(found) : QModelIndex();
    if (!idx.isValid()) {
        m_tree->clearSelection();
        return;
    }
    // Inside a collapsed category the node stays hidden; the caret does not open categories.
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        if (!m_tree->isExpanded(p)) {
            m_tree->clearSelection();
            return;
        }
    m_tree->setCurrentIndex(idx);
    m_tree->scrollTo(idx);
}

// A programmatic click; an item that is not in the shown outline is ignored.
void TFormExplorer::ClickItem(const TExplorerItem* item) {
    QModelIndex idx = m_model->IndexOf(item);
    if (idx.isValid())
        nodeClicked(idx);
}

// A register leaf carries its Sfr record, falling back to the item's name when the record has
// none; the image is the duplicate one when the item is marked duplicate. Nothing happens without
// an OnItemClick handler.
void TFormExplorer::nodeClicked(const QModelIndex& index) {
    const TExplorerItem* item = m_model->Item(index);
    if (!item || !OnItemClick)
        return;
    TExplorerClick click;
    if (item->Kind == ExplorerKind::Register && !item->HasChildren()) {
        click.IsRegister = true;
        click.Sfr = item->Sfr();
        if (click.Sfr.Name.empty())
            click.Sfr.Name = item->Name;
    }
    click.Name = item->Name;
    click.Line = item->Line;
    click.Image = item->Duplicate ? item->ImageDuplicate : item->ImageNormal;
    click.FileName = item->FileName;
    click.IsInclude = item->IsInclude;
    click.InInclude = item->InInclude;
    OnItemClick(click);
}

bool TFormExplorer::hotTracked(const QModelIndex& index) const {
    const TExplorerItem* item = m_model->Item(index);
    return item && isClickableItem(*item);
}

// A row counts as hovered only when the pointer is inside the row's visual rectangle and the item
// is clickable; Leave clears the hover. The event is always passed on.
bool TFormExplorer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            QModelIndex i = m_tree->indexAt(me->position().toPoint());
            // Past the right end of a row's text the normal cursor shows.
            const bool onText =
                i.isValid() && m_tree->visualRect(i).contains(me->position().toPoint());
            const bool hot = onText && hotTracked(i);
            m_model->SetHovered(hot ? i : QModelIndex());
            m_tree->viewport()->setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (event->type() == QEvent::Leave) {
            m_model->SetHovered(QModelIndex());
            m_tree->viewport()->unsetCursor();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// The main window's side

TExplorerLink::TExplorerLink(TMainForm& main, TSymDatabase& db, TSettingsStore& settings)
    : m_main(main), m_db(db), m_settings(settings) {
    // The window is created without a parent and handed to the main window, which places it in its
    // panel.
    m_form = new TFormExplorer(db);
    m_form->LoadSettings(m_settings);
    m_main.SetExplorerWindow(m_form);

    // Completions come from the parse thread; they run here on the user-interface thread.
    m_control = std::make_unique<TParseControl>([this](std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    });
    m_control->OnMakeRequest = [this] { return makeRequest(); };
    m_control->OnClear = [this] { m_form->Clear(); };
    m_control->OnResult = [this](std::unique_ptr<TExplorer> model, const std::string& file) {
        takeResult(std::move(model), file);
    };

    // Single-shot and restarted by every edit, so a parse starts kParseDelayMs after the last
    // change.
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(kParseDelayMs);
    connect(m_delay, &QTimer::timeout, this, [this] { RequestParse(false); });
    // Bounds how long WhenOutlineCurrent callers wait: on timeout they run even if the outline
    // never became current.
    m_outlineWaitLimit = new QTimer(this);
    m_outlineWaitLimit->setSingleShot(true);
    m_outlineWaitLimit->setInterval(kOutlineWaitLimitMs);
    connect(m_outlineWaitLimit, &QTimer::timeout, this, [this] { runOutlineWaiters(); });

    // When there is no such folder, the include folder is "Includes" beside the program, else
    // "inc".
    CompilerFolders = [this] {
        // The located compiler; until one is, the compiler built with the environment, which
        // lies beside the programs.
        if (const TCompiler* compiler = m_main.Environment().Compiler.get();
            compiler && !compiler->CompilerPath.empty())
            return std::make_pair(compiler->CompilerPath, compiler->IncludePath);
        const std::string folder = GetAppFolder();
        std::string include = plat::joinPath(folder, "Includes");
        if (!plat::dirExists(include))
            include = plat::joinPath(folder, "inc");
        return std::make_pair(folder, include);
    };

    m_form->OnRequestParse = [this] { RequestParse(m_clearExplorerOnParse); };
    // Rebuilds the tree in the new order, turns hints back on and keeps the menu check in step
    // with the form.
    m_form->OnSortChanged = [this] {
        m_form->Refresh();
        m_form->SetHintsEnabled(true);
        m_sortAction->setChecked(m_form->SortNodes());
    };
    m_form->OnItemClick = [this](const TExplorerClick& c) { itemClicked(c); };
    // While a jump mark is shown, these handlers leave markers and status alone; End then clears
    // m_jumpMarkShown, so the next report draws duplicates again.
    m_form->OnDuplicatesBegin = [this] {
        if (!m_jumpMarkShown)
            ClearMarks();
    };
    m_form->OnDuplicateFound = [this](int image, int line) {
        if (!m_jumpMarkShown && line > 0)
            m_main.Editor()->markerAdd(line - 1, markerFor(image));
    };
    m_form->OnDuplicatesEnd = [this] {
        if (!m_jumpMarkShown) {
            // The status is changed only when it differs, so RestoreStatus undoes just the
            // duplicates text and not another message.
            const bool showing = m_main.StatusText() == kDuplicatesText;
            if (m_form->HasDuplicates() && !showing)
                m_main.SetStatus(kDuplicatesText, TStatusImage::Duplicates);
            else if (!m_form->HasDuplicates() && showing)
                m_main.RestoreStatus();
        }
        m_jumpMarkShown = false;
    };

    m_sortAction = new QAction("Sort Nodes", this);
    m_sortAction->setObjectName("PopExpSort");
    m_sortAction->setCheckable(true);
    m_sortAction->setChecked(m_form->SortNodes());
    connect(m_sortAction, &QAction::triggered, this, [this](bool on) { m_form->SetSortNodes(on); });

    QsciScintilla* editor = m_main.Editor();
    connect(editor, &QsciScintilla::textChanged, this, [this] { textChanged(); });
    // Editor lines start at 0 and outline lines at 1, hence line + 1.
    connect(editor, &QsciScintilla::cursorPositionChanged, this, [this](int line, int) {
        if (const TFileItem* page = m_main.ActivePage())
            m_form->FollowCaret(page->FileName, line + 1);
    });
    connect(&m_main, &TMainForm::PageLoaded, this, [this] { pageLoaded(); });
    // Keyword formatting and the like change what the tree shows and what a parse reads.
    connect(&m_main, &TMainForm::EditorOptionsApplied, this, [this] {
        m_form->Refresh();
        RequestParse(false);
    });

    // The panel starts hidden when the loaded settings say so.
    if (!m_form->ExplorerVisible)
        m_main.HideExplorerPanel();
}

TExplorerLink::~TExplorerLink() {
    Close();
    // The window may outlive this object inside the panel; it must not keep pointing at the
    // outlines freed here.
    m_form->SetModel(nullptr);
    m_form->OnItemClick = nullptr;
    m_form->OnDuplicatesBegin = nullptr;
    m_form->OnDuplicateFound = nullptr;
    m_form->OnDuplicatesEnd = nullptr;
    m_form->OnRequestParse = nullptr;
    m_form->OnSortChanged = nullptr;
}

// After m_closed is set, further edits, page loads and parse requests are ignored; pending waiters
// still run instead of being dropped.
void TExplorerLink::Close() {
    m_closed = true;
    m_delay->stop();
    m_control->Close();
    runOutlineWaiters();
}

// The outline is not current while a delayed parse is pending or a parse runs; otherwise the page
// needs a stored model with the same file name and its Current flag set.
bool TExplorerLink::OutlineCurrent() const {
    const TFileItem* active = m_main.ActivePage();
    if (!active || m_delay->isActive() || m_control->Running())
        return false;
    auto it = m_models.find(active);
    return it != m_models.end() && it->second.Model &&
           plat::iequals(it->second.FileName, active->FileName) && it->second.Current;
}

// Runs at once when closed, when no page is open or when the outline is already current. Otherwise
// it queues the call; the limit timer is not restarted, so it counts from the first queued waiter.
void TExplorerLink::WhenOutlineCurrent(std::function<void()> then) {
    if (m_closed || !m_main.ActivePage() || OutlineCurrent()) {
        then();
        return;
    }
    m_outlineWaiters.push_back(std::move(then));
    if (!m_outlineWaitLimit->isActive())
        m_outlineWaitLimit->start();
    // A running parse may have read an older text: it is followed by one of the text as it is.
    RequestParse(false);
}

// The list is moved out before the calls, so a waiter that queues again through WhenOutlineCurrent
// adds to a fresh list and not the one being iterated.
void TExplorerLink::runOutlineWaiters() {
    m_outlineWaitLimit->stop();
    auto waiters = std::move(m_outlineWaiters);
    m_outlineWaiters.clear();
    for (auto& w : waiters)
        w();
}

// The width is stored only while the panel is visible, because a hidden panel's width is
// meaningless; it is never stored below 20.
void TExplorerLink::SaveSettings() {
    if (m_main.ExplorerPanelVisible())
        m_form->ExplorerWidth = std::max(20, m_form->width());
    m_form->ExplorerVisible = m_main.ExplorerPanelVisible();
    m_form->SaveSettings(m_settings);
}

// Models are keyed by page pointer; an entry is rebuilt when it is empty or its file name differs
// case-insensitively from the page's.
TExplorer& TExplorerLink::ModelOf(const TFileItem& page) {
    PageModel& entry = m_models[&page];
    // A page made where a closed one was gets a model of its own.
    if (!entry.Model || !plat::iequals(entry.FileName, page.FileName)) {
        entry.FileName = page.FileName;
        entry.Model = std::make_unique<TExplorer>(TExplorerDefaults::FromDatabase(m_db));
        entry.Model->Root().FileName = page.FileName;
    }
    return *entry.Model;
}

// Drops models of pages the main window no longer lists; if the form shows one, it is detached
// first so it never refers to a freed outline.
void TExplorerLink::pruneModels() {
    for (auto it = m_models.begin(); it != m_models.end();) {
        if (m_main.IndexOfPage(it->first) < 0) {
            if (m_form->Model() == it->second.Model.get())
                m_form->SetModel(nullptr);
            it = m_models.erase(it);
        } else {
            ++it;
        }
    }
}

// Stops the delay so the timer cannot start a second parse; the clear flag is kept for itemClicked
// and pageLoaded, and tooltips are off until the result arrives.
void TExplorerLink::RequestParse(bool clearFirst) {
    if (m_closed)
        return;
    m_delay->stop();
    m_clearExplorerOnParse = clearFirst;
    if (clearFirst)
        m_form->SetHintsEnabled(false);
    m_control->RequestParse(clearFirst);
}

// No request is made without an active page; every other open page goes along with its file name
// and a copy of its text.
std::optional<TParseRequest> TExplorerLink::makeRequest() {
    const TFileItem* active = m_main.ActivePage();
    if (!active)
        return std::nullopt;
    TParseRequest r;
    r.FileName = active->FileName;
    // The page's text, copied here so the parse never reads the live document; with room for
    // the line end the parse may add, so that never copies it again.
    const std::string_view text = active->Text().View();
    r.Text.reserve(text.size() + 2);
    r.Text.assign(text);
    for (int i = 0; i < m_main.PageCount(); ++i) {
        const TFileItem* page = m_main.PageAt(i);
        if (page && page != active)
            r.OpenDocuments.push_back({page->FileName, page->Text().Copy()});
    }
    r.Defaults = TExplorerDefaults::FromDatabase(m_db);
    if (CompilerFolders)
        std::tie(r.CompilerPath, r.IncludePath) = CompilerFolders();
    r.PluginFolder = GetPluginFolder();
    return r;
}

// A result for a file other than the active page is discarded and the shown page is parsed
// instead.
void TExplorerLink::takeResult(std::unique_ptr<TExplorer> parsed, const std::string& fileName) {
    TFileItem* active = m_main.ActivePage();
    if (!active || !plat::iequals(active->FileName, fileName)) {
        // The page changed under the parse without a request: parse the one now shown.
        RequestParse(false);
        return;
    }
    pruneModels();
    TExplorer& model = ModelOf(*active);
    // An edit made while this parse ran has asked for another one already.
    m_models[active].Current = !m_delay->isActive() && !m_control->Running();
    // When the form shows this model it must let go first, because TakeFrom replaces the items the
    // tree points into.
    const bool shown = m_form->Model() == &model;
    if (shown)
        m_form->Detach();
    model.TakeFrom(*parsed);
    parsed.reset();
    if (shown) {
        m_form->Refresh();
    } else {
        m_form->SetModel(&model);
        m_form->Refresh();
    }
    m_form->SetHintsEnabled(true);

    // The declared names go to the highlighter; the target of the page to the database.
    m_db.DocumentSymbols = &active->Symbols;
    model.PublishSymbols(m_db);
    m_db.SetCore(uint8_t(model.Core));
    // Device and oscillator are announced both by callback and by signal, and only when they
    // actually change.
    if (m_db.Device != model.Device) {
        m_db.SetDevice(model.Device);
        if (OnDeviceChanged)
            OnDeviceChanged();
        emit DeviceChanged();
    }
    if (m_db.Osc != model.Osc) {
        m_db.Osc = model.Osc;
        if (OnOscChanged)
            OnOscChanged();
        emit OscChanged();
    }
    m_db.SourceDeclaresXtal = model.SourceDeclaresXtal;
    m_db.SourceDeclaresDevice = model.SourceDeclaresDevice;
    // A TTorvexLexer restyles just the visible text; any other lexer gets a full recolor.
    if (auto* lexer = qobject_cast<TTorvexLexer*>(m_main.Editor()->lexer()))
        lexer->RestyleVisible();
    else
        m_main.Editor()->recolor();
    m_clearExplorerOnParse = false;
    m_marksPlaced = true;
    if (OnParseTaken)
        OnParseTaken();
    emit ParseTaken();
    // Waiters run here only when no further parse is pending; otherwise they wait for the next
    // result or the time limit.
    if (!m_outlineWaiters.empty() && OutlineCurrent())
        runOutlineWaiters();
}

// An empty outline makes the next parse clear the tree first; ShowModel(true) triggers that parse
// through OnRequestParse, which passes m_clearExplorerOnParse.
void TExplorerLink::pageLoaded() {
    if (m_closed)
        return;
    // A jump mark belongs to the page it was made on.
    ClearMarks();
    pruneModels();
    TFileItem* active = m_main.ActivePage();
    if (!active) {
        m_form->SetModel(nullptr);
        m_form->Refresh();
        return;
    }
    TExplorer& model = ModelOf(*active);
    m_db.DocumentSymbols = &active->Symbols;
    m_db.SetDevice(model.Device);
    m_db.SetCore(uint8_t(model.Core));
    m_db.Osc = model.Osc;
    m_db.SourceDeclaresXtal = model.SourceDeclaresXtal;
    m_db.SourceDeclaresDevice = model.SourceDeclaresDevice;
    m_clearExplorerOnParse = !model.Root().HasChildren();
    m_form->SetModel(&model);
    m_form->ShowModel(true);
}

// Marks the page's outline stale and restarts the delay; markers are cleared only when no
// duplicates are shown, so duplicate marks stay until the next report.
void TExplorerLink::textChanged() {
    if (m_closed)
        return;
    if (const TFileItem* active = m_main.ActivePage())
        if (auto it = m_models.find(active); it != m_models.end())
            it->second.Current = false;
    if (!m_form->HasDuplicates())
        ClearMarks();
    m_delay->start();
}

// Clicks are ignored while a clearing parse runs. Registers go to OnShowRegister, and includes
// open their file if it exists. Any other item from another file opens that file, then moves the
// caret when both line and image are positive.
void TExplorerLink::itemClicked(const TExplorerClick& click) {
    QsciScintilla* editor = m_main.Editor();
    if (m_clearExplorerOnParse && m_control->Running())
        return; // the explorer is being rebuilt from scratch
    if (click.IsRegister) {
        if (OnShowRegister)
            OnShowRegister(click.Sfr);
        editor->setFocus();
        return;
    }
    const TFileItem* active = m_main.ActivePage();
    const bool otherFile =
        !click.FileName.empty() && (!active || !plat::iequals(click.FileName, active->FileName));
    if (click.IsInclude) {
        if (!m_main.OpenFileIfExists(QString::fromStdString(click.FileName)))
            return;
        // The include item's line is that of its INCLUDE statement in the including file:
        // it means nothing inside the include file, so the caret stays where it was.
        editor->setFocus();
        return;
    }
    if (otherFile)
        m_main.OpenFile(QString::fromStdString(click.FileName));
    if (click.Line > 0 && click.Image > 0) {
        const int line = click.Line - 1;
        if (EditorOptions().AutoSelect) {
            editor->setCursorPosition(line, 0);
            // Searches forward from the line start for the name as a whole word, ignoring case and
            // without wrapping, and selects the first match.
            editor->findFirst(QString::fromStdString(click.Name), false, false, true, false, true,
                              line, 0);
        } else {
            // The caret first: placing it scrolls only as far as needed, and the line then
            // becomes the top line.
            editor->setCursorPosition(line, 0);
            editor->setFirstVisibleLine(line);
        }
        setJumpMark(click.Line, click.Image);
    }
    editor->setFocus();
    // When a parse finished since the last check and duplicates exist, the report runs again;
    // because a jump mark was just set, it leaves markers and status alone and resets
    // m_jumpMarkShown for the next report.
    if (!m_control->Running() && m_control->TakeParseCompleted() && m_form->HasDuplicates())
        m_form->ReportDuplicates();
}

// Puts the duplicate markers back in place of a jump mark; nothing happens while closed or
// parsing, when no marks were placed or when no duplicates exist.
void TExplorerLink::LeaveDuplicateDisplay() {
    if (m_closed || m_control->Running() || !m_marksPlaced || !m_form->HasDuplicates())
        return;
    m_jumpMarkShown = false;
    m_form->ReportDuplicates();
    m_marksPlaced = false;
}

// The image is clamped to 3..11, so 12 becomes 11; the marker number is kFirstMarker + image,
// defined from the icon on first use and remembered in the m_definedMarkers bitmask.
int TExplorerLink::markerFor(int image) {
    image = std::clamp(image, 3, 11);
    const int marker = kFirstMarker + image;
    if ((m_definedMarkers & (1u << marker)) == 0) {
        m_main.Editor()->markerDefine(TFormExplorer::NodeImage(image).pixmap(16, 16), marker);
        m_definedMarkers |= 1u << marker;
    }
    return marker;
}

// Only markers defined so far are deleted; undefined numbers are skipped.
void TExplorerLink::ClearMarks() {
    QsciScintilla* editor = m_main.Editor();
    for (int image = 3; image <= 11; ++image)
        if (m_definedMarkers & (1u << (kFirstMarker + image)))
            editor->markerDeleteAll(kFirstMarker + image);
    m_jumpMarkShown = false;
}

// Any earlier marks go first, so only this jump mark shows until the duplicates are shown again.
void TExplorerLink::setJumpMark(int line, int image) {
    ClearMarks();
    m_main.Editor()->markerAdd(line - 1, markerFor(image));
    m_jumpMarkShown = true;
    m_marksPlaced = true;
}
