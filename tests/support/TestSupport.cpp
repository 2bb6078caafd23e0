#include "TestSupport.h"

#include "platform/FileUtil.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir(std::string_view prefix) {
    m_path = plat::makeTempDir(std::string(prefix) + "-");
    if (m_path.empty())
        throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() { plat::removeTree(m_path); }

std::string TempDir::file(std::string_view name) const { return m_path + "/" + std::string(name); }

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
    std::string p = file(name);
    plat::createDirs(plat::extractFileDir(p));
    if (!plat::writeFile(p, bytes))
        throw std::runtime_error("cannot write " + p);
    return p;
}

std::string binDir() { return TORVEX_BIN_DIR; }
std::string testDataDir() { return TORVEX_TEST_DATA_DIR; }
std::string sourceDir() { return TORVEX_SOURCE_DIR; }

std::string slurp(const std::string& path) { return plat::readFile(path).value_or(""); }

std::string uniqueName(std::string_view base) {
    static std::atomic<int> counter{0};
    return std::string(base) + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

} // namespace testing_support
