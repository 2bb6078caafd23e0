#pragma once
// The display-spelling converter: a text written out as the highlighter shows it, keywords in
// the chosen keyword formatting and declared names in the spelling of their declaration, each
// line ended with CR LF and nothing else added. It is what "Commit formatting changes to source
// code" applies to text that leaves the editor.

#include "export/SynExport.h"

class TSynExporterTindral : public TSynExporter {
public:
    using TSynExporter::TSynExporter;

    /// Every line of the part, the last one too when its end is in the part, followed by CR
    /// LF (ExportText: every line); no bytes for empty text.
    std::string ExportRange(std::string_view text, const TExportRange& range) const override;
    /// The lines of the text in their display spelling, each ending with CR LF except that a
    /// text whose last line had no line end keeps it without one (that end is a line of its
    /// own in the editor). Empty text stays empty.
    void ConvertLines(std::string& lines) const override;
};
