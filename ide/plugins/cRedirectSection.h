#pragma once
// The programming redirect's per-document choices: a programmer plug-in may keep a section
// named by its Caption in the document's ".zni" file (a submenu caption, an image, a default
// item, the choices and the current one). The environment normalises the section once when the
// plug-in asks for it, shows the choices as a submenu of the editor's pop-up and stores the
// user's pick. Texts may hold the folder macros "$PLUGIN", "$IDE" and "$COMPILER".
//
// Every edit keeps the rest of the file byte for byte (other sections, other keys, comments,
// line ends) and replaces the file atomically.

#include "plugins/cPlugin.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Replaces the first "$PLUGIN" by the plug-in program folder, then the first "$IDE" by the
/// program folder, then the first "$COMPILER" by the compiler folder (case-sensitive).
std::string ExpandFolderMacros(std::string_view text, const TPluginFolders& folders);
/// The reverse: the first occurrence of the plug-in program folder followed by "/" becomes
/// "$PLUGIN" + "/", then likewise the program folder ("$IDE") and the compiler folder
/// ("$COMPILER"). An empty folder is never collapsed.
std::string CollapseFolderMacros(std::string_view text, const TPluginFolders& folders);

// ---- byte-preserving edits of an initialisation file ----

/// The bytes with the section's keys replaced by values (in order). The section's header line
/// and the blank and comment lines at its end stay; a missing section is appended. Sections compare
/// without regard to case; the first one of that name is the one edited.
std::string ReplaceIniSection(std::string_view bytes, std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& values);
/// The bytes with one key of a section set: its first line is rewritten (keeping its line end),
/// or a line is added after the section's last key, or the section is appended.
std::string SetIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value);

// ---- the redirect section ----

/// The keys of a redirect section as they stand in the file (macros not expanded).
struct TRedirectSection {
    bool ParamValidate = false;
    std::string PopUpName;
    int32_t PopUpImageIndex = -1;
    std::string ParamDefaultName;
    bool ParamFileValidate = false;
    std::string ParamSelected;
    /// "Param0", "Param1", ... up to the first missing number.
    std::vector<std::string> Params;
};

/// Whether a path names an existing file (tests and the environment pass plat::fileExists).
using TFileExists = std::function<bool(const std::string&)>;

/// The section named caption; nullopt when the bytes hold none.
std::optional<TRedirectSection> ParseRedirectSection(std::string_view bytes,
                                                     std::string_view caption);

/// The bytes with the section normalised, when it exists and its "ParamValidate" is true:
/// rewritten without "ParamValidate", the choices collapsed and numbered from 0, and with
/// "ParamFileValidate" only the choices whose file exists (and "ParamSelected" emptied when its
/// file does not). nullopt when there is nothing to do.
std::optional<std::string> NormaliseRedirectSection(std::string_view bytes,
                                                    std::string_view caption,
                                                    const TPluginFolders& folders,
                                                    const TFileExists& exists);

/// What the editor's pop-up shows of a redirect section (macros expanded).
struct TRedirectMenu {
    std::string Caption;     ///< "PopUpName"
    int32_t ImageIndex = -1; ///< "PopUpImageIndex"
    std::string DefaultName; ///< "ParamDefaultName"; blank: no default item
    /// The non-blank choices in order, each the full text an item's hint holds.
    std::vector<std::string> Choices;
    /// The current choice; empty when "ParamFileValidate" is set and its file is missing.
    std::string Selected;
};

/// The submenu a section gives: nullopt when the section is missing, has no choice or its
/// caption is blank.
std::optional<TRedirectMenu> RedirectMenuFromSection(std::string_view bytes,
                                                     std::string_view caption,
                                                     const TPluginFolders& folders,
                                                     const TFileExists& exists);

/// A choice's item caption: the file name of the text without folder and extension.
std::string RedirectChoiceCaption(std::string_view choice);

/// The document's ".zni" file.
std::string RedirectZniFile(const std::string& document);

/// Normalises the section of the document's ".zni" file in place (see
/// NormaliseRedirectSection); true when nothing had to be done or the file was rewritten.
[[nodiscard]] bool ValidateRedirectSection(const std::string& document, std::string_view caption,
                                           const TPluginFolders& folders,
                                           std::string* err = nullptr);
/// The submenu of the document's ".zni" file (nullopt also when the file is missing or
/// unreadable).
std::optional<TRedirectMenu> ReadRedirectMenu(const std::string& document, std::string_view caption,
                                              const TPluginFolders& folders);
/// Stores the chosen item's full text, collapsed, as "ParamSelected" of the section; only when
/// the ".zni" file exists (false otherwise, and when it cannot be read or written).
[[nodiscard]] bool StoreRedirectChoice(const std::string& document, std::string_view caption,
                                       std::string_view choice, const TPluginFolders& folders,
                                       std::string* err = nullptr);
