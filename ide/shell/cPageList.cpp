#include "shell/cPageList.h"

#include "options/cEditorOptions.h"
#include "platform/FileInfo.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"
#include "shell/cFileHeader.h"
#include "shell/cPageRules.h"

#include <algorithm>
#include <ctime>

// ---------------------------------------------------------------------------------------------
// The host's defaults.

std::unique_ptr<TPageText> TPageHost::CreateText() {
    return std::make_unique<TBytesText>();
}

std::string TPageHost::DisplaySpelling(TFileItem&, std::string_view text) {
    return std::string(text);
}

bool TPageHost::ExportPage(TFileItem&, TSaveFilterKind, const std::string&, std::string* err) {
    if (err)
        *err = "exports are not available";
    return false;
}

TLocalDate TPageHost::Today() {
    const std::time_t now = std::time(nullptr);
    // Called on the user-interface thread only.
    const std::tm local = *std::localtime(&now);
    char text[64] = {};
    std::strftime(text, sizeof text, "%x", &local);
    return {local.tm_year + 1900, text};
}

// ---------------------------------------------------------------------------------------------
// Listeners hear of the active page once per operation: at the end of the outermost one, or
// before a question, so a person is never asked about a page the window does not show.

struct TPageList::TShowGuard {
    explicit TShowGuard(TPageList& list) : m_list(list) { ++m_list.m_depth; }
    ~TShowGuard() {
        if (--m_list.m_depth == 0)
            m_list.showActive();
    }
    TShowGuard(const TShowGuard&) = delete;
    TShowGuard& operator=(const TShowGuard&) = delete;

private:
    TPageList& m_list;
};

TPageList::TPageList(TPageHost& host, const TEditorSettings& settings)
    : m_host(host), m_settings(settings) {}

TPageList::~TPageList() {
    // The pages go without notifications: whoever listened is going too.
    m_listeners.clear();
    m_pages.clear();
}

