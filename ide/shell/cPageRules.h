#pragma once
// Name rules of the document pages: the name of never-saved pages, tab captions, the version
// text, file-name comparison, and the texts of the open and save dialogs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Every new page carries this name (without a folder) until it is saved under another.
inline constexpr std::string_view kUntitledName = "Untitled.bas";

/// True only for the exact name of a never-saved page.
bool IsUntitledName(std::string_view fileName);

/// File names are compared without regard to letter case.
bool SameFileName(std::string_view a, std::string_view b);

/// Removable drives get no special treatment on this platform: no file name counts as being on
/// one, so every file may be saved in place, reopened and given a page information file.
bool IsOnRemovableDrive(std::string_view fileName);

/// The caption of a page's tab and of the program panel: the file name without folder and
/// without extension.
std::string PageCaption(std::string_view fileName);

/// The four version numbers joined by "." ("1.0.3.12").
std::string VersionText(int32_t major, int32_t minor, int32_t release, int32_t build);

/// A dialog filter entry: the description shown and the file pattern.
struct TFileFilter {
    std::string Description;
    std::string Pattern;
};
enum class TSaveFilterKind { Source, Html, RichText };

/// The filters of the open dialog, in order.
const std::vector<TFileFilter>& OpenDialogFilters();
/// The filters of the save dialog, in order. The HTML and rich-text exports are offered only
/// when withExports is set (the exporters exist).
std::vector<TFileFilter> SaveDialogFilters(bool withExports);
/// What the chosen filter (1-based, as the dialogs count) of the save dialog does.
TSaveFilterKind SaveFilterKind(int filterIndex, bool withExports);
