// The GET and SET commands of the plug-in channel: each reads its arguments from the sender's
// block, acts through the environment and writes its reply from offset 0 before the message
// handler returns (SET 18 answers when its compile has ended).

#include "plugins/cPluginMgr.h"

#include "platform/Folders.h"
#include "platform/ProcessTree.h"
#include "platform/cMMObject.h"

#include <cstring>

using torvex::CommandHandled;
using torvex::CommandIgnored;
using torvex::TBlockWriter;
using torvex::TGetCode;
using torvex::TSetCode;

namespace {

std::string blockBytes(TMMObject& block) {
    return block.Contents();
}

// Maps the number sent with GET Folder to a folder; a number outside the listed kinds still gets a
// string reply, the text "ERROR".
std::string folderOfKind(int32_t kind, TPluginEnvironment& env) {
    switch (static_cast<torvex::TFolderKind>(kind)) {
    case torvex::TFolderKind::App:
        return GetAppFolder();
    case torvex::TFolderKind::Compiler:
        return env.CompilerFolder();
    case torvex::TFolderKind::Plugin:
        return GetPluginFolder();
    case torvex::TFolderKind::UserPlugin:
        return GetUserPluginFolder();
    case torvex::TFolderKind::UserLibrary:
        return GetUserLibraryFolder();
    }
    return "ERROR";
}

} // namespace

// Writes the reply from offset 0 of the process's block and does nothing while the block is
// closed; calls with two arguments use the declared default for lock.
void TPluginMgr::storeReply(TPluginProcess& p, const TBlockWriter& w, bool lock) {
    TMMObject& block = p.Block();
    if (!block.IsOpen())
        return;
    if (lock)
        block.Lock();
    // The cursor goes back to 0 whatever reading the arguments left behind, so every reply starts
    // at the block's start.
    block.ResetCursor();
    for (char c : w.Bytes())
        block.WriteByte(static_cast<uint8_t>(c));
    // A cut reply is followed by zeros: a reader that goes on finds empty values, never the
    // remains of its arguments.
    if (w.Cut())
        while (block.Cursor < block.Size)
            block.WriteByte(0);
    if (lock)
        block.Unlock();
}

