#pragma once
// The "Folder Search" window: runs a folder search for a program, shows the folders it
// enters, and gives back the folder found. The programmer launch, the bootloader commands,
// the install wizard and the compiler search before a compilation use it.

#include "programmers/cSearchThread.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;
class QPushButton;
class TSearchRunner;

class TFormFolderSearch : public QDialog {
    Q_OBJECT
public:
    explicit TFormFolderSearch(QWidget* parent = nullptr);
    ~TFormFolderSearch() override;

    /// The first line; "Searching for folder, please wait..." when left empty.
    QString Caption;
    /// The name to find (used when Names is empty).
    QString FileName;
    /// Names to find; any of them counts.
    QStringList Names;
    /// Results of the last run.
    bool Found = false;
    QString FoundFolder;

    /// Where the search looks; unset, the default places of this machine.
    void SetPlaces(std::optional<TSearchPlaces> places);

    /// Sets the caption and the name or names and shows the window modally until the search
    /// ends or is cancelled. True when a folder was found (FoundFolder).
    bool Run(const QString& caption, const QString& fileName, const QStringList& names = {});

    QLabel* CaptionLabel() const { return m_caption; }
    QLabel* ProgressLabel() const { return m_progress; }
    QPushButton* CancelButton() const { return m_cancel; }
    bool Searching() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void searchFinished(bool cancelled, bool found, const QString& folder);

    QLabel* m_caption = nullptr;
    QLabel* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    TSearchRunner* m_runner = nullptr;
};

/// Runs the folder search window for one name: the folder found, or nothing.
std::optional<std::string> RunFolderSearch(QWidget* parent, const std::string& caption,
                                           const std::vector<std::string>& names,
                                           const std::optional<TSearchPlaces>& places = {});
