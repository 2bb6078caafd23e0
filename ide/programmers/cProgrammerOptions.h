#pragma once
// The rules of the "Compile and Program Options" dialog that do not need its window: the
// compiler folder's label and the three answers of "Delete Programmer Entry".

#include <string>
#include <string_view>

class TProgrammer;

namespace OptionsText {
inline constexpr const char* NotDefined = "[not defined]";
inline constexpr const char* UnableToLocate = "[unable to locate]";
inline constexpr const char* Working = "Working...";
inline constexpr const char* FindAutomatically = "Find Automatically...";
inline constexpr const char* CancelSearch = "Cancel Search";
inline constexpr const char* SearchingForCompiler = "Searching for compiler, please wait...";
inline constexpr const char* HelpTopic = "ide_OptionsCompileAndProgram.htm";
} // namespace OptionsText

/// The compiler label: the folder, or "[not defined]" when it is blank.
std::string CompilerFolderText(std::string_view folder);

/// What "Delete Programmer Entry" does with a name: refuse it with an information message,
/// or ask the question (Yes/No) before deleting.
struct TDeleteCheck {
    bool Ask = false;
    std::string Message;
};

/// The default programmer (in any letter case) is refused, and so is the last entry;
/// anything else is asked about.
TDeleteCheck CheckDeleteProgrammer(const TProgrammer& programmer, std::string_view name);
