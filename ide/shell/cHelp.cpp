#include "shell/cHelp.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Process.h"

namespace {

THelpViewer& viewer() {
    static THelpViewer v;
    return v;
}

} // namespace

// The help pages are read-only data: beside the programs in a build tree, in the shared data
// folder of an installed copy.
std::string HelpFileName() {
    return plat::programDataFolder() + "/help";
}

std::string HelpTopicName(const std::string& topic) {
    std::string name = plat::extractFileName(topic);
    if (name == "." || name == "..")
        return {};
    return name;
}

std::string HelpTopicPath(const std::string& helpFile, const std::string& topic) {
    const std::string name = HelpTopicName(topic);
    if (name.empty())
        return {};
    return plat::ResolvePathCase(plat::joinPath(helpFile, name));
}

void SetHelpViewer(THelpViewer v) {
    viewer() = std::move(v);
}

bool ShowHelpFile(const std::string& helpFile) {
    if (viewer())
        return viewer()(helpFile, "", "");
    std::string index = plat::ResolvePathCase(plat::joinPath(helpFile, "index.htm"));
    if (!plat::fileExists(index))
        return false;
    return plat::openWithSystem(index);
}

bool ShowHelpTopic(const std::string& helpFile, const std::string& window,
                   const std::string& topic) {
    if (viewer()) {
        const std::string name = HelpTopicName(topic);
        return viewer()(helpFile, window, name);
    }
    std::string path = HelpTopicPath(helpFile, topic);
    if (path.empty() || !plat::fileExists(path))
        return ShowHelpFile(helpFile);
    return plat::openWithSystem(path);
}
