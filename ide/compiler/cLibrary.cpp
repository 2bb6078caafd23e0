#include "compiler/cLibrary.h"

#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"

namespace {

/// Folder links can form cycles; no real library tree is this deep.
constexpr int kMaxDepth = 16;

void scanInto(const std::string& folder, std::vector<std::string>& list, int depth) {
    if (depth > kMaxDepth)
        return;
    for (const auto& e : plat::listDir(folder)) {
        const std::string path = plat::joinPath(folder, e.name);
        if (e.isDir)
            scanInto(path, list, depth + 1);
        else if (plat::toLowerAscii(plat::extractFileExt(e.name)) == ".znd")
            list.push_back(path);
    }
}

} // namespace

TCompilerLibrary::TCompilerLibrary(TSymDatabase* db, std::string folder)
    : m_db(db), m_folder(std::move(folder)) {
    Refresh();
}

TCompilerLibrary::TCompilerLibrary(TSymDatabase* db)
    : TCompilerLibrary(db, GetUserLibraryFolder()) {}

void TCompilerLibrary::Scan(const std::string& folder, std::vector<std::string>& list) {
    scanInto(folder, list, 0);
}

void TCompilerLibrary::Refresh() {
    Files.clear();
    Scan(m_folder, Files);
    if (!m_db)
        return;
    for (const auto& path : Files)
        m_db->LoadLibraryDatabase(plat::extractFilePath(path),
                                  plat::changeFileExt(plat::extractFileName(path), ".znd"));
}