// Decodes the GET arguments from the block and returns CommandIgnored when they do not decode. The
// manager's own codes are answered even without an environment or an active page; the others need
// both. A code that is handled but not answerable returns CommandIgnored with nothing written.
int64_t TPluginMgr::handleGet(TPluginProcess& p, int32_t code) {
    TMMObject& block = p.Block();
    auto args = torvex::DecodeArguments(false, code, blockBytes(block));
    if (!args)
        return CommandIgnored;
    // The writer is limited to the block's size, or 0 for a closed block, so a reply never runs
    // past the block; a longer reply is cut.
    TBlockWriter w(block.IsOpen() ? size_t(block.Size) : 0);
    block.ResetCursor();

    // The manager's own codes.
    switch (static_cast<TGetCode>(code)) {
    case TGetCode::Ping:
        w.Integer(1);
        storeReply(p, w, true);
        return CommandHandled;
    case TGetCode::Redirect:
        w.Byte(p.Redirect ? 1 : 0);
        storeReply(p, w, true);
        return CommandHandled;
    // The text goes to the data file, not the block; without an environment an empty text is
    // written.
    case TGetCode::ActiveText:
        p.WriteDataFile(m_env ? m_env->ActiveText() : std::string());
        return CommandHandled;
    case TGetCode::ActiveRtf:
        p.WriteDataFile(m_env ? m_env->ActiveRtf() : std::string());
        return CommandHandled;
    case TGetCode::Selection:
        // The selection is also kept on the process as well as written to its selection file.
        p.SelectionText = m_env ? m_env->SelectedText() : std::string();
        p.WriteSelectionFile(p.SelectionText);
        return CommandHandled;
    default:
        break;
    }

    // The rest are the main window's, and only while a page is active.
    if (!m_env || !m_env->HasActiveDocument())
        return CommandIgnored;
    TPluginEnvironment& env = *m_env;
    // Only the id is kept: the reply is stored through a new lookup, so it goes to a process that
    // still exists, and is dropped when none does.
    const int32_t id = p.PluginID();
    switch (static_cast<TGetCode>(code)) {
    case TGetCode::AppFolder:
        w.String(GetAppFolder());
        break;
    case TGetCode::CompilerFolder:
        w.String(env.CompilerFolder());
        break;
    case TGetCode::PluginFolder:
        w.String(GetPluginFolder());
        break;
    case TGetCode::ActiveDocument:
        w.String(env.ActiveDocumentPath());
        break;
    case TGetCode::DocumentInfo:
        torvex::EncodeDocumentInfo(w, env.DocumentInfo(args->Text));
        break;
    case TGetCode::PagePath:
        // A page index outside the pages gives nullopt, which is encoded as an absent string.
        torvex::EncodeOptionalString(w, env.PagePath(args->Ints[0]));
        break;
    case TGetCode::PageCount:
        w.Integer(env.PageCount());
        break;
    case TGetCode::IncludeFile: {
        auto files = env.IncludeFiles(args->Text);
        int32_t i = args->Ints[0];
        std::optional<std::string> name;
        // With three include files an index of 3 or -1 gives no name, and the reply says so
        // through the optional encoding.
        if (i >= 0 && size_t(i) < files.size())
            name = files[size_t(i)];
        torvex::EncodeOptionalString(w, name);
        break;
    }
    case TGetCode::IncludeCount:
        // The count comes from its own call to IncludeFiles, apart from the call that GET
        // IncludeFile makes for a name.
        w.Integer(static_cast<int32_t>(env.IncludeFiles(args->Text).size()));
        break;
    case TGetCode::Caret: {
        auto c = env.Caret();
        w.Integer(c.Column).Integer(c.Line);
        break;
    }
    case TGetCode::VisibleLines: {
        auto v = env.VisibleLines();
        w.Integer(v.TopLine).Integer(v.Count);
        break;
    }
    case TGetCode::CurrentProgrammer:
        w.String(env.CurrentProgrammer());
        break;
    case TGetCode::ProgrammerInfo:
        torvex::EncodeProgrammerInfo(
            w, env.ProgrammerInfo(args->Text, p.Values.FileHEX, p.Values.Device));
        break;
    case TGetCode::ProgrammerChoiceCount:
        w.Integer(static_cast<int32_t>(env.ProgrammerChoices().size()));
        break;
    case TGetCode::ProgrammerChoice: {
        auto choices = env.ProgrammerChoices();
        int32_t i = args->Ints[0];
        std::optional<std::string> name;
        if (i >= 0 && size_t(i) < choices.size())
            name = choices[size_t(i)];
        torvex::EncodeOptionalString(w, name);
        break;
    }
    case TGetCode::PluginRedirect:
        w.Byte(env.PluginRedirect() ? 1 : 0);
        break;
    case TGetCode::PluginRedirectName:
        w.String(env.PluginRedirectName());
        break;
    case TGetCode::Folder:
        w.String(folderOfKind(args->Ints[0], env));
        break;
    case TGetCode::ActiveDevice:
        w.String(env.ActiveDevice());
        break;
    case TGetCode::Busy:
        w.Byte(env.WindowDisabled() ? 1 : 0);
        break;
    default:
        // An unknown code writes nothing to the block.
        return CommandIgnored;
    }
    if (TPluginProcess* q = FindProcess(id))
        storeReply(*q, w);
    return CommandHandled;
}

