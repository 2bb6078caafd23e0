#pragma once
// The open pages and their rules: which pages exist and which one is active, the file history,
// the back and forward lists between pages and the files closed at shutdown, with new, open,
// activate, save, save as, save all, close, close all, reload after an outside change, dropped
// files, the file header of new pages and the page information files as operations.
//
// The page list knows no window. What it needs from a person (questions, file choices, error
// messages) and from the editor that shows the active page goes through TPageHost, which the
// main window implements and tests answer from a table. Whoever shows pages listens to the
// list's notifications (TPageListener). Everything runs on the user-interface thread.

#include "shell/cFileHistory.h"
#include "shell/cFileItem.h"
#include "shell/cPageHistory.h"
#include "shell/cPageRules.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TSettingsStore;
struct TEditorSettings;

/// A page's position in the list (tab order), from 0.
using TPageIndex = int;
/// The index of no page (no active page, a page not in the list).
inline constexpr TPageIndex kNoPage = -1;

/// A question the page rules ask a person.
enum class TPageQuestionKind {
    SaveChanges, ///< "Do you want to save the changes made to ...?" before a page closes
    Reload,      ///< "The date or time stamp for ... has changed. Reload?"
    Overwrite,   ///< "... already exists. Do you want to replace it?" before an export
};

struct TPageQuestion {
    TPageQuestionKind Kind = TPageQuestionKind::SaveChanges;
    std::string Text;                ///< the whole text shown
    bool CanCancel = false;          ///< Cancel is offered besides Yes and No
    const TFileItem* Page = nullptr; ///< the page asked about
};

/// An answer; a question that could not be put to anyone counts as Cancel.
enum class TPageAnswer { Yes, No, Cancel };

/// The save dialog's outcome: the name chosen and the filter it was chosen with (1-based, as
/// the dialog counts them).
struct TSaveChoice {
    std::string FileName;
    int FilterIndex = 1;
};

/// The local date a new page's header shows.
struct TLocalDate {
    int Year = 2000;
    std::string ShortDate; ///< in the user's short date format
};

/// What the page list needs from outside: a person's answers and file choices, the error
/// messages shown, the store of a new page's text, and the editor that shows the active page.
class TPageHost {
public:
    virtual ~TPageHost() = default;

    /// Asks a question and waits for the answer.
    virtual TPageAnswer Ask(const TPageQuestion& question) = 0;
    /// The files chosen to open, starting in folder; empty when cancelled.
    virtual std::vector<std::string> ChooseFilesToOpen(const std::string& folder) = 0;
    /// The name to save a page under, starting in folder with the suggested name (the page's
    /// name without folder and extension); nullopt when cancelled.
    virtual std::optional<TSaveChoice> ChooseSaveName(const std::string& folder,
                                                      const std::string& suggestedName) = 0;
    /// Tells the person that an operation failed (once per failure).
    virtual void ShowError(const std::string& text) = 0;

    /// The store for a new page's text. Plain bytes unless the host keeps texts elsewhere.
    virtual std::unique_ptr<TPageText> CreateText();
    /// The date of today (the file header of new pages).
    virtual TLocalDate Today();
    /// Copies the editor's state (caret, selection, results and status) into the page it shows
    /// (StorePageState); nothing when the host shows no page.
    virtual void StorePageState() {}

    /// The page's text in its display spelling (keyword formatting, the page's declared names),
    /// which saves write when the settings ask for the commit format. The text itself by
    /// default.
    virtual std::string DisplaySpelling(TFileItem& page, std::string_view text);
    /// Whether the save dialog offers the HTML and RTF exports (not by default).
    virtual bool CanExport() { return false; }
    /// Writes the page's text as HTML or RTF to fileName; false, and err says why, when it
    /// could not.
    [[nodiscard]] virtual bool ExportPage(TFileItem& page, TSaveFilterKind kind,
                                          const std::string& fileName, std::string* err);
};

