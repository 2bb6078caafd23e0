#pragma once
// The object names of the main window's actions. The menus, toolbars and shortcuts of the
// window, the windows that add commands to it and the tests all find an action by one of these
// (TMainForm::Action), so a misspelt name fails to build instead of finding nothing.

namespace ActionName {
// File
inline constexpr char FileNew[] = "FileNew";
inline constexpr char FileOpen[] = "FileOpen";
inline constexpr char FileSave[] = "FileSave";
inline constexpr char FileSaveAs[] = "FileSaveAs";
inline constexpr char FileSaveAll[] = "FileSaveAll";
inline constexpr char FileClose[] = "FileClose";
inline constexpr char FileCloseAll[] = "FileCloseAll";
inline constexpr char FilePrintPreview[] = "FilePrintPreview";
inline constexpr char FilePrint[] = "FilePrint";
inline constexpr char SpeedPrintSetup[] = "SpeedPrintSetup";
inline constexpr char SpeedPrint[] = "SpeedPrint";
inline constexpr char FileExit[] = "FileExit";
// Edit
inline constexpr char EditUndo[] = "EditUndo";
inline constexpr char EditRedo[] = "EditRedo";
inline constexpr char EditCut[] = "EditCut";
inline constexpr char EditCopy[] = "EditCopy";
inline constexpr char EditPaste[] = "EditPaste";
inline constexpr char EditDelete[] = "EditDelete";
inline constexpr char EditSelectAll[] = "EditSelectAll";
// Search
inline constexpr char SearchFind[] = "SearchFind";
inline constexpr char SearchReplace[] = "SearchReplace";
inline constexpr char SearchNext[] = "SearchNext";
// View
inline constexpr char ViewExplorer[] = "ViewExplorer";
inline constexpr char ViewResults[] = "ViewResults";
inline constexpr char ViewEditorOptions[] = "ViewEditorOptions";
/// Made by an options menu where one exists (the loader entries go before it).
inline constexpr char ViewOptions[] = "ViewOptions";
inline constexpr char ViewLoader[] = "ViewLoader";
inline constexpr char ViewLoaderOptions[] = "ViewLoaderOptions";
/// Hidden: there is no update manager.
inline constexpr char ViewOnlineUpdates[] = "ViewOnlineUpdates";
// Compile and program
inline constexpr char Compile[] = "Compile";
inline constexpr char CompileAndProgram[] = "CompileAndProgram";
inline constexpr char Program[] = "Program";
inline constexpr char ProgramKey[] = "ProgramKey";
// Loader buttons
inline constexpr char LoaderRead[] = "LoaderRead";
inline constexpr char LoaderVerify[] = "LoaderVerify";
inline constexpr char LoaderErase[] = "LoaderErase";
inline constexpr char LoaderInformation[] = "LoaderInformation";
// Help
inline constexpr char HelpAbout[] = "HelpAbout";
inline constexpr char HelpOnlineForum[] = "HelpOnlineForum";
/// Hidden; run, it opens the users' web page.
inline constexpr char HelpUsersSite[] = "HelpUsersSite";
// Editor toolbar
inline constexpr char SpeedIndent[] = "SpeedIndent";
inline constexpr char SpeedOutdent[] = "SpeedOutdent";
inline constexpr char SpeedCommentBlock[] = "SpeedCommentBlock";
inline constexpr char SpeedUnCommentBlock[] = "SpeedUnCommentBlock";
inline constexpr char SpeedExpBack[] = "SpeedExpBack";
inline constexpr char SpeedExpForward[] = "SpeedExpForward";
// Pop-up menus of the page tabs, the toolbars and the editor
inline constexpr char PopSave[] = "PopSave";
inline constexpr char PopClose[] = "PopClose";
inline constexpr char PopToolLargeIcons[] = "PopToolLargeIcons";
inline constexpr char PopToolGrayIcons[] = "PopToolGrayIcons";
inline constexpr char PopToolShowCaptions[] = "PopToolShowCaptions";
inline constexpr char PopLockToolbar[] = "PopLockToolbar";
inline constexpr char PopToolCustPlugin[] = "PopToolCustPlugin";
inline constexpr char PopUppercase[] = "PopUppercase";
inline constexpr char PopLowercase[] = "PopLowercase";
inline constexpr char PopCapSentence[] = "PopCapSentence";
inline constexpr char PopCapWord[] = "PopCapWord";
// Folding, completion, zoom and find in files
inline constexpr char EditCompleteWord[] = "EditCompleteWord";
inline constexpr char EditFoldAll[] = "EditFoldAll";
inline constexpr char EditUnfoldAll[] = "EditUnfoldAll";
inline constexpr char ViewZoomIn[] = "ViewZoomIn";
inline constexpr char ViewZoomOut[] = "ViewZoomOut";
inline constexpr char ViewZoomReset[] = "ViewZoomReset";
inline constexpr char SearchInFiles[] = "SearchInFiles";
} // namespace ActionName
