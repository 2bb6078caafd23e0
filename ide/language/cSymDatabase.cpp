#include "language/cSymDatabase.h"

#include "language/SymDatabaseParse.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"

TSymDatabase::TSymDatabase(std::string appFolder, std::string userFolder)
    : Device(DefaultDevice), Core(DefaultCore), Osc(DefaultOsc),
      DatabaseFolder(std::move(appFolder)), UserFolder(std::move(userFolder)) {
    // Parents too: on a fresh account the per-user data folder may not exist yet, and without
    // this folder no backup could ever be made.
    if (!UserFolder.empty() && !plat::dirExists(UserFolder))
        plat::createDirs(UserFolder);
}

TSymDatabase::TSymDatabase() : TSymDatabase(GetAppFolder(), GetDatabaseFolder()) {}

// ---- settings ----

void TSymDatabase::LoadSettings(const TSettingsStore& store) {
    const std::string key = SettingsKey(kSettingsKey);
    if (!store.KeyExists(key))
        return;
    auto autoChange = store.ReadBool(key, "SymbolAutoChange");
    auto format = store.ReadInteger(key, "SymbolFormat");
    auto macro = store.ReadBool(key, "SymbolAutoHighlightMacro");
    if (!autoChange || !format || !macro) {
        SymbolAutoChange = true;
        SymbolFormat = 1;
        SymbolAutoHighlightMacro = true;
        return;
    }
    SymbolAutoChange = *autoChange;
    SymbolFormat = (*format >= 1 && *format <= 4) ? uint8_t(*format - 1) : 1;
    SymbolAutoHighlightMacro = *macro;
}

void TSymDatabase::SaveSettings(TSettingsStore& store) {
    const std::string key = SettingsKey(kSettingsKey);
    store.CreateKey(key);
    store.WriteBool(key, "SymbolAutoChange", SymbolAutoChange);
    store.WriteInteger(key, "SymbolFormat", int32_t(SymbolFormat) + 1);
    store.WriteBool(key, "SymbolAutoHighlightMacro", SymbolAutoHighlightMacro);
    // Written at once so that a change survives a crash; a store that cannot be written keeps
    // the values, and the save at the window's close reports the failure.
    (void)store.Save();
}

// ---- loading ----

void TSymDatabase::makeBackup(const std::string& src, const std::string& dst) {
    // Copy beside the backup first and rename over it: the old backup stays intact until the
    // new one is complete. A failing copy is ignored (the old backup is kept).
    std::string tmp = dst + ".new";
    if (plat::copyFile(src, tmp, true) && plat::renameFile(tmp, dst))
        return;
    plat::removeFile(tmp);
}

void TSymDatabase::Load() {
    DatabaseFailed = DatabaseRecovered = UserFailed = UserRecovered = false;
    const std::string mainPath = plat::joinPath(DatabaseFolder, kMainFile);
    const std::string mainBackup = plat::joinPath(UserFolder, kMainBackup);

    DatabaseFailed = !LoadFile(mainPath);
    if (DatabaseFailed) {
        // The user database is not read on top of a restored main database.
        if (plat::fileExists(mainBackup)) {
            Keywords.Clear();
            DatabaseRecovered = LoadFile(mainBackup);
        }
        return;
    }
    makeBackup(mainPath, mainBackup);

    const std::string userPath = plat::joinPath(UserFolder, kUserFile);
    const std::string userBackup = plat::joinPath(UserFolder, kUserBackup);
    if (!plat::fileExists(userPath))
        return; // no user database: nothing to load, back up or report
    UserFailed = !LoadFile(userPath);
    if (!UserFailed) {
        makeBackup(userPath, userBackup);
        return;
    }
    if (plat::fileExists(userBackup)) {
        // Emptying the table drops the damaged file's partial entries; the main database is
        // read again first so that its keywords survive the restore.
        Keywords.Clear();
        LoadFile(mainPath);
        UserRecovered = LoadFile(userBackup);
    }
}

bool TSymDatabase::LoadFile(const std::string& path) {
    LoadingFolder = plat::includeTrailingSlash(DatabaseFolder);
    return loadPath(path, true);
}

bool TSymDatabase::LoadLibraryDatabase(const std::string& folder, const std::string& fileName) {
    LoadingFolder = plat::includeTrailingSlash(folder);
    return loadPath(plat::joinPath(folder, fileName), false);
}

