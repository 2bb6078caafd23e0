/*
 * Turns a compiler folder into its label text, and decides how a request to delete a programmer
 * entry is answered: it refuses the default name or the last entry, and otherwise asks.
 */
#include "programmers/cProgrammerOptions.h"

#include "platform/TextUtil.h"
#include "programmers/cProgrammers.h"

std::string CompilerFolderText(std::string_view folder) {
    return plat::trimView(folder).empty() ? std::string(OptionsText::NotDefined)
                                          : std::string(folder);
}

TDeleteCheck CheckDeleteProgrammer(const TProgrammer& programmer, std::string_view name) {
    TDeleteCheck check;
    // The default name is refused in any letter case, and this test comes before the count test,
    // so a lone default entry still gets this message.
    if (plat::iequals(name, DefaultProgrammerName)) {
        check.Message =
            std::string(name) + " is a default Torvex IDE programmer and cannot be deleted.";
    } else if (programmer.Items.size() == 1) {
        check.Message = "Unable to remove, at least one programmer entry must be active.";
    } else {
        check.Ask = true;
        check.Message = "Are you sure you want to remove " + std::string(name);
    }
    return check;
}
