// A page information file (".zni") and the editor options, read from whatever bytes: values end
// within their limits, and what is written reads back the same.

#include "options/cEditorOptions.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    TIniFile ini;
    ini.LoadFromBytes(bytes);
    TFileItem page;
    ReadPageInfo(ini, page);
    if (page.VersionRollover < 0 || page.VersionRollover > 255 || page.StatusImage < 0 ||
        page.StatusImage > 4 || uint8_t(page.ResultsView) > 1)
        __builtin_trap();
    TIniFile written;
    WritePageInfo(written, page);
    TIniFile reread;
    reread.LoadFromBytes(written.ToBytes());
    TFileItem back;
    ReadPageInfo(reread, back);
    if (back.CaretX != page.CaretX || back.CaretY != page.CaretY ||
        back.VersionBuild != page.VersionBuild || back.ResultsVisible != page.ResultsVisible ||
        back.ResultsView != page.ResultsView || back.StatusImage != page.StatusImage)
        __builtin_trap();

    // The same bytes as a settings file.
    TSettingsStore store("/nonexistent/fuzz.conf", true);
    store.LoadFromBytes(bytes);
    static TSymDatabase db{"", ""};
    TEditorOptions options{db};
    options.LoadFromRegistry(store);
    if (options.TabWidth < 1 || options.TabWidth > 32 || options.RightGutterWidth < 4 ||
        options.RightGutterWidth > 160 || options.FontSize < 6 || options.FontSize > 16 ||
        options.Author.empty())
        __builtin_trap();
    return 0;
}
