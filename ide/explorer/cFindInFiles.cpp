/*
 * Searches text in files for the find-in-files command. RunFindInFiles queues the files (a folder
 * tree, or the open pages) and reads each one, preferring an open page's text to the disk copy. It
 * feeds the text line by line to TMatcher, which finds plain or regular-expression matches under
 * the case and whole-word options, and reports results and progress to a TFindSink. In folder
 * scope each file's existing INCLUDE files join the queue. TFindInFilesJob runs that on its own
 * thread, sharing the cancel flag with it, and forwards progress, matches and the summary to the
 * job's thread as queued calls.
 */
#include "explorer/cFindInFiles.h"

#include "explorer/Tindral.h"
#include "explorer/cCocoThread.h"
#include "platform/FileUtil.h"
#include "platform/FolderScan.h"
#include "platform/TextUtil.h"
#include "platform/ThreadPriority.h"
#include "shell/cFileText.h"

#include <QRegularExpression>
#include <QString>

#include <deque>
#include <optional>
#include <unordered_set>

namespace {

/// Characters of a name: a whole-word match has none of them just before or after it.
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$';
}

/// Lines shown in the results are cut to this many characters.
constexpr int kShownLineLength = 400;
/// Folder trees are entered to this depth.
constexpr int kMaxFolderDepth = 64;

class TMatcher {
public:
    // The case setting serves plain searches through m_cs; a regular expression gets it as a
    // pattern option instead.
    explicit TMatcher(const TFindOptions& o)
        : m_options(o), m_text(QString::fromStdString(o.Text)),
          m_cs(o.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) {
        if (o.Regex) {
            m_regex.setPattern(m_text);
            if (!o.MatchCase)
                m_regex.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
            // Compiles the pattern once here rather than on the first line matched.
            m_regex.optimize();
        }
    }

    /// Appends the matches of one line; false when nothing matched.
    bool matchLine(const QString& line, int lineNumber, std::vector<TFindMatch>& out) const {
        bool any = false;
        // Zero-length regex matches are dropped. With WholeWord, a match touching a name character
        // is rejected, e.g. "ab" inside "tab" at column 1, since 't' precedes it.
        auto take = [&](qsizetype at, qsizetype length) {
            if (length <= 0)
                return;
            if (m_options.WholeWord &&
                ((at > 0 && isNameChar(line[at - 1])) ||
                 (at + length < line.size() && isNameChar(line[at + length]))))
                return;
            if (!any)
                any = true;
            TFindMatch m;
            m.Line = lineNumber;
            m.Column = int(at);
            m.Length = int(length);
            // Column and Length count UTF-16 units of the decoded line, not file bytes; each match
            // keeps its own copy of the line, cut to kShownLineLength.
            m.LineText = line.left(kShownLineLength).toStdString();
            out.push_back(std::move(m));
        };
        if (m_options.Regex) {
            auto it = m_regex.globalMatch(line);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                take(m.capturedStart(), m.capturedLength());
            }
        } else {
            // The next search starts after the found text, so plain matches never overlap: "aa" in
            // "aaaa" gives columns 0 and 2.
            for (qsizetype at = line.indexOf(m_text, 0, m_cs); at >= 0;
                 at = line.indexOf(m_text, at + m_text.size(), m_cs))
                take(at, m_text.size());
        }
        return any;
    }

private:
    TFindOptions m_options;
    QString m_text;
    Qt::CaseSensitivity m_cs;
    QRegularExpression m_regex;
};