/// What happened to the pages. Each handler runs after the change, on the user-interface
/// thread; a listener must not close or add pages from inside a handler.
class TPageListener {
public:
    virtual ~TPageListener() = default;
    virtual void PageAdded(TFileItem& /*page*/, TPageIndex /*index*/) {}
    /// The page is about to be destroyed (it has left the list already).
    virtual void PageRemoved(TFileItem& /*page*/, TPageIndex /*index*/) {}
    /// Another page (or none) became active, or the active page's state was read anew (page
    /// information): the page is to be shown.
    virtual void PageActivated(TFileItem* /*page*/) {}
    virtual void PageModifiedChanged(TFileItem& /*page*/) {}
    /// The page's file name changed (save as).
    virtual void PageRenamed(TFileItem& /*page*/) {}
    /// The page's whole text was replaced (a reload after an outside change).
    virtual void PageTextReplaced(TFileItem& /*page*/) {}
    /// The back and forward lists changed.
    virtual void PageHistoryChanged() {}
};

class TPageList {
public:
    /// settings: the editor settings, read when a rule needs them (header, reload question,
    /// reopening). Both must outlive the list.
    TPageList(TPageHost& host, const TEditorSettings& settings);
    ~TPageList();
    TPageList(const TPageList&) = delete;
    TPageList& operator=(const TPageList&) = delete;

    void AddListener(TPageListener* listener);
    void RemoveListener(TPageListener* listener);

    // ---- queries ----
    int Count() const { return int(m_pages.size()); }
    /// nullptr outside 0 ... Count() - 1.
    TFileItem* At(TPageIndex index) const;
    /// kNoPage while no page exists.
    TPageIndex ActiveIndex() const { return m_active; }
    TFileItem* Active() const { return At(m_active); }
    /// kNoPage when the page is not in the list.
    TPageIndex IndexOf(const TFileItem* page) const;
    /// The first page whose file name equals fileName without regard to case.
    TFileItem* Find(std::string_view fileName) const;
    /// The active page's file name; empty while there is none.
    std::string ActiveFileName() const;

    const TFileHistory& FileHistory() const { return m_fileHistory; }
    const TPageHistory& PageHistory() const { return m_pageHistory; }
    const std::vector<std::string>& ClosedFiles() const { return m_closedFiles; }
    /// Where the open and save dialogs start.
    std::string OpenFolder;
    std::string SaveFolder;

    // ---- operations (each ends with the active page shown) ----
    /// "&New": a new "Untitled.bas" page with the file header when the settings ask for it.
    TFileItem& New();
    /// Activates the file's page or opens the file (a file that does not exist opens as an
    /// empty page of that name with the file header); the active file goes on the page
    /// history. nullptr when the name is empty or the file cannot be read (said so).
    TFileItem* Open(const std::string& fileName);
    /// Like Open for an existing file; nullptr and nothing else when it does not exist.
    TFileItem* OpenIfExists(const std::string& fileName);
    /// "&Open": the files chosen in the open dialog, each activated or opened.
    void OpenChosenFiles();
    /// A recent-files entry: nothing when the file is gone; otherwise its page, activated or
    /// opened, with its page information read.
    void OpenRecent(const std::string& fileName);
    /// Files dropped on the editor: existing files that are not open yet become pages; open
    /// ones are left alone.
    void DropFiles(const std::vector<std::string>& files);
    /// Makes the page of that file active; false when no page has it.
    bool ActivateByName(std::string_view fileName);
    /// A tab was chosen: the active file goes on the page history and the page becomes active.
    void ActivateIndex(TPageIndex index);
    /// Ctrl+Tab: the next page (after the last, the first).
    void ActivateNext();
    /// The page of that file, activated, or else a new page from the file (an empty page of
    /// that name when the file does not exist), without its page information. nullptr when the
    /// file cannot be read (said so).
    TFileItem* ActivateOrOpen(const std::string& fileName);
    /// The back and forward buttons.
    void Back();
    void Forward();
    /// The active file goes on the back list (another page is about to be shown).
    void PushPageHistory();

    /// Saves the page (save as when it has no file to go to, or that file is read-only); false
    /// when nothing was saved (cancelled, or failed and said so).
    bool Save(TFileItem* page);
    bool SaveAs(TFileItem* page);
    /// Writes every named page and asks names for modified untitled ones; stops at the first
    /// page that was not saved (false).
    bool SaveAll();

