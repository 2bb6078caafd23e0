#pragma once
// The messages of one compiler or preprocessor run, each tied to a line of the user's files.

#include "compiler/cMergedFile.h"

#include <string>
#include <vector>

namespace tvc {

enum class TSeverity { Error, Warning, Reminder };

struct TDiagnostic {
    TSeverity severity = TSeverity::Error;
    TSourcePos pos;
    std::string text;
};

class TDiagnostics {
public:
    /// A run that goes badly wrong stops collecting here, so a damaged file cannot flood the
    /// results with thousands of follow-on messages.
    static constexpr size_t kMaxMessages = 200;

    void error(TSourcePos pos, std::string text);
    void warning(TSourcePos pos, std::string text);
    void reminder(TSourcePos pos, std::string text);

    bool hasErrors() const { return m_errors > 0; }
    size_t errorCount() const { return m_errors; }
    const std::vector<TDiagnostic>& items() const { return m_items; }
    void append(const TDiagnostics& other);

private:
    void add(TSeverity s, TSourcePos pos, std::string text);
    std::vector<TDiagnostic> m_items;
    size_t m_errors = 0;
};

} // namespace tvc
