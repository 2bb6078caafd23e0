#pragma once
// One keyword of the symbol database (or one name declared in a document), with the symbol
// kinds and processor-core codes shared by the database, the highlighter and the explorer.

#include <cstdint>
#include <string>

/// Symbol kinds: one small integer per keyword or declared name; the highlighter paints each
/// kind in its own attribute.
namespace SymKind {
inline constexpr uint8_t AsmLine = 0;
inline constexpr uint8_t Comment = 1;
inline constexpr uint8_t Identifier = 2;
inline constexpr uint8_t Keyword = 3;
inline constexpr uint8_t Preprocessor = 4;
inline constexpr uint8_t Eol = 5;
inline constexpr uint8_t Number = 6;
inline constexpr uint8_t NumberHex = 7;
inline constexpr uint8_t NumberBin = 8;
inline constexpr uint8_t Space = 9;
inline constexpr uint8_t String = 10;
inline constexpr uint8_t Symbol = 11;
inline constexpr uint8_t Unknown = 12;
inline constexpr uint8_t AsmKeyword = 13;
inline constexpr uint8_t SFR = 14;
inline constexpr uint8_t SFRBitname = 15;
inline constexpr uint8_t UserKeyword = 16;
inline constexpr uint8_t Device = 17;
inline constexpr uint8_t Declare = 18;
inline constexpr uint8_t Macro = 19;
inline constexpr uint8_t PreprocessorDefine = 20;
inline constexpr uint8_t Important = 21;
inline constexpr uint8_t InternalVariable = 22;
inline constexpr int Count = 23;
} // namespace SymKind

/// Processor cores and core sets (bit n for core n).
namespace SymCore {
inline constexpr uint8_t Core12 = 0;
inline constexpr uint8_t Core14 = 1;
inline constexpr uint8_t Core16 = 2;
inline constexpr uint8_t All = 7;
inline constexpr uint8_t bit(uint8_t core) {
    return core < 8 ? uint8_t(1u << core) : 0;
}
} // namespace SymCore

class TSymDatabaseItem {
public:
    std::string Name;
    uint8_t Kind = SymKind::Unknown;
    std::string Hint;      ///< HTML allowed
    std::string Folder;    ///< folder of the database file, with a trailing "/"
    std::string HelpFile;  ///< file, document or address
    std::string HelpTopic; ///< topic inside HelpFile; empty opens HelpFile as a whole
    uint8_t Cores = SymCore::All;

    /// True when the keyword exists on the given core (0, 1 or 2).
    bool OnCore(uint8_t core) const { return (Cores & SymCore::bit(core)) != 0; }
};