    /// Closes a page, asking to save its changes; false when cancelled or not saved. Closing
    /// the last page leaves a new untitled one.
    bool Close(TFileItem* page);
    /// Closes every page; false when a close was cancelled (the pages not yet closed stay).
    bool CloseAll(bool canCancel);
    /// "Close &All": writes the page information first and leaves a new untitled page.
    void CloseAllCommand();
    /// Shutdown: stores and writes every page, remembers the active file and closes them all
    /// with prompting; false when cancelled.
    bool CloseForShutdown();

    /// Reloads a page whose file changed on disk, asking first when the settings say so or the
    /// page has unsaved changes; true when it was reloaded.
    bool CheckReload(TFileItem* page);
    /// Every page in tab order; true when any was reloaded.
    bool CheckAllReload();
    /// The application became active: the active page and then the others are checked.
    void AppActivated();

    void AddToFileHistory(const std::string& fileName);
    void ReadPageInfo(TFileItem* page);
    void WritePageInfo(TFileItem* page);

    // ---- start-up and shutdown ----
    /// The file history, the files open at the last shutdown (when the settings say so) and
    /// the command-line file or the last active file, made active but not shown yet (FirstShow
    /// shows it). arguments: the command line after the program name.
    void LoadFromSettings(const TSettingsStore& store, const std::vector<std::string>& arguments);
    /// The first showing of the window: a new page when none is open, the dialogs' folders,
    /// every page's page information.
    void FirstShow();
    /// "FileHistory", "FileItems" and "Editor\LastFile".
    void SaveToSettings(TSettingsStore& store) const;

    /// A file name as pages keep it: trimmed, absolute, without "." and "..".
    static std::string FullName(std::string_view fileName);

private:
    struct TShowGuard;

    /// A page from the file appended (not activated); nullptr when it cannot be read.
    TFileItem* appendPage(const std::string& fileName, bool isNew);
    /// NewPage: appended and made active.
    TFileItem* newPage(const std::string& fileName, bool isNew);
    void insertFileHeader(TFileItem& page);
    void setActive(TPageIndex index);
    /// Tells the listeners about a change of the active page (or a forced new showing) once,
    /// at the end of an operation or before a question about the page.
    void showActive(bool force = false);
    void storePageState();
    void goToHistoryName(const std::optional<std::string>& name);
    bool closeActivePage(bool canCancel);
    bool closeOtherPage(TFileItem* page, bool canCancel);
    /// The save question before a modified page closes: false when the page must stay.
    bool askSaveBeforeClose(TFileItem* page, bool canCancel);
    void removePage(TPageIndex index);
    /// Writes the page's text (the shown page's state first), saying so when it fails.
    bool writePage(TFileItem& page);
    /// What saves write: the display spelling when the settings ask for the commit format.
    TFileItem::TSaveConverter saveConverter(TFileItem& page);
    /// Save as with an export filter: the page keeps its name and state.
    bool exportPage(TFileItem& page, TSaveFilterKind kind, const std::string& chosen);
    void reportFailure(const std::string& what, const TFileItem& page, const std::string& why);

    void loadFromSettings(const TSettingsStore& store, const std::vector<std::string>& arguments);
    template <typename F> void notify(F&& f);

    TPageHost& m_host;
    const TEditorSettings& m_settings;
    std::vector<std::unique_ptr<TFileItem>> m_pages; ///< in tab order
    TPageIndex m_active = kNoPage;
    /// The page the listeners were last told to show (nullptr: none).
    const TFileItem* m_shown = nullptr;
    bool m_forceShow = false;
    int m_depth = 0; ///< nested operations: listeners hear of the active page at the outermost
    bool m_checkingReload = false;
    TFileHistory m_fileHistory;
    TPageHistory m_pageHistory;
    std::vector<std::string> m_closedFiles;
    /// The active file when shutdown began ("Editor\LastFile").
    std::string m_lastFile;
    std::vector<TPageListener*> m_listeners;
};
