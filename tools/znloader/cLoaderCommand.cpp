#include "tools/znloader/cLoaderCommand.h"

#include "platform/TextUtil.h"

namespace znloader {

namespace {

struct SwitchName {
    const char* text;
    Operation op;
};

const SwitchName kSwitches[] = {
    {"-iprogram", Operation::Program},         {"-iread", Operation::Read},
    {"-iverify", Operation::Verify},           {"-ierase", Operation::Erase},
    {"-iinformation", Operation::Information}, {"-iwindow", Operation::Window},
    {"-ioptions", Operation::Options},
};

} // namespace

Request ParseCommandLine(const std::vector<std::string>& args) {
    Request r;
    bool haveOp = false;
    bool haveFile = false;
    for (const auto& a : args) {
        if (a == "-h" || a == "--help") {
            r.Help = true;
            continue;
        }
        if (plat::iequals(a, "-winshow")) {
            r.ShowWindow = true;
            continue;
        }
        bool matched = false;
        for (const auto& s : kSwitches) {
            if (!plat::iequals(a, s.text))
                continue;
            matched = true;
            if (haveOp && r.Op != s.op) {
                r.Error = "only one operation may be given";
                return r;
            }
            r.Op = s.op;
            haveOp = true;
        }
        if (matched)
            continue;
        if (!a.empty() && a[0] == '-') {
            r.Error = "unknown switch " + a;
            return r;
        }
        if (haveFile) {
            r.Error = "only one HEX file may be given";
            return r;
        }
        r.HexFile = a;
        haveFile = true;
    }
    if (!r.Help && NeedsHexFile(r.Op) && r.HexFile.empty())
        r.Error = "the " + std::string(OperationName(r.Op)) + " operation needs a HEX file";
    return r;
}

std::string_view OperationName(Operation op) {
    switch (op) {
    case Operation::Window:
        return "window";
    case Operation::Options:
        return "options";
    case Operation::Program:
        return "program";
    case Operation::Read:
        return "read";
    case Operation::Verify:
        return "verify";
    case Operation::Erase:
        return "erase";
    case Operation::Information:
        return "information";
    }
    return "";
}

bool ReadsHexFile(Operation op) {
    return op == Operation::Program || op == Operation::Verify;
}

bool NeedsHexFile(Operation op) {
    return ReadsHexFile(op) || op == Operation::Read;
}

std::string UsageText() {
    return "usage: znloader [HEX-file] [-iprogram | -iverify | -iread | -ierase | "
           "-iinformation | -iwindow | -ioptions] [-winshow]\n"
           "       znloader --version-info\n"
           "A stand-in for the bootloader: it checks the HEX file and says what it would do;\n"
           "no device is ever written.\n"
           "Exit status: 0 done, 1 wrong command line, 2 HEX file missing or unreadable,\n"
           "3 HEX file not valid Intel HEX.\n";
}

} // namespace znloader
