#pragma once
// The reader of symbol database files (".znd"): its scanner, grammar and message table. Pure:
// the caller puts the text (lines joined by CR LF) into SourceStream() and calls Parse(); the
// entries come out through the handler slots in file order.

#include "language/CocoBase.h"
#include "language/cSymDatabaseItem.h"

#include <functional>
#include <memory>
#include <string>

/// Token codes of the database format (also the numbers of the "... expected" errors).
namespace ZndToken {
enum : int {
    Eof = 0,
    Identifier,
    String,
    Number,
    Database,
    End,
    Core,
    Equal,
    DC12,
    DC14,
    DC16,
    Device,
    Osc,
    Override,
    Key,
    LParen,
    RParen,
    EndKey,
    Comma,
    DeviceCore,
    LBracket,
    RBracket,
    DCAll,
    Highlighter,
    Hint,
    Help,
    Arrow,
    Invalid, // 27
};
}

/// Error numbers above the token codes.
namespace ZndError {
enum : int {
    InvalidCore = 28,
    InvalidItem = 29,
    NotExpectedInKeyItem = 35,
    InvalidDefaultCore = 34,
    InvalidDefaultItem = 37,
    InvalidDatabaseItem = 38,
};
}

class TSymDatabaseParseScanner : public TCocoRScanner {
public:
    TSymDatabaseParseScanner();
    int Get() override;
};

class TSymDatabaseParse : public TCocoRGrammar {
public:
    TSymDatabaseParse();

    /// Handler slots; an empty slot skips its action.
    std::function<void(uint8_t core)> OnDefaultCore;
    std::function<void(const std::string& device)> OnDefaultDevice; ///< already upper case
    std::function<void(int32_t osc)> OnDefaultOsc;
    std::function<void(bool value)> OnDefaultOverride;
    /// One call per name of a KEY list, in list order, each with its own copy of the item.
    std::function<void(std::unique_ptr<TSymDatabaseItem> item)> OnKeyword;

    std::string ErrorMessage(int number, std::string_view text = {}) const override;
    using TCocoRGrammar::ErrorMessage;

    /// Maps a HIGHLIGHTER word (any case) to its kind; -1 for a word that is not one.
    static int KindOfHighlighterWord(std::string_view word);

protected:
    int MaxT() const override { return ZndToken::Invalid; }
    void StartProduction() override;

private:
    bool isDatabaseItemStart() const;
    bool isItemStart() const;
    /// Expects a string token and gives the text between its quotes (empty when missing).
    bool expectString(std::string& value);
    void databaseItem();
    void defaultItem();
    void defaultCore();
    void defaultDevice();
    void defaultOsc();
    void defaultOverride();
    void keyItem();
    void item(TSymDatabaseItem& tmpl);
    void coreList(TSymDatabaseItem& tmpl);
    void core(TSymDatabaseItem& tmpl);
};
