#pragma once
// The RTF exporter: highlighted source as an RTF document, each token in its attribute's
// foreground colour and font style (background colours are not used). Every character outside
// 7-bit ASCII is written as a Unicode escape, so the document reads the same whatever the
// reader's code page.

#include "export/SynExport.h"

#include <string>

class TSynExporterRTF : public TSynExporter {
public:
    using TSynExporter::TSynExporter;

    /// The document's title; none is written when it is empty (the clipboard's copy).
    std::string Title = "Untitled";
    std::string FontName = "Courier New";
    int FontSize = 10; ///< points
    int TabWidth = 8;  ///< columns per tab stop

    std::string ExportRange(std::string_view text, const TExportRange& range) const override;
};
