#!/usr/bin/env python3
"""Sort SYMBOL Lines: a sample plug-in in Python.

Sorts the block of SYMBOL lines around the caret of the active document by name (or, when the
caret is elsewhere, the first such block), keeping each line's text and comment. The new text
goes back through SET 8, so the caret, the top line and the undo history stay; the page is
left modified for the user to save. While it works it holds the environment's busy state.

Definition: Target "$PLUGIN/SymbolSort/symbol_sort.py", Parameters "$PLUGIN".
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import torvex_plugin  # noqa: E402  (the module is installed beside this script)

SYMBOL = re.compile(r"^\s*SYMBOL\s+([A-Za-z_][A-Za-z0-9_]*)", re.IGNORECASE)


def split_lines(text):
    """Lines without their ends, and the line end the text uses."""
    end = "\r\n" if "\r\n" in text else ("\n" if "\n" in text else "\r\n")
    return re.split(r"\r\n|\n|\r", text), end


def symbol_blocks(lines):
    """(first, last) line indices of each run of consecutive SYMBOL lines."""
    blocks, start = [], None
    for i, line in enumerate(lines + [""]):
        if SYMBOL.match(line):
            if start is None:
                start = i
        elif start is not None:
            blocks.append((start, i - 1))
            start = None
    return blocks


def sort_symbols(text, caret_line):
    """The text with the chosen block sorted, and that block's (first, last) lines (1-based);
    None when there is no block of two lines or more, or it is sorted already."""
    lines, end = split_lines(text)
    blocks = [b for b in symbol_blocks(lines) if b[1] > b[0]]
    if not blocks:
        return None
    index = caret_line - 1
    chosen = next((b for b in blocks if b[0] <= index <= b[1]), blocks[0])
    first, last = chosen
    block = lines[first:last + 1]
    ordered = sorted(block, key=lambda l: SYMBOL.match(l).group(1).upper())
    if ordered == block:
        return None
    lines[first:last + 1] = ordered
    return end.join(lines), (first + 1, last + 1)


def main():
    if len(sys.argv) < 2:
        print("Start this plug-in from the Torvex IDE (it needs its startup file).",
              file=sys.stderr)
        return 2
    try:
        with torvex_plugin.Connection.open(sys.argv[1]) as conn:
            with conn.busy():
                text = conn.active_text()
                _, caret_line = conn.caret()
                result = sort_symbols(text, caret_line)
                if result is None:
                    return 0
                new_text, _ = result
                conn.replace_text(new_text, save=False)
    except torvex_plugin.PluginError as e:
        print("Sort SYMBOL Lines: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
