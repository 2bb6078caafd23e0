#pragma once
// The one store of a page's text: UTF-8 with CR LF line ends, its undo history, and whether it
// differs from the file (the save point). In the environment each page's store is its editing
// document; elsewhere (tests, tools) a page keeps plain bytes. Nothing else keeps a copy of a
// page's text for longer than one operation.

#include <functional>
#include <string>
#include <string_view>

class TPageText {
public:
    virtual ~TPageText() = default;

    /// The whole text. Valid until the text next changes.
    virtual std::string_view View() = 0;
    /// The text's length in bytes.
    virtual size_t Length() = 0;
    /// The text a page starts with (read from its file, or a new page's header): no step of the
    /// undo history, and not modified.
    virtual void Load(std::string text) = 0;
    /// Replaces the whole text as one step of the undo history (a reload after an outside
    /// change can be undone); the text then counts as modified until SetUnmodified.
    virtual void Replace(std::string_view text) = 0;
    /// The text differs from what was last loaded or saved.
    virtual bool Modified() = 0;
    /// The text now equals the file (after a save or a reload).
    virtual void SetUnmodified() = 0;
    /// Forgets the undo history.
    virtual void ClearUndo() = 0;

    std::string Copy() { return std::string(View()); }

    /// Runs whenever Modified() changes, whatever changed it (typing, undo, a save).
    std::function<void()> OnModifiedChanged;

protected:
    void modifiedChanged() {
        if (OnModifiedChanged)
            OnModifiedChanged();
    }
};

/// A page's text as plain bytes, with a one-step undo history.
class TBytesText final : public TPageText {
public:
    std::string_view View() override { return m_text; }
    size_t Length() override { return m_text.size(); }
    void Load(std::string text) override;
    void Replace(std::string_view text) override;
    bool Modified() override { return m_modified; }
    void SetUnmodified() override { setModified(false); }
    void ClearUndo() override;

    /// Marks the text changed (what typing does to an editing document).
    void SetModified() { setModified(true); }
    /// Takes back the last Replace; false when there is nothing to take back.
    bool Undo();
    bool CanUndo() const { return m_hasUndo; }

private:
    void setModified(bool modified);

    std::string m_text;
    std::string m_undo;
    bool m_hasUndo = false;
    bool m_modified = false;
};
