#pragma once
// The exporters' test setting: a keyword database with every highlighter kind, the declared
// names of a small program, and a highlighter with the main window's colours plus an
// underlined, a struck-out and a background-coloured attribute.

#include "TestSupport.h"
#include "language/SynHighlighterTORVEX.h"
#include "language/cSymDatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace export_test {

inline std::string dataDir() {
    return testing_support::testDataDir() + "/export";
}

struct TExportFixture {
    testing_support::TempDir dir{"export"};
    TDeclaredNames doc;
    TSymDatabase db{dir.path() + "/app", dir.path() + "/user"};
    TSynTorvex hl{&db};

    TExportFixture() {
        EXPECT_TRUE(db.LoadFile(dataDir() + "/database.znd"))
            << (db.LastErrors().empty() ? "" : db.LastErrors()[0]);
        db.SetCore(SymCore::Core14);
        db.SymbolFormat = 1;
        db.SymbolAutoChange = true;
        db.DocumentSymbols = &doc;
        db.AddDocumentSymbol("PORTB", SymKind::SFR);
        db.AddDocumentSymbol("TRISB", SymKind::SFR);
        db.AddDocumentSymbol("RB0", SymKind::SFRBitname);
        db.AddDocumentSymbol("MyVar", SymKind::Identifier);
        db.AddDocumentSymbol("Main", SymKind::Identifier);
        db.AddDocumentSymbol("LED", SymKind::Identifier);
        db.AddDocumentSymbol("MyMacro", SymKind::Macro);
        db.AddDocumentSymbol("DEBUG_ON", SymKind::PreprocessorDefine);
        hl.SFRAttri->Foreground = Palette::Green;
        hl.MacroParamAttri->Foreground = ColorRGB(128, 0, 128);
        hl.MacroParamAttri->Style = FontStyle::Underline;
        hl.InternalVarAttri->Style = FontStyle::StrikeOut;
        // Background colours are never exported.
        hl.CommentAttri->Background = ColorRGB(255, 255, 0);
    }
};

} // namespace export_test
