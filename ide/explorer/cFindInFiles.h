#pragma once
// Find in files: searches the active page, every open page, or every BASIC source of a folder
// tree together with the files their INCLUDEs name, for plain text or a regular expression,
// whole words and letter case as asked. The search reads only the copies it was handed and
// files on disk, so it runs on a worker thread (TFindInFilesJob) while the pages change;
// RunFindInFiles is the same work on the caller's thread. QtCore only, for its regular
// expressions and for handing results to the owner's thread.

#include <QObject>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

enum class TFindScope { ActiveDocument, OpenDocuments, Folder };

struct TFindOptions {
    std::string Text;
    bool Regex = false;
    bool WholeWord = false;
    bool MatchCase = false;
};

/// A page's text, copied for the search (its unsaved state is what is searched).
struct TFindText {
    std::string FileName;
    std::string Text; ///< UTF-8, any line ends
};

struct TFindRequest {
    TFindOptions Options;
    TFindScope Scope = TFindScope::ActiveDocument;
    /// The active page first, then the other open pages. The active page alone is searched
    /// for ActiveDocument, all of them for OpenDocuments; for Folder they stand in for their
    /// files on disk.
    std::vector<TFindText> Pages;
    std::string Folder;       ///< the folder tree searched for Folder
    std::string CompilerPath; ///< include files are also looked up here
    /// The search stops collecting after this many matches (and says so).
    size_t MaxMatches = 20000;
};

struct TFindMatch {
    int Line = 1;         ///< 1-based
    int Column = 0;       ///< 0-based, in characters of the line
    int Length = 0;       ///< in characters
    std::string LineText; ///< the line (cut when very long), UTF-8
};

struct TFindFileResult {
    std::string FileName;
    std::vector<TFindMatch> Matches;
};

struct TFindSummary {
    int FilesSearched = 0;
    int FilesMatched = 0;
    int Matches = 0;
    bool Cancelled = false;
    bool LimitReached = false;
};

/// Where a running search reports; called on the thread the search runs on.
class TFindSink {
public:
    virtual ~TFindSink() = default;
    /// The files known so far (a folder search finds more as it reads includes) and how many
    /// of them are done.
    virtual void Progress(int done, int total) = 0;
    /// A file with at least one match, in the order searched.
    virtual void FileMatched(TFindFileResult result) = 0;
};

/// An empty text, or a regular expression that does not compile (error says why).
[[nodiscard]] bool CheckFindOptions(const TFindOptions& options, std::string& error);

/// The whole search on the caller's thread. Stops early, with Cancelled set, when cancel
/// becomes true.
TFindSummary RunFindInFiles(const TFindRequest& request, TFindSink& sink,
                            const std::atomic<bool>* cancel = nullptr);

/// A search on a thread of its own. Its signals arrive on the thread that made the job, from
/// its event loop; destroying the job stops the search and waits for the thread.
class TFindInFilesJob : public QObject {
    Q_OBJECT
public:
    explicit TFindInFilesJob(TFindRequest request, QObject* parent = nullptr);
    ~TFindInFilesJob() override;
    void Start();
    /// Asks the search to stop; Finished follows with Cancelled set.
    void Cancel() { m_cancel = true; }
    bool Running() const { return m_running; }

signals:
    void Progress(int done, int total);
    void FileMatched(const TFindFileResult& result);
    void Finished(const TFindSummary& summary);

private:
    TFindRequest m_request;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    std::thread m_thread;
};

Q_DECLARE_METATYPE(TFindFileResult)
Q_DECLARE_METATYPE(TFindSummary)