void TPageList::AddListener(TPageListener* listener) {
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TPageList::RemoveListener(TPageListener* listener) {
    std::erase(m_listeners, listener);
}

template <typename F> void TPageList::notify(F&& f) {
    // A copy: a handler may remove its listener.
    const std::vector<TPageListener*> listeners = m_listeners;
    for (TPageListener* l : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end())
            f(*l);
}

// ---------------------------------------------------------------------------------------------
// Queries.

TFileItem* TPageList::At(TPageIndex index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return m_pages[size_t(index)].get();
}

TPageIndex TPageList::IndexOf(const TFileItem* page) const {
    for (TPageIndex i = 0; i < Count(); ++i)
        if (m_pages[size_t(i)].get() == page)
            return i;
    return kNoPage;
}

TFileItem* TPageList::Find(std::string_view fileName) const {
    for (const auto& page : m_pages)
        if (SameFileName(page->FileName, fileName))
            return page.get();
    return nullptr;
}

std::string TPageList::ActiveFileName() const {
    const TFileItem* page = Active();
    return page ? page->FileName : std::string();
}

std::string TPageList::FullName(std::string_view fileName) {
    std::string name = plat::trim(fileName);
    if (name.empty() || IsUntitledName(name))
        return name;
    return plat::absolutePath(name);
}

// ---------------------------------------------------------------------------------------------
// The page list itself.

TFileItem* TPageList::appendPage(const std::string& fileName, bool isNew) {
    auto page = std::make_unique<TFileItem>(m_host.CreateText());
    if (isNew) {
        page->NewFile(fileName);
    } else {
        std::string why;
        if (!page->LoadFromFile(fileName, &why)) {
            // No page for a file whose text is unknown: saving it would replace the file.
            reportFailure("open", *page, why);
            return nullptr;
        }
    }
    m_pages.push_back(std::move(page));
    TFileItem& added = *m_pages.back();
    added.Text().OnModifiedChanged = [this, p = &added] {
        notify([p](TPageListener& l) { l.PageModifiedChanged(*p); });
    };
    const TPageIndex index = Count() - 1;
    notify([&](TPageListener& l) { l.PageAdded(added, index); });
    return &added;
}

TFileItem* TPageList::newPage(const std::string& fileName, bool isNew) {
    TFileItem* page = appendPage(fileName, isNew);
    if (page)
        setActive(Count() - 1);
    return page;
}

void TPageList::removePage(TPageIndex index) {
    std::unique_ptr<TFileItem> page = std::move(m_pages[size_t(index)]);
    m_pages.erase(m_pages.begin() + index);
    page->Text().OnModifiedChanged = nullptr;
    if (index < m_active)
        --m_active;
    else if (index == m_active)
        m_active = kNoPage;
    if (m_shown == page.get()) {
        // Whatever is shown next is news, also no page at all.
        m_shown = nullptr;
        m_forceShow = true;
    }
    notify([&](TPageListener& l) { l.PageRemoved(*page, index); });
}

void TPageList::setActive(TPageIndex index) {
    if (index >= 0 && index < Count())
        m_active = index;
}

void TPageList::showActive(bool force) {
    TFileItem* page = Active();
    if (page == m_shown && !force && !m_forceShow)
        return;
    const bool changed = page != m_shown;
    m_shown = page;
    m_forceShow = false;
    // A page is checked for a change on disk whenever it comes to be shown.
    if (page && changed)
        CheckReload(page);
    notify([&](TPageListener& l) { l.PageActivated(page); });
}

void TPageList::storePageState() {
    m_host.StorePageState();
}

void TPageList::insertFileHeader(TFileItem& page) {
    if (!m_settings.HeaderAuto)
        return;
    const TLocalDate today = m_host.Today();
    TFileHeaderValues v;
    v.FileName = page.FileName;
    v.Author = m_settings.Author;
    v.Copyright = m_settings.Copyright;
    v.Year = today.Year;
    v.Date = today.ShortDate;
    // The header is where a new page starts: not a change to undo, and nothing to save yet.
    page.Text().Load(FileHeaderText(v) + std::string(page.Text().View()));
    page.CaretX = 1;
    page.CaretY = 11;
    page.SelStart = page.SelEnd = 0;
}

void TPageList::reportFailure(const std::string& what, const TFileItem& page,
                              const std::string& why) {
    std::string text = "Unable to " + what + " " + page.FileName;
    if (!why.empty())
        text += ":\n" + why;
    m_host.ShowError(text);
}

// ---------------------------------------------------------------------------------------------
// New, open, activate.

TFileItem& TPageList::New() {
    TShowGuard show(*this);
    storePageState();
    TFileItem* page = newPage(std::string(kUntitledName), true);
    insertFileHeader(*page);
    return *page;
}

bool TPageList::ActivateByName(std::string_view fileName) {
    TFileItem* page = Find(fileName);
    if (!page)
        return false;
    TShowGuard show(*this);
    const TPageIndex index = IndexOf(page);
    if (index != m_active) {
        storePageState();
        setActive(index);
    }
    return true;
}

TFileItem* TPageList::Open(const std::string& fileName) {
    const std::string name = FullName(fileName);
    if (name.empty())
        return nullptr;
    TShowGuard show(*this);
    PushPageHistory();
    storePageState();
    if (ActivateByName(name))
        return Active();
    // Whatever lies at the name is read (a FIFO or a device is refused there, with the reason);
    // only a name where nothing lies becomes a new page.
    if (plat::pathExists(name)) {
        TFileItem* page = newPage(name, false);
        if (!page)
            return nullptr;
        AddToFileHistory(name);
        page->ReadPageInfo();
        return page;
    }
    TFileItem* page = newPage(name, true);
    insertFileHeader(*page);
    return page;
}

TFileItem* TPageList::OpenIfExists(const std::string& fileName) {
    if (!plat::fileExists(FullName(fileName)))
        return nullptr;
    return Open(fileName);
}

void TPageList::OpenChosenFiles() {
    const std::vector<std::string> files = m_host.ChooseFilesToOpen(OpenFolder);
    if (files.empty())
        return;
    TShowGuard show(*this);
    for (const std::string& file : files) {
        const std::string name = FullName(file);
        if (name.empty())
            continue;
        storePageState();
        if (!ActivateByName(name)) {
            TFileItem* page = newPage(name, false);
            if (!page)
                continue;
            AddToFileHistory(name);
            page->ReadPageInfo();
        }
        OpenFolder = plat::extractFileDir(name);
    }
    m_forceShow = true;
}

void TPageList::OpenRecent(const std::string& fileName) {
    if (!plat::fileExists(fileName))
        return;
    TShowGuard show(*this);
    if (!ActivateByName(fileName)) {
        storePageState();
        if (!newPage(fileName, false))
            return;
    }
    AddToFileHistory(fileName);
    ReadPageInfo(Active());
}

void TPageList::DropFiles(const std::vector<std::string>& files) {
    if (files.empty())
        return;
    TShowGuard show(*this);
    PushPageHistory();
    storePageState();
    for (const std::string& file : files) {
        const std::string name = FullName(file);
        if (name.empty() || !plat::fileExists(name) || Find(name))
            continue;
        if (!appendPage(name, false))
            continue;
        AddToFileHistory(name);
        setActive(Count() - 1);
    }
}

void TPageList::ActivateIndex(TPageIndex index) {
    if (index < 0 || index >= Count() || index == m_active)
        return;
    TShowGuard show(*this);
    PushPageHistory();
    storePageState();
    setActive(index);
}

void TPageList::ActivateNext() {
    if (Count() == 0)
        return;
    TShowGuard show(*this);
    storePageState();
    PushPageHistory();
    setActive((m_active + 1) % Count());
}

// ---------------------------------------------------------------------------------------------
// The page history.

void TPageList::PushPageHistory() {
    if (const TFileItem* page = Active()) {
        m_pageHistory.Push(page->FileName);
        notify([](TPageListener& l) { l.PageHistoryChanged(); });
    }
}

TFileItem* TPageList::ActivateOrOpen(const std::string& fileName) {
    TShowGuard show(*this);
    if (ActivateByName(fileName))
        return Active();
    storePageState();
    return newPage(fileName, false);
}

void TPageList::goToHistoryName(const std::optional<std::string>& name) {
    if (name)
        ActivateOrOpen(*name);
    notify([](TPageListener& l) { l.PageHistoryChanged(); });
}

void TPageList::Back() {
    if (!m_pageHistory.CanBack())
        return;
    TShowGuard show(*this);
    goToHistoryName(m_pageHistory.Back(ActiveFileName()));
}

void TPageList::Forward() {
    if (!m_pageHistory.CanForward())
        return;
    TShowGuard show(*this);
    goToHistoryName(m_pageHistory.Forward(ActiveFileName()));
}

void TPageList::AddToFileHistory(const std::string& fileName) {
    if (IsUntitledName(fileName))
        return;
    m_fileHistory.Add(fileName);
}

// ---------------------------------------------------------------------------------------------
// Saving.

TFileItem::TSaveConverter TPageList::saveConverter(TFileItem& page) {
    if (!m_settings.CommitFormat)
        return {};
    return [this, &page](std::string_view text) { return m_host.DisplaySpelling(page, text); };
}

bool TPageList::writePage(TFileItem& page) {
    std::string why;
    if (!page.SaveToFile(&why, saveConverter(page))) {
        reportFailure("save", page, why);
        return false;
    }
    return true;
}

bool TPageList::Save(TFileItem* page) {
    if (!page || IndexOf(page) == kNoPage)
        return false;
    TShowGuard show(*this);
    if (IsUntitledName(page->FileName) || IsOnRemovableDrive(page->FileName) ||
        !plat::fileExists(page->FileName) || plat::isReadOnlyFile(page->FileName))
        return SaveAs(page);
    const bool active = page == Active();
    if (active)
        storePageState();
    if (!writePage(*page))
        return false;
    if (active)
        AddToFileHistory(page->FileName);
    WritePageInfo(page);
    return true;
}

bool TPageList::SaveAs(TFileItem* page) {
    if (!page || IndexOf(page) == kNoPage)
        return false;
    TShowGuard show(*this);
    storePageState();
    std::optional<TSaveChoice> choice =
        m_host.ChooseSaveName(SaveFolder, plat::changeFileExt(page->ShortName, ""));
    if (!choice || plat::trim(choice->FileName).empty())
        return false;
    std::string name = FullName(choice->FileName);
    const bool exports = m_host.CanExport();
    if (plat::extractFileExt(plat::extractFileName(name)).empty()) {
        // A name without extension takes the chosen filter's, else the default one.
        const auto filters = SaveDialogFilters(exports);
        const int filter = choice->FilterIndex;
        const std::string pattern = filter >= 1 && filter <= int(filters.size())
                                        ? filters[size_t(filter - 1)].Pattern
                                        : "*.bas";
        name += pattern == "*.*" ? ".bas" : pattern.substr(1);
    }
    const TSaveFilterKind kind = SaveFilterKind(choice->FilterIndex, exports);
    if (kind != TSaveFilterKind::Source)
        return exportPage(*page, kind, name);
    std::string why;
    if (!page->SaveAs(name, &why, saveConverter(*page))) {
        m_host.ShowError("Unable to save " + name + (why.empty() ? "" : ":\n" + why));
        return false;
    }
    WritePageInfo(page);
    AddToFileHistory(name);
    SaveFolder = plat::extractFileDir(name);
    notify([&](TPageListener& l) { l.PageRenamed(*page); });
    return true;
}

bool TPageList::exportPage(TFileItem& page, TSaveFilterKind kind, const std::string& chosen) {
    const std::string target =
        plat::changeFileExt(chosen, kind == TSaveFilterKind::Html ? ".htm" : ".rtf");
    // An export never replaces a page's own file: that text would be lost.
    for (const auto& open : m_pages)
        if (SameFileName(open->FileName, target)) {
            m_host.ShowError("Unable to export " + target + ":\nthe file is open as a page.");
            return false;
        }
    // The dialog asked about the name chosen; a different file of the export's name is asked
    // about here.
    if (!SameFileName(target, chosen) && plat::pathExists(target)) {
        TPageQuestion q;
        q.Kind = TPageQuestionKind::Overwrite;
        q.Text = target + " already exists.\nDo you want to replace it?";
        q.Page = &page;
        if (m_host.Ask(q) != TPageAnswer::Yes)
            return false;
    }
    std::string why;
    if (!m_host.ExportPage(page, kind, target, &why)) {
        m_host.ShowError("Unable to export " + target + (why.empty() ? "" : ":\n" + why));
        return false;
    }
    SaveFolder = plat::extractFileDir(target);
    return true;
}

bool TPageList::SaveAll() {
    TShowGuard show(*this);
    storePageState();
    bool ok = true;
    for (int i = 0; i < Count() && ok; ++i) {
        TFileItem* page = At(i);
        if (!IsUntitledName(page->FileName)) {
            if (!plat::fileExists(page->FileName) || plat::isReadOnlyFile(page->FileName)) {
                ok = SaveAs(page);
            } else {
                ok = writePage(*page);
                if (ok)
                    AddToFileHistory(page->FileName);
            }
        } else if (page->Modified()) {
            ok = SaveAs(page);
        }
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Reloading files changed by other programs.

bool TPageList::CheckReload(TFileItem* page) {
    if (!page || IndexOf(page) == kNoPage || !page->ChangedOnDisk())
        return false;
    TShowGuard show(*this);
    // Unsaved changes are never thrown away without asking, whatever the settings say.
    const bool unsaved = page->Modified();
    if (m_settings.FileChangePrompt || unsaved) {
        TPageQuestion q;
        q.Kind = TPageQuestionKind::Reload;
        q.Text = "The date or time stamp for " + page->FileName + " has changed. Reload?";
        if (unsaved)
            q.Text += "\n\nThe page has changes that are not saved; reloading discards them.";
        q.Page = page;
        showActive();
        if (m_host.Ask(q) != TPageAnswer::Yes)
            return false;
    }
    // The page is shown again with the caret where it was.
    if (page == Active())
        storePageState();
    std::string why;
    if (!page->Reload(&why)) {
        reportFailure("reload", *page, why);
        return false;
    }
    notify([&](TPageListener& l) { l.PageTextReplaced(*page); });
    return true;
}

bool TPageList::CheckAllReload() {
    TShowGuard show(*this);
    bool any = false;
    for (int i = 0; i < Count(); ++i)
        any = CheckReload(At(i)) || any;
    return any;
}

void TPageList::AppActivated() {
    // The questions below may hand the activation back and forth: one check at a time.
    if (m_checkingReload)
        return;
    m_checkingReload = true;
    {
        TShowGuard show(*this);
        storePageState();
        TFileItem* active = Active();
        if (active && plat::fileExists(active->FileName))
            CheckReload(active);
        // The other pages; the active one was just asked about and is not asked twice.
        for (int i = 0; i < Count(); ++i)
            if (At(i) != active)
                CheckReload(At(i));
    }
    m_checkingReload = false;
}

// ---------------------------------------------------------------------------------------------
// Closing.

bool TPageList::askSaveBeforeClose(TFileItem* page, bool canCancel) {
    TPageQuestion q;
    q.Kind = TPageQuestionKind::SaveChanges;
    q.Text = "Do you want to save the changes made to " + page->ShortName + "?";
    q.CanCancel = canCancel;
    q.Page = page;
    showActive();
    switch (m_host.Ask(q)) {
    case TPageAnswer::Yes:
        return Save(page); // a failed save keeps the page
    case TPageAnswer::No:
        return true;
    case TPageAnswer::Cancel:
        break;
    }
    return false;
}

bool TPageList::closeActivePage(bool canCancel) {
    TFileItem* page = Active();
    if (!page)
        return true;
    if (page->Modified() && !askSaveBeforeClose(page, canCancel))
        return false;
    const TPageIndex index = IndexOf(page);
    m_closedFiles.push_back(page->FileName);
    removePage(index);
    if (Count() > 0)
        setActive(index > 0 ? index - 1 : 0);
    return true;
}

bool TPageList::closeOtherPage(TFileItem* page, bool canCancel) {
    if (page->Modified() && !askSaveBeforeClose(page, canCancel))
        return false;
    m_closedFiles.push_back(page->FileName);
    removePage(IndexOf(page)); // the active page stays active
    return true;
}

bool TPageList::Close(TFileItem* page) {
    if (!page || IndexOf(page) == kNoPage)
        return false;
    TShowGuard show(*this);
    m_pageHistory.Push(page->FileName);
    notify([](TPageListener& l) { l.PageHistoryChanged(); });
    if (page == Active()) {
        storePageState();
        WritePageInfo(page);
        m_closedFiles.clear();
        const bool closed = closeActivePage(true);
        if (Count() == 0)
            New();
        m_forceShow = true;
        return closed;
    }
    WritePageInfo(page);
    m_closedFiles.clear();
    return closeOtherPage(page, true);
}

bool TPageList::CloseAll(bool canCancel) {
    TShowGuard show(*this);
    PushPageHistory();
    storePageState();
    m_closedFiles.clear();
    while (Count() > 0) {
        setActive(0);
        if (!closeActivePage(canCancel))
            return false;
    }
    return true;
}

void TPageList::CloseAllCommand() {
    TShowGuard show(*this);
    storePageState();
    for (int i = 0; i < Count(); ++i)
        WritePageInfo(At(i));
    m_closedFiles.clear();
    CloseAll(true);
    if (Count() == 0)
        New();
}

bool TPageList::CloseForShutdown() {
    TShowGuard show(*this);
    storePageState();
    for (int i = 0; i < Count(); ++i)
        WritePageInfo(At(i));
    m_lastFile = ActiveFileName();
    return CloseAll(true);
}

// ---------------------------------------------------------------------------------------------
// The page information file.

void TPageList::ReadPageInfo(TFileItem* page) {
    if (!page)
        return;
    TShowGuard show(*this);
    page->ReadPageInfo();
    if (page == Active())
        m_forceShow = true; // the caret and the results come from the file now
}

void TPageList::WritePageInfo(TFileItem* page) {
    // A page information file that cannot be written is no loss: it only keeps the caret, the
    // version numbers and the results state.
    if (page)
        (void)page->WritePageInfo();
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown.

void TPageList::LoadFromSettings(const TSettingsStore& store,
                                 const std::vector<std::string>& arguments) {
    // Nothing is shown yet: the first showing (FirstShow) shows the active page once, with its
    // page information read.
    ++m_depth;
    loadFromSettings(store, arguments);
    --m_depth;
}

void TPageList::loadFromSettings(const TSettingsStore& store,
                                 const std::vector<std::string>& arguments) {
    m_fileHistory.Load(store);

    if (m_settings.OpenLastFile) {
        const TFileItemsList items = ReadFileItems(store);
        for (const std::string& name : items.names) {
            // Only saved files: an untitled page has no file to come back to.
            if (!plat::isAbsolutePath(name) || IsOnRemovableDrive(name) ||
                !plat::fileExists(name) || Find(name))
                continue;
            if (!appendPage(name, false))
                continue;
            setActive(Count() - 1);
            AddToFileHistory(name);
        }
    }

    // A store no shutdown has written yet (the first run) names no last file; the file named on
    // the command line is opened all the same.
    if (arguments.empty() && !store.KeyExists(SettingsKey("Editor")))
        return;
    bool shown = false;
    if (arguments.empty()) {
        const auto last = store.ReadString(SettingsKey("Editor"), "LastFile");
        if (last && Find(*last))
            shown = ActivateByName(*last);
    } else {
        const std::string file = FullName(arguments.front());
        if (!file.empty() && plat::fileExists(file)) {
            shown = ActivateByName(file);
            if (!shown) {
                storePageState();
                shown = newPage(file, false) != nullptr;
            }
            if (shown)
                AddToFileHistory(file);
        }
    }
    if (!shown && Count() > 0)
        setActive(0);
}

void TPageList::FirstShow() {
    TShowGuard show(*this);
    if (Count() == 0)
        New();
    if (m_settings.DefaultSourceEnabled)
        OpenFolder = SaveFolder = m_settings.DefaultSourceFolder;
    for (int i = 0; i < Count(); ++i)
        At(i)->ReadPageInfo();
    m_forceShow = true;
}

void TPageList::SaveToSettings(TSettingsStore& store) const {
    m_fileHistory.Save(store);
    WriteFileItems(store, m_closedFiles);
    std::string last = m_lastFile;
    if (last.empty())
        last = ActiveFileName();
    store.WriteString(SettingsKey("Editor"), "LastFile", last);
}
