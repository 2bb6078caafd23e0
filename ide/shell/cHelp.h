#pragma once
// Help: the pages are HTML files in the help/ folder of the program's data (the program folder
// in a build tree, the shared data folder when installed), shown in the system's browser. The
// help file and window arguments keep the calling convention of the callers.

#include <string>

/// The environment's help "file": the help folder (plat::programDataFolder() + "/help").
std::string HelpFileName();
/// The path of a topic page; the topic's folder part is dropped so that a topic name can
/// never point outside the help folder.
std::string HelpTopicPath(const std::string& helpFile, const std::string& topic);
/// Opens the help's start page. False when there is no help to show.
bool ShowHelpFile(const std::string& helpFile);
/// Opens a topic page ("window" names the viewer window of the caller; one browser serves all).
bool ShowHelpTopic(const std::string& helpFile, const std::string& window, const std::string& topic);
