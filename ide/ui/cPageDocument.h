#pragma once
// A page as the main window holds it: the page record and the editor document that keeps the
// page's text and undo history while another page is shown in the one editor.

#include "cFileItem.h"
#include "cSymDatabase.h"

#include <Qsci/qscidocument.h>
#include <memory>

struct TPageDocument {
    TPageDocument() = default;
    TPageDocument(const TPageDocument&) = delete;
    TPageDocument& operator=(const TPageDocument&) = delete;
    /// The database must not keep pointing at the names of a page that is gone, however the
    /// page goes (closed, or with the window).
    ~TPageDocument() {
        if (SymDatabase().DocumentSymbols == &Item->Symbols)
            SymDatabase().DocumentSymbols = nullptr;
    }

    std::unique_ptr<TFileItem> Item = std::make_unique<TFileItem>();
    QsciDocument Document;
    /// The document has never been shown: its text is set from Item->Lines without an undo step.
    bool Fresh = true;
};
