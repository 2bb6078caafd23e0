#include "compiler/cCompileOutcome.h"

#include "compiler/cCompilerResults.h"

TCompileOutcome MakeCompileOutcome(const TCompileRequest& request, const TCompilerResults& results,
                                   bool succeeded) {
    TCompileOutcome o;
    o.SourceFile = request.SourceFile;
    o.Succeeded = succeeded;
    o.Cancelled = results.Cancelled;
    if (succeeded) {
        o.AdvanceBuild = results.HasUsage();
        if (results.HasWarnings) {
            o.Panel = TResultsPanelAction::Show;
            o.Face = TResultsFace::Messages;
        } else if (request.FullSummary && results.HasUsage()) {
            o.Panel = TResultsPanelAction::Show;
            o.Face = TResultsFace::Summary;
        }
        if (results.HasUsage()) {
            o.Result = true;
            o.StatusText = "Success : " + results.UsageSummary();
            o.StatusImage = results.HasWarnings ? TStatusImage::Warnings : TStatusImage::Ready;
            o.ClearUndo = request.ClearUndo;
        } else {
            o.StatusText = "Ready";
            o.StatusImage = TStatusImage::Ready;
        }
    } else {
        o.Panel = TResultsPanelAction::Show;
        o.Face = TResultsFace::Messages;
        o.StatusText = "Compilation errors";
        o.StatusImage = TStatusImage::Error;
    }
    if (results.Cancelled) {
        o.Panel = TResultsPanelAction::Hide;
        o.StatusText = "Compilation cancelled";
        o.StatusImage = TStatusImage::Ready;
    } else if (!o.Result && request.AutoError) {
        // Also after a success without a summary: the panel is then asked for its message
        // face, which falls back to what it has.
        o.JumpToFirstError = true;
        for (const TResultsItem& item : results.Items)
            if (item.Kind == ResultsKind::Error) {
                o.FirstError = item;
                break;
            }
        o.Panel = TResultsPanelAction::Show;
        o.Face = TResultsFace::Messages;
    }
    return o;
}

TCompileOutcome SkippedCompileOutcome(const TCompileRequest& request) {
    TCompileOutcome o;
    o.SourceFile = request.SourceFile;
    o.Skipped = true;
    o.StatusText = "Ready";
    o.StatusImage = TStatusImage::Ready;
    return o;
}
