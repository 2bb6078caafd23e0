#pragma once
// Help: the pages are HTML files in the help/ folder of the program's data (the program folder
// in a build tree, the shared data folder when installed), compiled into a help collection there
// as well. The environment shows them in its own help window, which it installs as the help
// viewer; without one (programs and tests without windows) a page opens in the desktop's
// browser. The help file and window arguments keep the calling convention of the callers.

#include <functional>
#include <string>

/// The environment's help "file": the help folder (plat::programDataFolder() + "/help").
std::string HelpFileName();
/// The path of a topic page; the topic's folder part is dropped so that a topic name can
/// never point outside the help folder.
std::string HelpTopicPath(const std::string& helpFile, const std::string& topic);
/// The page name a topic stands for (its folder part dropped); empty when there is none.
std::string HelpTopicName(const std::string& topic);

/// Shows a topic page ("" for the contents) of a help file in the window of that name; false
/// when the page cannot be shown. The help file is HelpFileName() for the environment's help,
/// or the path of another compiled help file (".qch", a library's help).
using THelpViewer = std::function<bool(const std::string& helpFile, const std::string& window,
                                       const std::string& topic)>;
/// Installs the viewer every help call goes to; an empty one goes back to the browser.
void SetHelpViewer(THelpViewer viewer);

/// Opens the help's start page. False when there is no help to show.
bool ShowHelpFile(const std::string& helpFile);
/// Opens a topic page in the viewer window of the given name.
bool ShowHelpTopic(const std::string& helpFile, const std::string& window,
                   const std::string& topic);