// Decodes the SET arguments the same way as GET. laterReply, when given, is the deferred answer
// that SET Compile uses instead of deferring the message itself.
int64_t TPluginMgr::handleSet(TPluginProcess& p, int32_t code, const plat::Message& m,
                              std::shared_ptr<plat::DeferredReply> laterReply) {
    TMMObject& block = p.Block();
    auto args = torvex::DecodeArguments(true, code, blockBytes(block));
    if (!args)
        return CommandIgnored;
    TBlockWriter w(block.IsOpen() ? size_t(block.Size) : 0);
    block.ResetCursor();

    // The manager's own codes.
    switch (static_cast<TSetCode>(code)) {
    // The window handle arrives as an integer argument; a value of 0 or less, or a window whose
    // owning process is unknown, is refused without a reply.
    case TSetCode::RegisterWindow: {
        auto window = static_cast<plat::WindowHandle>(args->Ints[0]);
        // Notifications go only to a window of the plug-in's own process tree.
        pid_t owner = plat::WindowProcess(window);
        if (args->Ints[0] <= 0 || owner <= 0 || !plat::isSameOrDescendant(owner, p.ProcessId()))
            return CommandIgnored;
        p.Window = window;
        return CommandHandled;
    }
    // m_busyCount counts processes that hold busy: the main window is disabled on the 0 to 1 step
    // only. A second request from the same process answers 0 and adds nothing, so one process
    // cannot raise the count twice.
    case TSetCode::BusyRequest:
        if (p.Busy) {
            w.Byte(0);
        } else {
            p.Busy = true;
            w.Byte(1);
            if (++m_busyCount == 1 && m_env)
                m_env->SetWindowEnabled(false);
        }
        storeReply(p, w);
        return CommandHandled;
    // The window is enabled again only on the 1 to 0 step: with two busy plug-ins, the first
    // release leaves it disabled. A release without a hold answers 0, clears the flag, and leaves
    // the count alone, so it never goes below 0.
    case TSetCode::BusyRelease:
        if (p.Busy && m_busyCount > 0) {
            p.Busy = false;
            w.Byte(1);
            if (--m_busyCount == 0 && m_env)
                m_env->SetWindowEnabled(true);
        } else {
            p.Busy = false;
            w.Byte(0);
        }
        storeReply(p, w);
        return CommandHandled;
    case TSetCode::CompileAnswer:
    case TSetCode::ProgrammerAnswer: {
        const auto waited = code == int32_t(TSetCode::CompileAnswer)
                                ? torvex::TNotifyCode::CompileStarting
                                : torvex::TNotifyCode::ProgrammerStarting;
        // The flag is recorded as the answer to the waiting notification of that kind;
        // CommandIgnored when recordAnswer returns false.
        const bool any = recordAnswer(waited, args->Flag != 0);
        return any ? CommandHandled : CommandIgnored;
    }
    default:
        break;
    }

    // From here on every code needs the environment; the manager's own codes above did not.
    if (!m_env)
        return CommandIgnored;
    TPluginEnvironment& env = *m_env;
    // A command may show a modal dialog (save, close), during which the plug-in can end and
    // its process object go: the reply is stored only when the object is still there.
    const int32_t id = p.PluginID();
    // The text of 6, 7 and 8 comes through the data file.
    if (code == int32_t(TSetCode::InsertText) || code == int32_t(TSetCode::InsertTextAt) ||
        code == int32_t(TSetCode::ReplaceText))
        p.DataText = p.ReadDataFile();

    switch (static_cast<TSetCode>(code)) {
    case TSetCode::ActivateDocument:
        w.Byte(env.ActivateDocument(args->Text) ? 1 : 0);
        break;
    case TSetCode::OpenDocument:
        // Commands that return here write no reply: the block keeps the bytes of its arguments.
        env.OpenDocument(args->Text);
        return CommandHandled;
    case TSetCode::ClearDocument:
        env.ClearDocument();
        return CommandHandled;
    case TSetCode::InsertHeader:
        env.InsertFileHeader();
        return CommandHandled;
    case TSetCode::InsertText:
        env.InsertText(p.DataText, std::nullopt);
        return CommandHandled;
    case TSetCode::InsertTextAt:
        env.InsertText(p.DataText, torvex::TPoint{args->Ints[0], args->Ints[1]});
        return CommandHandled;
    case TSetCode::ReplaceText:
        env.ReplaceText(p.DataText, args->Flag != 0);
        return CommandHandled;
    case TSetCode::Select:
        env.SelectText(args->Ints[0], args->Ints[1]);
        return CommandHandled;
    case TSetCode::MoveCaret:
        env.MoveCaret(args->Ints[0], args->Ints[1]);
        return CommandHandled;
    case TSetCode::TopLine:
        env.SetTopLine(args->Ints[0]);
        return CommandHandled;
    case TSetCode::VersionEnabled:
        env.SetVersionEnabled(args->Text, args->Flag != 0);
        return CommandHandled;
    case TSetCode::Version:
        env.SetVersion(args->Text, args->Ints[0], args->Ints[1], args->Ints[2], args->Ints[3]);
        return CommandHandled;
    case TSetCode::SavePage:
        // SavePage's result byte is stored as it is, not mapped to 0 or 1, and so is ClosePage's.
        w.Byte(env.SavePage(args->Text));
        break;
    case TSetCode::AddLineColor:
        env.AddLineColor(args->Ints[0], static_cast<uint32_t>(args->Ints[1]),
                         static_cast<uint32_t>(args->Ints[2]));
        return CommandHandled;
    case TSetCode::RemoveLineColor:
        env.RemoveLineColor(args->Ints[0]);
        return CommandHandled;
    case TSetCode::ClearLineColors:
        env.ClearLineColors();
        return CommandHandled;
    case TSetCode::Compile: {
        // The reply waits for the compile; the sender keeps waiting (within its own limit)
        // while the environment goes on handling events. A post is answered in the block only.
        auto reply = laterReply ? laterReply : m.defer();
        // The callback holds only a weak reference to m_alive, so a compile that ends after the
        // manager is destroyed never touches this.
        std::weak_ptr<bool> alive = m_alive;
        env.Compile([this, id, reply, alive](bool ok) {
            if (alive.expired())
                return; // the manager has gone; the sender sees no answer
            // The process is looked up by id when the compile ends, because the plug-in may have
            // ended while it ran.
            if (TPluginProcess* q = FindProcess(id)) {
                TBlockWriter out(q->Block().IsOpen() ? size_t(q->Block().Size) : 0);
                out.Byte(ok ? 1 : 0);
                // The result byte is stored before the deferred reply is released, so a sender
                // that reads its block once its message returns finds the result there.
                storeReply(*q, out);
            }
            if (reply)
                reply->reply(CommandHandled);
        });
        // This return does not answer the sender; the deferred reply does, from the callback.
        return CommandHandled;
    }
    case TSetCode::Program:
        env.Program();
        return CommandHandled;
    case TSetCode::SelectProgrammer:
        w.Byte(env.SelectProgrammer(args->Text) ? 1 : 0);
        break;
    case TSetCode::OpenFile:
        w.Byte(env.OpenFile(args->Text) ? 1 : 0);
        break;
    case TSetCode::ClosePage:
        w.Byte(env.ClosePage(args->Text));
        break;
    case TSetCode::CloseAll:
        w.Byte(env.CloseAllPages(args->Text) ? 1 : 0);
        break;
    case TSetCode::ReloadPrompt:
        w.Byte(env.SetReloadPrompt(args->Flag != 0) ? 1 : 0);
        break;
    case TSetCode::UpdateCheck:
        env.UpdateCheck(args->Text, args->Flag != 0);
        return CommandHandled;
    default:
        // An unknown SET code writes nothing and is not answered as handled.
        return CommandIgnored;
    }
    // A process that ended during the command, for example in a modal dialog, is not found, and
    // the reply is dropped while the command still counts as handled.
    if (TPluginProcess* q = FindProcess(id))
        storeReply(*q, w);
    return CommandHandled;
}