bool TSymDatabase::loadPath(const std::string& path, bool withDefaults) {
    m_lastErrors.clear();
    std::string resolved = plat::ResolvePathCase(path);
    if (!plat::fileExists(resolved))
        return false;
    std::string why;
    auto bytes = plat::readFile(resolved, plat::kDatabaseReadLimit, &why);
    if (!bytes) {
        m_lastErrors.push_back(why);
        return false;
    }
    // The grammar always sees CR LF line ends, whatever the file used.
    return LoadText(plat::joinLinesCRLF(plat::splitLines(*bytes)), withDefaults);
}

bool TSymDatabase::LoadText(std::string_view text, bool withDefaults) {
    TSymDatabaseParse parser;
    if (withDefaults) {
        parser.OnDefaultCore = [this](uint8_t c) { DefaultCore = c; };
        parser.OnDefaultDevice = [this](const std::string& d) { DefaultDevice = d; };
        parser.OnDefaultOsc = [this](int32_t o) { DefaultOsc = o; };
        parser.OnDefaultOverride = [this](bool v) { Override = v; };
    }
    parser.OnKeyword = [this](std::unique_ptr<TSymDatabaseItem> item) {
        addLoadedKeyword(std::move(item));
    };
    parser.SourceStream().assign(text.data(), text.size());
    parser.Parse();
    m_lastErrors.clear();
    for (const auto& e : parser.Errors())
        m_lastErrors.push_back(std::to_string(e.Line) + ":" + std::to_string(e.Col) + ": " +
                               parser.ErrorMessage(e));
    return parser.Successful();
}

void TSymDatabase::addLoadedKeyword(std::unique_ptr<TSymDatabaseItem> item) {
    // The first definition of a keyword wins, across all files in load order.
    if (Keywords.Find(item->Name))
        return;
    item->Folder = LoadingFolder;
    TSymData* d = Keywords.Add(item->Name);
    d->Item = std::move(item);
}

std::string TSymDatabase::LoadStatusText() const {
    if (DatabaseFailed)
        return std::string(DatabaseRecovered ? kMsgDatabaseRecovered : kMsgDatabaseCritical);
    if (UserFailed)
        return std::string(UserRecovered ? kMsgUserRecovered : kMsgUserCritical);
    return {};
}

// ---- symbols ----

void TSymDatabase::AddKeyword(std::string_view name, uint8_t kind) {
    if (Keywords.Find(name))
        return;
    auto item = std::make_unique<TSymDatabaseItem>();
    item->Name = std::string(name);
    item->Kind = kind;
    Keywords.Add(name)->Item = std::move(item);
}

void TSymDatabase::AddDocumentSymbol(std::string_view name, uint8_t kind) {
    if (!DocumentSymbols)
        return;
    // No item of its own: the kind is its shared item's; the first declaration wins.
    const uint8_t known = kind < SymKind::Count ? kind : SymKind::Unknown;
    DocumentSymbols->Add(name, &m_declaredKinds[known]);
}

std::array<TSymDatabaseItem, SymKind::Count> TSymDatabase::declaredKinds() {
    std::array<TSymDatabaseItem, SymKind::Count> items;
    for (int kind = 0; kind < SymKind::Count; ++kind)
        items[size_t(kind)].Kind = uint8_t(kind);
    return items;
}

void TSymDatabase::ClearDocumentSymbols() {
    if (DocumentSymbols)
        DocumentSymbols->Clear();
}

std::string_view TSymDatabase::KeywordSpelling(std::string_view name) const {
    TSymData* d = Keywords.Find(name);
    return d ? std::string_view(d->Name) : name;
}

std::string_view TSymDatabase::DeclaredSpelling(std::string_view name) const {
    const std::string_view spelling =
        DocumentSymbols ? DocumentSymbols->Spelling(name) : std::string_view();
    return spelling.empty() ? name : spelling;
}

// ---- current target ----

void TSymDatabase::SetDevice(std::string_view name) {
    if (plat::iequals(name, Device))
        return;
    Device = std::string(name);
    if (OnDeviceChange)
        OnDeviceChange(*this);
}

void TSymDatabase::SetCore(uint8_t core) {
    if (core == Core)
        return;
    Core = core;
    if (OnCoreChange)
        OnCoreChange(*this);
}
