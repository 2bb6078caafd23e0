#include "compiler/cProject.h"

#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <vector>

std::string TCompilerProject::ProjectFileName(std::string_view sourceFile) {
    // Always the spelling the front end looks for first, so a file of another case is never
    // read instead of this one.
    return plat::changeFileExt(sourceFile, ".tvp");
}

std::string TCompilerProject::ProjectText(bool override, bool sourceDeclaresDevice,
                                          bool sourceDeclaresXtal, std::string_view device,
                                          int32_t osc) {
    std::vector<std::string> lines{"' *** TORVEX IDE Project File ***", ""};
    if (override && !sourceDeclaresDevice) {
        // A device name is one word; a line break in it would add lines to the program.
        std::string name;
        for (char c : device)
            if (c != '\r' && c != '\n')
                name += c;
        lines.push_back("DEVICE = " + name);
    }
    if (override && !sourceDeclaresXtal)
        lines.push_back("XTAL   = " + std::to_string(osc));
    return plat::joinLinesCRLF(lines);
}

bool TCompilerProject::Write(const TSymDatabase& db, std::string* err) const {
    if (SourceFile.empty() || !plat::fileExists(SourceFile))
        return true;
    std::string text =
        ProjectText(db.Override, db.SourceDeclaresDevice, db.SourceDeclaresXtal, db.Device, db.Osc);
    std::string why;
    if (plat::writeFileAtomic(ProjectFileName(SourceFile), text, &why))
        return true;
    if (err)
        *err = why;
    return false;
}
