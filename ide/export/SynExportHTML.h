#pragma once
// The HTML exporter: highlighted source as a complete HTML5 document in UTF-8, each attribute
// of the highlighter a style class (foreground colour and font style; background colours are
// not used), the text in a preformatted block so that blanks and tabs stay as the editor shows
// them. Source text is outside input: every markup character in it comes out escaped.

#include "export/SynExport.h"

#include <string>

class TSynExporterHTML : public TSynExporter {
public:
    using TSynExporter::TSynExporter;

    /// The document's title; outside input like the text (the chosen file name), so escaped.
    std::string Title = "Untitled";
    std::string FontName = "Courier New";
    int FontSize = 10; ///< points
    int TabWidth = 8;  ///< columns per tab stop, as the editor shows tabs

    std::string ExportRange(std::string_view text, const TExportRange& range) const override;

    /// The style class of an attribute ("Reserved word" gives "reserved-word").
    static std::string ClassName(std::string_view attributeName);
};
