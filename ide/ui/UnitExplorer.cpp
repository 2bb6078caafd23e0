#include "UnitExplorer.h"

#include "SettingsStore.h"
#include "TextUtil.h"
#include "cExplorer.h"
#include "cSymDatabase.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Images

namespace {

QPixmap paintImage(int index) {
    const int s = 16;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x40, 0x40, 0x40);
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
        p.drawText(QRectF(0, 3, s, 12), Qt::AlignCenter, "!");
        break;
    }
    default: // 12: not available on the current core, or a register without bit descriptions
        badge(QColor(0xB4, 0xB4, 0xB4), "V");
        break;
    }
    return pm;
}

bool isClickableItem(const TExplorerItem& item) {
    return item.IsInclude || (!item.IsCategory && !item.HasChildren());
}

} // namespace

QIcon TFormExplorer::NodeImage(int index) {
    static std::vector<QIcon> images;
    if (images.empty())
        for (int i = 0; i < ExplorerImage::Count; ++i)
            images.emplace_back(paintImage(i));
    return images[size_t(std::clamp(index, 0, ExplorerImage::Count - 1))];
}

// ---------------------------------------------------------------------------------------------
// Tree model

struct TExplorerTreeModel::Node {
    const TExplorerItem* item = nullptr;
    Node* parent = nullptr;
    int row = 0;
    bool built = false;
    bool expanded = false;
    std::vector<std::unique_ptr<Node>> kids;
};

TExplorerTreeModel::TExplorerTreeModel(TSymDatabase& db, QObject* parent)
    : QAbstractItemModel(parent), m_db(db), m_root(std::make_unique<Node>()) {}

TExplorerTreeModel::~TExplorerTreeModel() = default;

void TExplorerTreeModel::SetOutline(const TExplorer* outline, bool sort) {
    beginResetModel();
    m_outline = outline;
    m_sort = sort;
    m_hovered = QModelIndex();
    m_root = std::make_unique<Node>();
    m_root->item = outline ? &outline->Root() : nullptr;
    endResetModel();
}

void TExplorerTreeModel::build(Node& node) const {
    if (node.built)
        return;
    node.built = true;
    if (!node.item)
        return;
    const int n = node.item->ChildCount();
    std::vector<const TExplorerItem*> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = node.item->Child(i);
    if (m_sort) {
        // Categories keep their places; the other children fill the remaining places in name
        // order (ignoring letter case).
        std::vector<std::pair<std::string, const TExplorerItem*>> named;
        for (const TExplorerItem* c : order)
            if (!c->IsCategory)
                named.emplace_back(plat::toLowerAscii(c->Name), c);
        std::stable_sort(named.begin(), named.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        size_t next = 0;
        for (auto& slot : order)
            if (!slot->IsCategory)
                slot = named[next++].second;
    }
    node.kids.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        auto kid = std::make_unique<Node>();
        kid->item = order[size_t(i)];
        kid->parent = &node;
        kid->row = i;
        node.kids.push_back(std::move(kid));
    }
}

TExplorerTreeModel::Node* TExplorerTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

const TExplorerItem* TExplorerTreeModel::Item(const QModelIndex& index) const {
    return index.isValid() ? nodeOf(index)->item : nullptr;
}

QModelIndex TExplorerTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    Node* p = nodeOf(parent);
    build(*p);
    if (row >= int(p->kids.size()))
        return {};
    return createIndex(row, 0, p->kids[size_t(row)].get());
}

QModelIndex TExplorerTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    Node* p = nodeOf(child)->parent;
    if (!p || p == m_root.get())
        return {};
    return createIndex(p->row, 0, p);
}

int TExplorerTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const Node* p = nodeOf(parent);
    return p->item ? p->item->ChildCount() : 0;
}

int TExplorerTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QModelIndex TExplorerTreeModel::IndexOf(const TExplorerItem* item) const {
    if (!item || !m_outline || item == &m_outline->Root())
        return {};
    std::vector<const TExplorerItem*> chain;
    for (const TExplorerItem* i = item; i && i != &m_outline->Root(); i = i->Parent())
        chain.push_back(i);
    if (chain.empty() || chain.back()->Parent() != &m_outline->Root())
        return {}; // not an item of this outline
    Node* node = m_root.get();
    QModelIndex idx;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        build(*node);
        auto found = std::find_if(node->kids.begin(), node->kids.end(),
                                  [&](const auto& k) { return k->item == *it; });
        if (found == node->kids.end())
            return {};
        node = found->get();
        idx = createIndex(node->row, 0, node);
    }
    return idx;
}

void TExplorerTreeModel::SetExpanded(const QModelIndex& index, bool expanded) {
    if (!index.isValid())
        return;
    nodeOf(index)->expanded = expanded;
    emit dataChanged(index, index, {Qt::DecorationRole});
}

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

int TExplorerTreeModel::ImageOf(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    const TExplorerItem* item = node->item;
    if (!item)
        return ExplorerImage::Empty;
    const TExplorerItem* probe = item->HasChildren() ? item->FirstChild() : item;
    if (probe->Kind != ExplorerKind::Register) {
        if ((item->Cores & SymCore::bit(m_db.Core)) == 0)
            return ExplorerImage::Unavailable;
        if (item->Duplicate)
            return item->ImageDuplicate;
        if (item->IsCategory) {
            if (!item->HasChildren())
                return item->ImageEmpty;
            return node->expanded ? item->ImageOpen : item->ImageNormal;
        }
        return item->ImageNormal;
    }
    if (!item->HasChildren() && !item->Sfr().HasInfo())
        return item->ImageEmpty;
    return item->ImageNormal;
}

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
        if (!item->TypeName.empty())
            tip += " : " + QString::fromStdString(item->TypeName);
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
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMouseTracking(true);
    m_tree->viewport()->installEventFilter(this);
    lay->addWidget(m_tree);
    resize(kDefaultWidth, 400);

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

void TFormExplorer::SetModel(TExplorer* outline) {
    m_outline = outline;
    m_model->SetOutline(nullptr, m_sortNodes);
}

void TFormExplorer::SetSortNodes(bool value) {
    if (value == m_sortNodes)
        return;
    m_sortNodes = value;
    if (OnSortChanged)
        OnSortChanged();
}

void TFormExplorer::LoadSettings() {
    const TSettingsStore& store = TSettingsStore::CurrentUser();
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

void TFormExplorer::SaveSettings() const {
    TSettingsStore& store = TSettingsStore::CurrentUser();
    const std::string key = SettingsKey(kSettingsKey);
    store.WriteInteger(key, "Width", ExplorerWidth);
    store.WriteBool(key, "Visible", ExplorerVisible);
    store.WriteBool(key, "SortNodes", m_sortNodes);
}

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

void TFormExplorer::ClickItem(const TExplorerItem* item) {
    QModelIndex idx = m_model->IndexOf(item);
    if (idx.isValid())
        nodeClicked(idx);
}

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
