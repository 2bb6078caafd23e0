#pragma once
// The library list: the library database files (".znd") installed below the user's library
// folder, each handed to the symbol database so that library keywords are highlighted and
// hinted like the built-in ones.

#include <string>
#include <vector>

class TSymDatabase;

class TCompilerLibrary {
public:
    /// Scans folder and loads what it finds into db (when given) at once.
    TCompilerLibrary(TSymDatabase* db, std::string folder);
    /// The user's library folder (GetUserLibraryFolder).
    explicit TCompilerLibrary(TSymDatabase* db);

    /// Empties Files, scans the library folder and loads each file into the database.
    void Refresh();
    /// Appends the ".znd" files below folder (any letter case), depth first, in name order.
    /// A folder that cannot be listed adds nothing.
    static void Scan(const std::string& folder, std::vector<std::string>& list);

    /// Full paths of the library database files found.
    std::vector<std::string> Files;

private:
    TSymDatabase* m_db;
    std::string m_folder;
};
