// The ".znp" reader: any bytes give a result code, never a read past the end; a definition
// that reads must write and read back to the same values.

#include "plugins/cPlugin.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPluginDefinition d;
    TZnpRead r = ParseZnp(std::string_view(reinterpret_cast<const char*>(data), size), d);
    if (r != TZnpRead::Ok)
        return 0;
    TPluginDefinition back;
    if (ParseZnp(WriteZnp(d), back) != TZnpRead::Ok)
        __builtin_trap();
    if (back.Caption != d.Caption || back.Target != d.Target || back.Parameters != d.Parameters ||
        back.SubMenu != d.SubMenu || back.Shortcut != d.Shortcut ||
        back.InstanceMode != d.InstanceMode || back.ExtraNumber != d.ExtraNumber ||
        back.SeparatorBefore != d.SeparatorBefore || back.ShowInMenu != d.ShowInMenu ||
        back.ShowOnToolbar != d.ShowOnToolbar || back.AutoExecute != d.AutoExecute ||
        back.ProgrammerPlugin != d.ProgrammerPlugin)
        __builtin_trap();
    return 0;
}
