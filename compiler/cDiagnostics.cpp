#include "compiler/cDiagnostics.h"

namespace tvc {

void TDiagnostics::add(TSeverity s, TSourcePos pos, std::string text) {
    if (s == TSeverity::Error)
        ++m_errors;
    if (m_items.size() >= kMaxMessages)
        return;
    m_items.push_back({s, pos, std::move(text)});
}

void TDiagnostics::error(TSourcePos pos, std::string text) {
    add(TSeverity::Error, pos, std::move(text));
}

void TDiagnostics::warning(TSourcePos pos, std::string text) {
    add(TSeverity::Warning, pos, std::move(text));
}

void TDiagnostics::reminder(TSourcePos pos, std::string text) {
    add(TSeverity::Reminder, pos, std::move(text));
}

void TDiagnostics::append(const TDiagnostics& other) {
    for (const auto& d : other.m_items)
        add(d.severity, d.pos, d.text);
    // Errors past the cap still count.
    if (other.m_errors > 0) {
        size_t counted = 0;
        for (const auto& d : other.m_items)
            if (d.severity == TSeverity::Error)
                ++counted;
        m_errors += other.m_errors - counted;
    }
}

} // namespace tvc
