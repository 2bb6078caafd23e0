#!/usr/bin/env python3
"""Sample Programmer: a programmer plug-in in Python.

Chosen in the "Program" drop-down, it takes over programming: "Compile and Program" (F10) and
"Program" (F11) start it instead of the programmer. It reads the HEX file and the device from
its startup file, checks the HEX file record by record (checksums, record types, the end
record) and reports what it would write into the device, at the programming speed chosen for
the document.

The speeds are per document: the plug-in keeps a section named by its caption in the
document's ".zni" file, which the editor's pop-up menu shows as "Programming Speed" with the
current speed ticked. Everything else in that file is left exactly as it was.

Definition: Target "$PLUGIN/SampleProgrammer/sample_programmer.py", Parameters "$PLUGIN",
ProgrammerPlugin set.

  sample_programmer.py STARTUP-FILE [--report FILE] [--no-window]

The report goes to standard output, to FILE when given, and into a small window on a desktop
(when Tk is installed) unless --no-window is given.
"""

import os
import re
import sys
import tempfile

CAPTION = "Sample Programmer"
SPEEDS = ["Slow", "Normal", "Fast"]
DEFAULT_SPEED = "Normal"

# ---------------------------------------------------------------------------------------------
# Initialisation files, read and edited the way the environment does: sections and keys without
# regard to case, one pair of quotes stripped from values, and every line we do not change kept
# byte for byte.


def _lines(data):
    """The lines of the bytes, each with its own line end."""
    return re.findall(rb"[^\r\n]*(?:\r\n|\r|\n)|[^\r\n]+$", data)


def _header(line):
    t = line.strip()
    if not t.startswith(b"["):
        return None
    close = t.find(b"]")
    return t[1:close if close >= 0 else len(t)].strip()


def read_ini(data):
    """{section lower-case: {key lower-case: value}} (first occurrence wins)."""
    out, current = {}, None
    for raw in _lines(data):
        line = raw.rstrip(b"\r\n")
        name = _header(line)
        if name is not None:
            current = out.setdefault(name.decode("utf-8", "replace").lower(), {})
            continue
        t = line.strip()
        if current is None or not t or t.startswith(b";") or b"=" not in t:
            continue
        key, value = t.split(b"=", 1)
        value = value.strip()
        if len(value) >= 2 and value[:1] == value[-1:] and value[:1] in (b'"', b"'"):
            value = value[1:-1]
        current.setdefault(key.strip().decode("utf-8", "replace").lower(),
                           value.decode("utf-8", "surrogateescape"))
    return out


def add_section(data, section, values):
    """The bytes with the section appended (in the file's own line ends)."""
    ends = re.search(rb"\r\n|\r|\n", data)
    eol = ends.group(0) if ends else b"\r\n"
    out = data
    if out and not out.endswith((b"\r", b"\n")):
        out += eol
    out += b"[" + section.encode() + b"]" + eol
    for key, value in values:
        out += key.encode() + b"=" + value.encode("utf-8", "surrogateescape") + eol
    return out


def replace_file(path, data):
    """Writes the file whole through a temporary file in its folder and a rename."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix=".tvx-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        if os.path.exists(path):
            os.chmod(tmp, os.stat(path).st_mode & 0o7777)
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def read_bytes(path, limit=4 << 20):
    try:
        with open(path, "rb") as f:
            return f.read(limit + 1)[:limit]
    except OSError:
        return None


# ---------------------------------------------------------------------------------------------
# The document's speed choice.


def speed_section():
    """The section the environment shows as the pop-up's submenu; it normalises it once."""
    values = [("ParamValidate", "1"), ("PopUpName", "Programming Speed"),
              ("PopUpImageIndex", "0"), ("ParamDefaultName", "Default Speed"),
              ("ParamFileValidate", "0"), ("ParamSelected", "")]
    values += [("Param%d" % i, s) for i, s in enumerate(SPEEDS)]
    return values


def chosen_speed(zni_file):
    """The speed chosen for the document; the section is added to its ".zni" file (kept as it
    is otherwise) when it has none yet."""
    if not zni_file:
        return DEFAULT_SPEED
    data = read_bytes(zni_file)
    if data is None:
        data = b""
    section = read_ini(data).get(CAPTION.lower())
    if section is None:
        try:
            replace_file(zni_file, add_section(data, CAPTION, speed_section()))
        except OSError as e:
            print("%s: the speeds could not be kept in %s (%s)" % (CAPTION, zni_file, e),
                  file=sys.stderr)
        return DEFAULT_SPEED
    selected = section.get("paramselected", "").strip()
    for speed in SPEEDS:
        if speed.lower() == selected.lower():
            return speed
    return DEFAULT_SPEED


# ---------------------------------------------------------------------------------------------
# The HEX file.


class HexError(Exception):
    pass


