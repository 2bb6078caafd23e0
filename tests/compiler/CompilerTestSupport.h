#pragma once
// A compiler folder for tests: the stand-in front end installed as "tvplus" (and as compiler
// programs when asked), an "Includes" folder, and the stand-in's script.

#include "TestSupport.h"
#include "platform/FileUtil.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compiler_test {

inline std::string standInProgram() {
    return STANDIN_FRONTEND;
}

/// Creates folder (with "Includes") holding the stand-in under each of the names, and writes
/// its script. Returns the folder.
inline std::string makeCompilerFolder(const std::string& folder, const std::string& script,
                                      const std::vector<std::string>& names = {"tvplus"}) {
    plat::createDirs(plat::joinPath(folder, "Includes"));
    for (const auto& n : names)
        plat::copyFile(standInProgram(), plat::joinPath(folder, n), true);
    EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "frontend.conf"), script));
    return folder;
}

inline void setScript(const std::string& folder, const std::string& script) {
    EXPECT_TRUE(plat::writeFile(plat::joinPath(folder, "frontend.conf"), script));
}

} // namespace compiler_test
