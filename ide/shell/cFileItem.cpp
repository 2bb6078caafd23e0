#include "shell/cFileItem.h"

#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "shell/cPageRules.h"

TFileItem::TFileItem() : TFileItem(std::make_unique<TBytesText>()) {}

TFileItem::TFileItem(std::unique_ptr<TPageText> text)
    : m_text(text ? std::move(text) : std::make_unique<TBytesText>()) {}

TFileItem::~TFileItem() = default;

void TFileItem::setNames(const std::string& fileName) {
    FileName = fileName;
    FilePath = plat::extractFilePath(fileName);
    FileExt = plat::extractFileExt(fileName);
    ShortName = plat::extractFileName(fileName);
}

std::optional<TDecodedText> TFileItem::readText(std::string* err) const {
    // Only a regular file within the size of a source is read (never a FIFO, which would
    // hang, or a device); the reason names the file.
    std::string why;
    std::optional<std::string> bytes = plat::readFile(FileName, plat::kSourceReadLimit, &why);
    if (!bytes) {
        // The system's own reason comes as "<file>: <reason>"; the file is named by the caller.
        const std::string prefix = FileName + ": ";
        if (why.compare(0, prefix.size(), prefix) == 0)
            why.erase(0, prefix.size());
        if (err)
            *err = why.empty() ? "the file could not be read" : why;
        return std::nullopt;
    }
    return DecodeFileBytes(std::move(*bytes));
}

bool TFileItem::LoadFromFile(const std::string& fileName, std::string* err) {
    setNames(fileName);
    // Only a name where nothing lies is a new file; anything else (a FIFO, a device) is read,
    // which refuses it with the reason.
    if (IsUntitledName(fileName) || !plat::pathExists(fileName)) {
        NewFile(fileName);
        return true;
    }
    std::optional<TDecodedText> d = readText(err);
    if (!d)
        return false;
    m_text->Load(std::move(d->Text));
    Encoding = d->Encoding;
    ReadFileTimes();
    return true;
}

void TFileItem::NewFile(const std::string& fileName) {
    setNames(fileName);
    m_text->Load(std::string());
    Encoding = TTextEncoding::Utf8;
    ReadFileTimes();
}

bool TFileItem::Reload(std::string* err) {
    std::optional<TDecodedText> d = readText(err);
    ReadFileTimes();
    if (!d)
        return false;
    m_text->Replace(d->Text);
    m_text->SetUnmodified();
    Encoding = d->Encoding;
    return true;
}

std::string TFileItem::FileBytes() const {
    TTextEncoding enc = Encoding;
    return EncodeFileText(m_text->View(), enc);
}

bool TFileItem::SaveToFile(std::string* err, const TSaveConverter& convert) {
    std::string why;
    if (FileName.empty() || IsUntitledName(FileName) || !plat::isAbsolutePath(FileName)) {
        why = "the page has no file name yet";
    } else {
        TTextEncoding enc = Encoding;
        const std::string converted = convert ? convert(m_text->View()) : std::string();
        const std::string_view text = convert ? std::string_view(converted) : m_text->View();
        const bool written = plat::writeFileAtomic(FileName, EncodeFileText(text, enc), &why);
        if (written) {
            Encoding = enc;
            ReadFileTimes();
            m_text->SetUnmodified();
            return true;
        }
    }
    if (err)
        *err = why;
    return false;
}

bool TFileItem::SaveAs(const std::string& fileName, std::string* err,
                       const TSaveConverter& convert) {
    const std::string oldName = FileName;
    const auto oldVersion = m_diskVersion;
    const int64_t oldTimes[3] = {CreationTime, LastAccessTime, LastWriteTime};
    setNames(fileName);
    if (SaveToFile(err, convert))
        return true;
    setNames(oldName);
    m_diskVersion = oldVersion;
    CreationTime = oldTimes[0];
    LastAccessTime = oldTimes[1];
    LastWriteTime = oldTimes[2];
    return false;
}

void TFileItem::ReadFileTimes() {
    m_diskVersion = IsUntitledName(FileName) ? std::nullopt : plat::fileStatus(FileName);
    CreationTime = m_diskVersion ? m_diskVersion->creationTime : 0;
    LastAccessTime = m_diskVersion ? m_diskVersion->lastAccessTime : 0;
    LastWriteTime = m_diskVersion ? m_diskVersion->lastWriteTime : 0;
}

