#pragma once
// Reader of device description files (".ppi") and bit-name files (".bnf"): the scanner and the
// grammar of their shared syntax, the line filter that reduces a ".ppi" file to what the reader
// understands, and the names of both files. The reader works on text the caller supplies;
// LoadDevice is the one helper here that reads files.

#include "language/CocoBase.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Token codes of the description syntax (also the numbers of their "expected" messages).
enum TDeviceINFToken : int {
    tkEOF = 0,
    tkEOL = 1,
    tkIdentifier = 2,
    tkInteger = 3,
    tkString = 4,
    tkZeroX = 5,
    tkEqual = 6,
    tkDot = 7,
    tkComma = 8,
    tkLBracket = 9,
    tkRBracket = 10,
    tkDotDot = 11,
    tkProtect = 12,
    tkStarStar = 13,
    tkHardware = 14,
    tkRegisters = 15,
    tkBitnames = 16,
    tkCore = 17,
    tkBanks = 18,
    tkInvalid = 19,
};

class TDeviceINFScanner : public TCocoRScanner {
public:
    TDeviceINFScanner();
    int Get() override;
};

class TDeviceINF : public TCocoRGrammar {
public:
    /// A handler slot; an empty slot skips the event. The handler reads the reader's fields.
    using TDeviceINFEvent = std::function<void(const TDeviceINF&)>;

    TDeviceINF();

    // Reader state, set by the productions as they read (see the file format description).
    std::string Name;     ///< name of the last assignment
    std::string Register; ///< register of the last bit right-hand side
    std::string Value;    ///< last number: the integer as written, or "0x" + its parts
    std::string Hint;     ///< emptied at the start of each assignment
    bool Protected = false;
    bool IsBit = false;
    std::string Text; ///< text of a field
    std::string RangeLow;
    std::string RangeHigh;
    bool InHardware = false;
    bool InBits = false;

    TDeviceINFEvent OnRegister; ///< a value assignment in the hardware section
    TDeviceINFEvent OnBit;      ///< a bit or value assignment in the bit-name section
    TDeviceINFEvent OnField;    ///< a text assignment in the bit-name section
    TDeviceINFEvent OnCore;
    TDeviceINFEvent OnBanks;

    std::string ErrorMessage(int number, std::string_view text = {}) const override;
    using TCocoRGrammar::ErrorMessage;

protected:
    void StartProduction() override;
    int MaxT() const override { return tkInvalid; }

private:
    bool startsItem() const;
    void fire(const TDeviceINFEvent& event) const {
        if (event)
            event(*this);
    }
    void DeviceItem();
    void ToggleRegister();
    void RightHandSide();
    void ProtectOrHint();
    void QualifierOrHint();
    void HintProduction();
    void Number();
};

/// Reduces the lines of a ".ppi" file in place to the reader's syntax: the info section is
/// upper-cased, each register equate "NAME EQU value" becomes "NAME=value" under a hardware
/// section header, and every other line becomes empty (so line numbers keep their meaning).
void FilterDescription(std::vector<std::string>& lines);

/// Hands a ".ppi" file's bytes to the reader (split into lines, filtered, each line ended by
/// CR LF) and parses them.
void ParseDescription(TDeviceINF& reader, std::string_view fileBytes);
/// Hands a ".bnf" file's bytes to the reader as they are (each line ended by CR LF) and parses.
void ParseBitNames(TDeviceINF& reader, std::string_view fileBytes);

/// includePath + "/ppi/P" + device + ".ppi", or, when that does not exist,
/// includePath + "/ppi/" + device + ".ppi". Names are matched without regard to case.
std::string DescriptionFileName(const std::string& includePath, const std::string& device);
/// pluginFolder + "/CompilerBitnames/P" + device + ".bnf", matched without regard to case.
std::string BitNameFileName(const std::string& pluginFolder, const std::string& device);
/// The same below the program's plug-in folder (GetPluginFolder).
std::string BitNameFileName(const std::string& device);

struct TDeviceLoadResult {
    bool DescriptionRead = false; ///< the description file existed and was parsed
    bool BitNameFileRead = false; ///< the bit-name file was parsed as well
    bool BitNamesFound = false;   ///< some OnBit event was raised
};

/// Loads a device: parses the description file when it exists; then, when that raised no
/// OnBit event, the bit-name file when it exists. The reader's handlers receive the events.
TDeviceLoadResult LoadDevice(TDeviceINF& reader, const std::string& descriptionPath,
                             const std::string& bitNamePath);

/// The core of an OnCore value: "12" gives 0, "14" gives 1, anything else 2.
int CoreFromValue(std::string_view value);
/// The bits of an OnField range: both texts as integers, or 0..7 when either is blank or does
/// not convert. Returned as (low, high).
std::pair<int, int> FieldRange(std::string_view low, std::string_view high);
