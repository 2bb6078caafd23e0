#include "shell/cHelp.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Process.h"

// The help pages are read-only data: beside the programs in a build tree, in the shared data
// folder of an installed copy.
std::string HelpFileName() {
    return plat::programDataFolder() + "/help";
}

std::string HelpTopicPath(const std::string& helpFile, const std::string& topic) {
    std::string name = plat::extractFileName(topic);
    if (name.empty() || name == "." || name == "..")
        return {};
    return plat::ResolvePathCase(plat::joinPath(helpFile, name));
}

bool ShowHelpFile(const std::string& helpFile) {
    std::string index = plat::ResolvePathCase(plat::joinPath(helpFile, "index.htm"));
    if (!plat::fileExists(index))
        return false;
    return plat::openWithSystem(index);
}

bool ShowHelpTopic(const std::string& helpFile, const std::string& /*window*/,
                   const std::string& topic) {
    std::string path = HelpTopicPath(helpFile, topic);
    if (path.empty() || !plat::fileExists(path))
        return ShowHelpFile(helpFile);
    return plat::openWithSystem(path);
}
