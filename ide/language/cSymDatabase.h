#pragma once
// The keyword and symbol database: every keyword of the dialect with its highlighter kind,
// cores, hint and help; the names declared in the active document; the default and current
// target (device, core, oscillator); and the start-up load of the database files with their
// backups.

#include "language/CocoBase.h"
#include "language/cDeclaredNames.h"
#include "language/cSymDatabaseItem.h"
#include "language/cSymTable.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TSettingsStore;

class TSymDatabase {
public:
    static constexpr std::string_view kMainFile = "database.znd";
    static constexpr std::string_view kMainBackup = "database.~znd";
    static constexpr std::string_view kUserFile = "user.znd";
    static constexpr std::string_view kUserBackup = "user.~znd";
    static constexpr std::string_view kSettingsKey = "SymDatabase";

    static constexpr std::string_view kMsgDatabaseRecovered =
        " Database load error - recovered from backup";
    static constexpr std::string_view kMsgDatabaseCritical =
        " Critical database load error - unable to recover";
    static constexpr std::string_view kMsgUserRecovered =
        " User database load error - recovered from backup";
    static constexpr std::string_view kMsgUserCritical =
        " Critical user database load error - unable to recover";

    /// appFolder holds the main database; userFolder holds the user database and the
    /// backups (created when missing).
    explicit TSymDatabase(std::string appFolder, std::string userFolder);
    /// The installed layout: GetAppFolder() and GetDatabaseFolder().
    TSymDatabase();
    TSymDatabase(const TSymDatabase&) = delete;
    TSymDatabase& operator=(const TSymDatabase&) = delete;

    // ---- settings ("SymDatabase" below the settings root) ----
    void LoadSettings(const TSettingsStore& store);
    /// Writes the settings and saves the store at once.
    void SaveSettings(TSettingsStore& store);

    // ---- loading ----
    /// The start-up load of the main and user databases with backups and restores.
    void Load();
    /// Loads one whole database file; true when it exists and parsed without error.
    bool LoadFile(const std::string& path);
    /// Loads only the keywords of a library's database (folder + fileName); their Folder is
    /// the library's folder. False when the file is missing or had errors.
    bool LoadLibraryDatabase(const std::string& folder, const std::string& fileName);
    /// Runs the database grammar over text (lines joined by CR LF) with LoadingFolder as the
    /// items' folder; defaults are applied only when withDefaults. True when error-free.
    bool LoadText(std::string_view text, bool withDefaults = true);
    /// Status-bar text of the start-up load ("" when everything loaded).
    std::string LoadStatusText() const;
    /// Errors of the last file or text loaded, as "line:col: message".
    const std::vector<std::string>& LastErrors() const { return m_lastErrors; }

    // ---- symbols ----
    void AddKeyword(std::string_view name, uint8_t kind);
    void AddDocumentSymbol(std::string_view name, uint8_t kind);
    void ClearDocumentSymbols();
    TSymData* FindSymbol(std::string_view name) const { return Keywords.Find(name); }
    /// The keyword, else (only when no keyword has that name) the declared name; empty when
    /// neither exists or it is not available on the current core.
    const TSymDatabaseItem* FindItem(std::string_view name) const {
        return FindItemHashed(name, TSymTable::HashOf(name));
    }
    /// FindItem with TSymTable::HashOf(name) already worked out.
    const TSymDatabaseItem* FindItemHashed(std::string_view name, uint32_t h) const {
        // One hash serves both tables; this runs for every word the highlighter paints.
        const TSymData* d = Keywords.FindHashed(name, h);
        const TSymDatabaseItem* item = d                 ? ItemOf(d)
                                       : DocumentSymbols ? DocumentSymbols->FindHashed(name, h)
                                                         : nullptr;
        return item && item->OnCore(Core) ? item : nullptr;
    }
    /// The item of an entry of either table: a keyword's own, or the one item that all declared
    /// names of a kind share (a large program declares tens of thousands of names, and they
    /// differ only in their kind).
    static const TSymDatabaseItem* ItemOf(const TSymData* d) {
        if (!d)
            return nullptr;
        return d->Item ? d->Item.get() : static_cast<const TSymDatabaseItem*>(d->Ref);
    }
    uint8_t GetKind(std::string_view name) const {
        return GetKindHashed(name, TSymTable::HashOf(name));
    }
    uint8_t GetKindHashed(std::string_view name, uint32_t h) const {
        const TSymDatabaseItem* item = FindItemHashed(name, h);
        return item ? item->Kind : SymKind::Unknown;
    }
    /// Spelling of the keyword in the database file, or name itself.
    std::string_view KeywordSpelling(std::string_view name) const;
    /// Spelling of the declaration in the active document, or name itself.
    std::string_view DeclaredSpelling(std::string_view name) const;

    // ---- current target ----
    void SetDevice(std::string_view name);
    void SetCore(uint8_t core);

    TSymTable Keywords{TSymTable::kKeywordBuckets};
    TDeclaredNames* DocumentSymbols = nullptr; ///< owned by the active document

    std::string DefaultDevice = "16F84";
    uint8_t DefaultCore = SymCore::Core14;
    int32_t DefaultOsc = 4;
    bool Override = false;
    std::string Device;
    uint8_t Core;
    int32_t Osc;

    uint8_t SymbolFormat = 1; ///< 0 as typed, 1 database default, 2 lower, 3 upper case
    bool SymbolAutoChange = true;
    bool SymbolAutoHighlightMacro = true;
    /// Set by the background parse, read on the main thread.
    std::atomic<bool> SourceDeclaresXtal{false};
    std::atomic<bool> SourceDeclaresDevice{false};

    bool DatabaseFailed = false;
    bool DatabaseRecovered = false;
    bool UserFailed = false;
    bool UserRecovered = false;

    std::string DatabaseFolder; ///< where the main database lives
    std::string UserFolder;     ///< the user's database folder (user database and backups)
    std::string LoadingFolder;  ///< stamped into each item's Folder while a file loads

    std::function<void(TSymDatabase&)> OnDeviceChange;
    std::function<void(TSymDatabase&)> OnCoreChange;

private:
    static std::array<TSymDatabaseItem, SymKind::Count> declaredKinds();

    /// The items the declared names share, one for each kind (see ItemOf).
    const std::array<TSymDatabaseItem, SymKind::Count> m_declaredKinds = declaredKinds();

    void addLoadedKeyword(std::unique_ptr<TSymDatabaseItem> item);
    bool loadPath(const std::string& path, bool withDefaults);
    /// Replaces dst by a copy of src without ever leaving dst missing or half-written.
    static void makeBackup(const std::string& src, const std::string& dst);

    std::vector<std::string> m_lastErrors;
};