/// The BASIC sources of a folder tree, in name order; each folder entered once.
void collectFolder(const std::string& folder, int depth, std::vector<std::string>& files,
                   std::unordered_set<plat::FolderId, plat::FolderIdHash>& seen,
                   const std::atomic<bool>* cancel) {
    if (depth > kMaxFolderDepth || (cancel && *cancel))
        return;
    const plat::PathInfo self = plat::pathInfo(folder);
    // The set of folder identities keeps a folder reached twice, as through a link back up the
    // tree, from being scanned again.
    if (self.kind != plat::PathKind::Folder || !seen.insert(self.id).second)
        return;
    const plat::FolderListing listing = plat::listFolder(folder, cancel);
    std::vector<std::string> folders;
    for (const plat::ListedEntry& e : listing.entries) {
        const std::string path = folder + "/" + e.name;
        plat::ListedKind kind = e.kind;
        // Links and entries of unknown kind take the kind of what pathInfo finds there; anything
        // neither file nor folder is skipped.
        if (kind == plat::ListedKind::Link || kind == plat::ListedKind::Unknown) {
            const plat::PathInfo info = plat::pathInfo(path);
            kind = info.kind == plat::PathKind::File     ? plat::ListedKind::File
                   : info.kind == plat::PathKind::Folder ? plat::ListedKind::Folder
                                                         : plat::ListedKind::Other;
        }
        // Only names that isBasicSourceName accepts are collected, and folders whose name starts
        // with '.' are not entered.
        if (kind == plat::ListedKind::File && plat::isBasicSourceName(e.name))
            files.push_back(path);
        else if (kind == plat::ListedKind::Folder && !e.name.empty() && e.name[0] != '.')
            folders.push_back(path);
    }
    // Subfolders are walked after this folder's entries, so its own files come before theirs.
    for (const std::string& f : folders)
        collectFolder(f, depth + 1, files, seen, cancel);
}

/// The files a source's INCLUDE lines name that exist.
std::vector<std::string> includesOf(const std::string& text, const std::string& file,
                                    const std::string& compilerPath) {
    std::vector<std::string> names;
    TTindral parser;
    // The parser runs only for its OnInclude callback; names that ResolveIncludeFile cannot
    // resolve (an empty result) are dropped.
    parser.OnInclude = [&](const std::string& name, int) { names.push_back(name); };
    parser.SourceStream() = OutlineText(text);
    parser.Parse();
    std::vector<std::string> files;
    for (const std::string& n : names) {
        std::string resolved = ResolveIncludeFile(n, file, compilerPath);
        if (!resolved.empty())
            files.push_back(std::move(resolved));
    }
    return files;
}

std::string keyOf(const std::string& path) {
    // Paths differing only in ASCII case count as one file, both when queuing and when matching a
    // path to an open page.
    return plat::toLowerAscii(path);
}

} // namespace

bool CheckFindOptions(const TFindOptions& options, std::string& error) {
    if (options.Text.empty()) {
        error = "Nothing to find";
        return false;
    }
    if (options.Regex) {
        // The expression is built only to check that it compiles.
        QRegularExpression re(QString::fromStdString(options.Text));
        if (!re.isValid()) {
            error = "Invalid regular expression: " + re.errorString().toStdString();
            return false;
        }
    }
    return true;
}