def check_hex(data):
    """(program words, EEPROM bytes, configuration words, lowest and highest program word
    address) of an Intel HEX image for a 14-bit core device; HexError when it is damaged."""
    base = 0
    program, eeprom, config = {}, {}, {}
    ended = False
    for number, raw in enumerate(data.splitlines(), 1):
        line = raw.strip()
        if not line:
            continue
        if ended:
            raise HexError("line %d: data after the end record" % number)
        if not line.startswith(b":"):
            raise HexError("line %d: a record starts with ':'" % number)
        try:
            record = bytes.fromhex(line[1:].decode("ascii"))
        except (ValueError, UnicodeDecodeError):
            raise HexError("line %d: not hexadecimal digits" % number) from None
        if len(record) < 5 or len(record) != record[0] + 5:
            raise HexError("line %d: the length does not match the record" % number)
        if sum(record) & 0xFF:
            raise HexError("line %d: checksum error" % number)
        count, address, kind = record[0], (record[1] << 8) | record[2], record[3]
        payload = record[4:4 + count]
        if kind == 0:
            for i, byte in enumerate(payload):
                at = base + address + i
                word_at = at // 2
                if word_at >= 0x2100:
                    eeprom[word_at - 0x2100] = byte
                elif word_at >= 0x2000:
                    config[at] = byte
                else:
                    program[at] = byte
        elif kind == 1:
            ended = True
        elif kind == 2 and count == 2:
            base = ((payload[0] << 8) | payload[1]) << 4
        elif kind == 4 and count == 2:
            base = ((payload[0] << 8) | payload[1]) << 16
        elif kind in (3, 5):
            pass
        else:
            raise HexError("line %d: unknown record type %d" % (number, kind))
    if not ended:
        raise HexError("the end record is missing")
    words = sorted({a // 2 for a in program})
    return (len(words), len(eeprom), len({a // 2 for a in config}),
            (words[0], words[-1]) if words else None)


def report(hex_file, device, speed):
    """(success, lines of the report)."""
    name = os.path.basename(hex_file) if hex_file else "(none)"
    lines = ["%s: programming %s into %s at %s speed" % (CAPTION, name, device or "?", speed)]
    if not hex_file:
        return False, lines + ["No document was active: there is no HEX file to write."]
    if not device:
        return False, lines + ["The document names no device."]
    data = read_bytes(hex_file, 16 << 20)
    if data is None:
        return False, lines + ["The HEX file %s cannot be read." % hex_file]
    try:
        words, eeprom, config, span = check_hex(data)
    except HexError as e:
        return False, lines + ["The HEX file %s is damaged: %s." % (hex_file, e)]
    if span:
        lines.append("Would write %d program word%s (0x%04X to 0x%04X)" %
                     (words, "" if words == 1 else "s", span[0], span[1]))
    else:
        lines.append("Would write no program words")
    lines.append("%d EEPROM byte%s, %d configuration word%s" %
                 (eeprom, "" if eeprom == 1 else "s", config, "" if config == 1 else "s"))
    lines.append("The HEX file is sound; nothing was written (this is a sample).")
    return True, lines


def show_window(ok, lines):
    """A small window with the report; a success closes itself after a few seconds."""
    try:
        import tkinter
    except ImportError:
        return
    try:
        root = tkinter.Tk()
    except tkinter.TclError:
        return
    root.title(CAPTION)
    tkinter.Label(root, text="\n".join(lines), justify="left", padx=16, pady=12,
                  fg="black" if ok else "darkred").pack()
    tkinter.Button(root, text="Close", command=root.destroy, width=10).pack(pady=(0, 12))
    if ok:
        root.after(5000, root.destroy)
    root.mainloop()


def main(argv):
    args = argv[1:]
    report_file, window = None, True
    if "--no-window" in args:
        args.remove("--no-window")
        window = False
    if "--report" in args:
        at = args.index("--report")
        if at + 1 >= len(args):
            print("usage: sample_programmer.py STARTUP-FILE [--report FILE] [--no-window]",
                  file=sys.stderr)
            return 2
        report_file = args[at + 1]
        del args[at:at + 2]
    if len(args) != 1:
        print("usage: sample_programmer.py STARTUP-FILE [--report FILE] [--no-window]",
              file=sys.stderr)
        return 2
    startup = read_bytes(args[0])
    if startup is None:
        print("%s: the startup file %s cannot be read" % (CAPTION, args[0]), file=sys.stderr)
        return 2
    ini = read_ini(startup)
    project = ini.get("project", {})
    hex_file = project.get("filehex", "")
    device = project.get("device", "")
    redirect = ini.get("programmer_plugin", {}).get("pluginredirect", "0") == "1"
    speed = chosen_speed(project.get("filezni", ""))
    ok, lines = report(hex_file, device, speed)
    if not redirect:
        lines.append("(Started from the Plugin menu: choose it in the Program drop-down to "
                     "program with it.)")
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    sys.stdout.flush()
    if report_file:
        replace_file(report_file, text.encode("utf-8"))
    if window and (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
        show_window(ok, lines)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