bool TFileItem::ChangedOnDisk() const {
    if (IsUntitledName(FileName))
        return false;
    auto now = plat::fileStatus(FileName);
    if (!now)
        return false;
    return !m_diskVersion || !plat::sameFileVersion(*m_diskVersion, *now);
}

bool TFileItem::HasErrorFile() const {
    if (IsUntitledName(FileName) || FileName.empty())
        return false;
    return plat::fileExists(plat::ResolvePathCase(plat::changeFileExt(FileName, ".tde")));
}

std::string TFileItem::PageInfoFileName() const {
    return plat::ResolvePathCase(plat::changeFileExt(FileName, ".zni"));
}

void TFileItem::ReadPageInfo() {
    if (IsUntitledName(FileName) || IsOnRemovableDrive(FileName))
        return;
    std::string zni = PageInfoFileName();
    if (!plat::fileExists(zni))
        return;
    TIniFile ini(zni);
    ::ReadPageInfo(ini, *this);
}

bool TFileItem::WritePageInfo() {
    // Only a BASIC source gets a page information file: for anything else ("data.zni",
    // "config.ini") the derived name may be the file itself or a file of another program.
    if (IsUntitledName(FileName) || IsOnRemovableDrive(FileName) || !plat::fileExists(FileName) ||
        !plat::isBasicSourceName(FileName) || !HasErrorFile())
        return true;
    TIniFile ini(PageInfoFileName());
    ::WritePageInfo(ini, *this);
    return ini.UpdateFile();
}

void ReadPageInfo(const TIniFile& ini, TFileItem& page) {
    page.CaretX = ini.ReadInteger("Environment", "CaretX", 1);
    page.CaretY = ini.ReadInteger("Environment", "CaretY", 1);
    page.VersionEnabled = ini.ReadBool("Version", "Enable", true);
    page.VersionRollover = ini.ReadInteger("Version", "Rollover", 255);
    if (page.VersionRollover < 0 || page.VersionRollover > 255)
        page.VersionRollover = 255;
    page.VersionMajor = ini.ReadInteger("Version", "Major", 0);
    page.VersionMinor = ini.ReadInteger("Version", "Minor", 0);
    page.VersionRelease = ini.ReadInteger("Version", "Release", 0);
    page.VersionBuild = ini.ReadInteger("Version", "Build", 0);
    page.ResultsVisible = ini.ReadBool("Results", "Visible", false);
    page.ResultsHeight = ini.ReadInteger("Results", "Height", 117);
    switch (ini.ReadInteger("Results", "View", 0)) {
    case 1:
        page.ResultsView = TResultsFace::Messages;
        break;
    case 2:
        page.ResultsView = TResultsFace::Summary;
        break;
    default:
        page.ResultsVisible = false;
        break;
    }
    page.StatusMessage = ini.ReadString("Status", "Message", "Ready");
    page.StatusImage = ini.ReadInteger("Status", "Image", 0);
    if (page.StatusImage < 0 || page.StatusImage > 4)
        page.StatusImage = 0;
}

void WritePageInfo(TIniFile& ini, const TFileItem& page) {
    ini.WriteString("Project", "Filename", page.FileName);
    ini.WriteInteger("Environment", "CaretX", page.CaretX);
    ini.WriteInteger("Environment", "CaretY", page.CaretY);
    ini.WriteBool("Version", "Enable", page.VersionEnabled);
    ini.WriteInteger("Version", "Rollover", page.VersionRollover);
    ini.WriteInteger("Version", "Major", page.VersionMajor);
    ini.WriteInteger("Version", "Minor", page.VersionMinor);
    ini.WriteInteger("Version", "Release", page.VersionRelease);
    ini.WriteInteger("Version", "Build", page.VersionBuild);
    ini.WriteBool("Results", "Visible", page.ResultsVisible);
    ini.WriteInteger("Results", "Height", page.ResultsHeight);
    ini.WriteInteger("Results", "View", page.ResultsView == TResultsFace::Messages ? 1 : 2);
    // One line in the file, whatever the message holds.
    std::string message = page.StatusMessage;
    for (char& c : message)
        if (c == '\r' || c == '\n')
            c = ' ';
    ini.WriteString("Status", "Message", message);
    ini.WriteInteger("Status", "Image", page.StatusImage);
}