TFindSummary RunFindInFiles(const TFindRequest& request, TFindSink& sink,
                            const std::atomic<bool>* cancel) {
    TFindSummary summary;
    std::string error;
    // Invalid options give an empty summary without any call to the sink.
    if (!CheckFindOptions(request.Options, error))
        return summary;
    const TMatcher matcher(request.Options);
    auto cancelled = [&] { return cancel && cancel->load(std::memory_order_relaxed); };

    // The files in search order; a page's copy stands in for its file.
    std::deque<std::string> queue;
    std::unordered_set<std::string> queued;
    auto enqueue = [&](const std::string& path) {
        // Only the first path with a given key is queued, so a file named by several includes is
        // searched once.
        if (queued.insert(keyOf(path)).second)
            queue.push_back(path);
    };
    // The active document is the first page, if there is one.
    const size_t pageCount = request.Scope == TFindScope::ActiveDocument
                                 ? std::min<size_t>(1, request.Pages.size())
                                 : request.Pages.size();
    if (request.Scope == TFindScope::Folder) {
        std::vector<std::string> files;
        std::unordered_set<plat::FolderId, plat::FolderIdHash> seen;
        collectFolder(request.Folder, 0, files, seen, cancel);
        for (const std::string& f : files)
            enqueue(f);
    } else {
        for (size_t i = 0; i < pageCount; ++i)
            enqueue(request.Pages[i].FileName);
    }
    auto pageText = [&](const std::string& path) -> const std::string* {
        // Every page is looked at, whatever the scope, so in folder scope an open page's unsaved
        // text is searched instead of its file on disk.
        for (const TFindText& p : request.Pages)
            if (keyOf(p.FileName) == keyOf(path))
                return &p.Text;
        return nullptr;
    };

    int done = 0;
    // The total grows as includes join the queue: it is always the files done plus those still
    // waiting.
    sink.Progress(0, int(queue.size()));
    while (!queue.empty()) {
        if (cancelled()) {
            summary.Cancelled = true;
            break;
        }
        const std::string path = queue.front();
        queue.pop_front();
        std::string text;
        if (const std::string* copy = pageText(path)) {
            text = *copy;
        } else if (auto bytes = plat::readFile(path)) {
            text = DecodeFileText(*bytes).Text;
        } else {
            ++done;
            sink.Progress(done, done + int(queue.size()));
            continue; // gone, unreadable or too large: nothing to show
        }
        // Only in folder scope; an include lying outside the folder is searched too.
        if (request.Scope == TFindScope::Folder)
            for (const std::string& inc : includesOf(text, path, request.CompilerPath))
                enqueue(inc);

        TFindFileResult result;
        result.FileName = path;
        int lineNumber = 1;
        for (size_t pos = 0; pos < text.size();) {
            size_t e = pos;
            while (e < text.size() && text[e] != '\n' && text[e] != '\r')
                ++e;
            matcher.matchLine(QString::fromUtf8(text.data() + pos, qsizetype(e - pos)), lineNumber,
                              result.Matches);
            if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n')
                ++e;
            pos = e + 1;
            ++lineNumber;
            // The scan stops once the running total reaches MaxMatches. One line may pass it, and
            // the surplus is cut below: with MaxMatches 10 and 8 so far, a line with 5 matches
            // keeps 2.
            if (summary.Matches + result.Matches.size() >= request.MaxMatches || cancelled())
                break;
        }
        // Counts every file read, including one whose scan stopped early.
        ++summary.FilesSearched;
        if (!result.Matches.empty()) {
            if (summary.Matches + result.Matches.size() > request.MaxMatches)
                result.Matches.resize(request.MaxMatches - size_t(summary.Matches));
            summary.Matches += int(result.Matches.size());
            ++summary.FilesMatched;
            sink.FileMatched(std::move(result));
        }
        ++done;
        sink.Progress(done, done + int(queue.size()));
        if (size_t(summary.Matches) >= request.MaxMatches) {
            summary.LimitReached = true;
            break;
        }
    }
    // Catches a cancel that came during or after the last file, when the loop ended with the queue
    // empty.
    if (!summary.LimitReached && cancelled())
        summary.Cancelled = true;
    return summary;
}

// ---------------------------------------------------------------------------------------------

namespace {

/// Hands what the worker finds to the job's thread as queued signals.
class TJobSink : public TFindSink {
public:
    explicit TJobSink(TFindInFilesJob* job) : m_job(job) {}
    // Each call is queued to the job's thread, where the signal is emitted, so the worker thread
    // never emits directly.
    void Progress(int done, int total) override {
        QMetaObject::invokeMethod(
            m_job, [job = m_job, done, total] { emit job->Progress(done, total); },
            Qt::QueuedConnection);
    }
    void FileMatched(TFindFileResult result) override {
        // The result is moved once into a shared holder that the queued call keeps until it runs.
        QMetaObject::invokeMethod(
            m_job,
            [job = m_job, r = std::make_shared<TFindFileResult>(std::move(result))] {
                emit job->FileMatched(*r);
            },
            Qt::QueuedConnection);
    }

private:
    TFindInFilesJob* m_job;
};

} // namespace

TFindInFilesJob::TFindInFilesJob(TFindRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request)) {
    // Registered so these types can travel through queued signal connections.
    qRegisterMetaType<TFindFileResult>();
    qRegisterMetaType<TFindSummary>();
}

TFindInFilesJob::~TFindInFilesJob() {
    // The worker checks this flag between files and after each line and then returns, which lets
    // the join end.
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void TFindInFilesJob::Start() {
    // The thread stays joinable after it finishes, since only the destructor joins it, so a job
    // runs at most once.
    if (m_running || m_thread.joinable())
        return;
    m_running = true;
    // The worker lowers itself to idle priority and ignores a failure to do so.
    m_thread = std::thread([this] {
        (void)plat::setCurrentThreadIdlePriority();
        TJobSink sink(this);
        const TFindSummary summary = RunFindInFiles(m_request, sink, &m_cancel);
        QMetaObject::invokeMethod(
            this,
            [this, summary] {
                // Cleared on the job's thread before Finished is emitted, so its receivers see the
                // job as stopped.
                m_running = false;
                emit Finished(summary);
            },
            Qt::QueuedConnection);
    });
}
