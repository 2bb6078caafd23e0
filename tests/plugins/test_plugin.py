#!/usr/bin/env python3
"""The Python twin of TestPlugin.cpp: the same scenarios, the same log lines, through the
pure-Python module (torvex_plugin on PYTHONPATH).

    test_plugin.py <startup-file> <log> roundtrip | listen [--no-register] [--answer=...] |
                   directory | busy-guard
"""

import sys

import torvex_plugin as tp

LOG = None


def log(line):
    LOG.write(line.replace("\r", "\\r").replace("\n", "\\n") + "\n")
    LOG.flush()


def attempt(fn, *args):
    """The value as the C++ plug-in logs it, or error:<n> with the SDK's error numbers."""
    numbers = {tp.ERROR_STARTUP_FILE: 1, tp.ERROR_CHANNEL: 2, tp.ERROR_NO_MANAGER: 3,
               tp.ERROR_NO_ANSWER: 4, tp.ERROR_IGNORED: 5, tp.ERROR_REPLY_CUT: 6,
               tp.ERROR_FILE: 7, tp.ERROR_NOT_LISTED: 8}
    try:
        v = fn(*args)
    except tp.PluginError as e:
        return "error:%d" % numbers[e.kind]
    if v is None:
        return "ok"
    if isinstance(v, bool):
        return "1" if v else "0"
    return str(v)


def optional(fn, *args):
    try:
        v = fn(*args)
    except tp.PluginError as e:
        return "error:" + e.kind
    return "none" if v is None else "found:" + v


def roundtrip(c):
    log("ping=" + attempt(c.ping))
    log("redirect=" + attempt(c.started_as_redirect))
    log("app=" + attempt(c.app_folder))
    log("compiler=" + attempt(c.compiler_folder))
    log("plugin=" + attempt(c.plugin_folder))
    log("active=" + attempt(c.active_document))
    active = c.active_document()
    d = c.document_info(active)
    log("info=" + "|".join([d.name, d.path, d.zni_file, d.asm_file, d.hex_file, d.device,
                            str(int(d.modified)), str(d.core_width if d.core_width else -1),
                            str(d.osc), str(int(d.version_enabled)),
                            ".".join(str(v) for v in d.version), str(d.text_length),
                            str(d.rtf_length)]))
    log("info-missing=" + ("none" if c.document_info("/no/such/page.bas") is None else "?"))
    log("page0=" + optional(c.page_path, 0))
    log("page-1=" + optional(c.page_path, -1))
    log("pagecount-as-index=" + optional(c.page_path, c.page_count()))
    log("pagecount=" + attempt(c.page_count))
    log("include0=" + optional(c.include_file, active, 0))
    log("include9=" + optional(c.include_file, active, 9))
    log("includecount=" + attempt(c.include_count, active))
    log("text=" + attempt(c.active_text))
    log("rtf=" + attempt(c.active_rtf))
    log("selection=" + attempt(c.selected_text))
    log("caret=%d,%d" % c.caret())
    log("visible=%d,%d" % c.visible_lines())
    log("programmer=" + attempt(c.current_programmer))
    p = c.programmer_info("Stand-in Programmer")
    log("programmer-info=" + ("|".join(p[k] for k in ("path", "filename", "params", "arguments",
                                                        "hook")) if p else "none"))
    log("programmer-missing=" + ("none" if c.programmer_info("Nobody") is None else "?"))
    log("choices=" + attempt(c.programmer_choice_count))
    log("choice1=" + optional(c.programmer_choice, 1))
    log("choice-out=" + optional(c.programmer_choice, 99))
    log("redirect-on=" + attempt(c.plugin_redirect))
    log("redirect-name=" + attempt(c.plugin_redirect_name))
    for kind in range(6):
        log("folder%d=%s" % (kind, attempt(c.folder_of_kind, kind)))
    log("device=" + attempt(c.active_device))
    log("busy=" + attempt(c.environment_busy))

    log("set-activate=" + attempt(c.activate_document, active))
    log("set-activate-missing=" + attempt(c.activate_document, "/no/such.bas"))
    log("set-open=" + attempt(c.open_document, "/tmp/new-page"))
    log("set-clear=" + attempt(c.clear_document))
    log("set-header=" + attempt(c.insert_header))
    log("set-insert=" + attempt(c.insert_text, "inserted"))
    log("set-insert-at=" + attempt(c.insert_text_at, "placed", 3, 7))
    log("set-replace=" + attempt(c.replace_text, "replaced\r\ntext", True))
    log("set-select=" + attempt(c.select, 4, 5))
    log("set-caret=" + attempt(c.move_caret, 2, 9))
    log("set-top=" + attempt(c.set_top_line, 12))
    log("set-version-enabled=" + attempt(c.set_version_enabled, active, False))
    log("set-version=" + attempt(c.set_version, active, 1, 2, 3, 4))
    log("set-save=" + attempt(c.save_page, active))
    log("set-color=" + attempt(c.add_line_color, 5, 0x00FF0000, 0x000000FF))
    log("set-uncolor=" + attempt(c.remove_line_color, 5))
    log("set-clear-colors=" + attempt(c.clear_line_colors))
    log("set-compile=" + attempt(c.compile))
    log("set-program=" + attempt(c.program))
    log("set-select-programmer=" + attempt(c.select_programmer, "Stand-in Programmer"))
    log("set-openfile=" + attempt(c.open_file, "/tmp/other.bas"))
    log("set-close=" + attempt(c.close_page, "/tmp/other.bas"))
    log("set-closeall=" + attempt(c.close_all, "fresh"))
    log("set-reload-prompt=" + attempt(c.set_reload_prompt, False))
    log("set-update=" + attempt(c.update_check, "1.2.3", True))
    log("set-compile-answer=" + attempt(c.answer_compile, True))
    log("set-unknown=" + attempt(c.raw_command, True, 19)[:7])
    log("get-unknown=" + attempt(c.raw_command, False, 0x8016)[:7])
    log("refresh=" + attempt(c.refresh))
    log("done")


