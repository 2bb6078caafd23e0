#pragma once
// The back and forward lists between pages ("History Toolbar"): file names, most recent last,
// neither limited in length nor free of repeats.

#include <optional>
#include <string>
#include <vector>

class TPageHistory {
public:
    /// A page is left for another: the forward list is emptied.
    void Push(const std::string& fileName) {
        m_forward.clear();
        m_back.push_back(fileName);
    }
    bool CanBack() const { return !m_back.empty(); }
    bool CanForward() const { return !m_forward.empty(); }
    /// Going back from the active file: it goes to the forward list, and the name to show is
    /// taken from the back list. nullopt when there is nothing to go back to.
    std::optional<std::string> Back(const std::string& activeFile) {
        return step(m_back, m_forward, activeFile);
    }
    std::optional<std::string> Forward(const std::string& activeFile) {
        return step(m_forward, m_back, activeFile);
    }
    const std::vector<std::string>& BackList() const { return m_back; }
    const std::vector<std::string>& ForwardList() const { return m_forward; }

private:
    static std::optional<std::string> step(std::vector<std::string>& from,
                                           std::vector<std::string>& to,
                                           const std::string& activeFile) {
        if (from.empty())
            return std::nullopt;
        to.push_back(activeFile);
        std::string name = from.back();
        from.pop_back();
        return name;
    }
    std::vector<std::string> m_back;
    std::vector<std::string> m_forward;
};
