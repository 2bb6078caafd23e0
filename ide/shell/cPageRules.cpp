#include "shell/cPageRules.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <cstdio>

bool IsUntitledName(std::string_view fileName) {
    return fileName == kUntitledName;
}

bool SameFileName(std::string_view a, std::string_view b) {
    return plat::iequals(a, b);
}

bool IsOnRemovableDrive(std::string_view /*fileName*/) {
    return false;
}

std::string PageCaption(std::string_view fileName) {
    std::string name = plat::extractFileName(fileName);
    return plat::changeFileExt(name, "");
}

std::string VersionText(int32_t major, int32_t minor, int32_t release, int32_t build) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) +
           "." + std::to_string(build);
}

const std::vector<TFileFilter>& OpenDialogFilters() {
    static const std::vector<TFileFilter> filters = {
        {"Basic File (*.bas)", "*.bas"},   {"Include File (*.inc)", "*.inc"},
        {"Library File (*.tdp)", "*.tdp"}, {"String File (*.str)", "*.str"},
        {"Font File (*.fnt)", "*.fnt"},    {"Header File (*.ltd)", "*.ltd"},
        {"Any File (*.*)", "*.*"},
    };
    return filters;
}

std::vector<TFileFilter> SaveDialogFilters(bool withExports) {
    std::vector<TFileFilter> filters(OpenDialogFilters().begin(), OpenDialogFilters().end() - 1);
    if (withExports) {
        filters.push_back({"HTML File (*.htm)", "*.htm"});
        filters.push_back({"Rich Text File (*.rtf)", "*.rtf"});
    }
    filters.push_back({"Any File (*.*)", "*.*"});
    return filters;
}

TSaveFilterKind SaveFilterKind(int filterIndex, bool withExports) {
    if (withExports && filterIndex == 7)
        return TSaveFilterKind::Html;
    if (withExports && filterIndex == 8)
        return TSaveFilterKind::RichText;
    return TSaveFilterKind::Source;
}