def listen(c, flags):
    def on_notification(code, registered, synchronous):
        log("notify %d reg=%d sync=%d" % (code, registered, synchronous))
        if code == tp.NOTIFY_COMPILE_STARTING:
            for f in flags:
                if f.startswith("--answer="):
                    log("answer=" + attempt(c.answer_compile, f == "--answer=fail"))
        if code == tp.NOTIFY_PROGRAMMER_STARTING and "--take" in flags:
            log("take=" + attempt(c.take_over_programming))
        if code == tp.NOTIFY_SELECTION_CHANGED:
            log("selection=" + attempt(c.selected_text))

    c.on_notification = on_notification
    if "--no-register" not in flags:
        log("register=" + attempt(c.register_window))
    log("ready")
    while not c.close_requested:
        c.wait_for_messages(0.2)
        if not tp.window_process(c.folder, c.manager_id):
            break
    log("closed" if c.close_requested else "manager-gone")


def main():
    global LOG
    LOG = open(sys.argv[2], "a")
    scenario = sys.argv[3]
    if scenario == "directory":
        try:
            c = tp.Connection.from_directory(20.0)
        except tp.PluginError as e:
            log("open=error:" + e.kind)
            return 1
        log("open=ok")
        log("ping=" + attempt(c.ping))
        return 0
    try:
        c = tp.Connection.open(sys.argv[1])
    except tp.PluginError as e:
        log("open=error:" + e.kind)
        return 1
    log("open=ok id=%d" % c.plugin_id)
    if scenario == "roundtrip":
        roundtrip(c)
    elif scenario == "listen":
        listen(c, sys.argv[4:])
    elif scenario == "busy-guard":
        with c.busy() as held:
            log("guard=%d" % held)
            log("busy-inside=" + attempt(c.environment_busy))
        log("busy-after=" + attempt(c.environment_busy))
    c.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
