#!/usr/bin/env python3
"""Builds the environment's help from its one source of truth.

Inputs: the keyword database (database.znd), the language reference (one ".ref" file per family
of statements, below data/help/reference) and the environment's own topics (data/help/*.htm).
Outputs, into the staging folder:
  - one HTML page per reference page (lang_<id>.htm), the reference contents (lang_index.htm)
    and the alphabetical keyword list (lang_keywords.htm);
  - copies of the environment's topics;
  - the Qt help project (TorvexIDE.qhp) and collection project (TorvexIDE.qhcp) that
    qhelpgenerator turns into TorvexIDE.qch and TorvexIDE.qhc;
and the keyword database with a HELP entry for every keyword, naming its reference page.
"torvex_helpgen.py publish <staging> <help folder>" then copies the pages and the collection
into the program's help folder.

The build fails when a keyword of the database has no page, when a page names a word the
database does not hold, or when a keyword is claimed by two pages: the database and the pages
can never drift apart.

A ".ref" file holds pages; each starts with "@page <id>" and has the fields
  @title <text>            the page title
  @keywords <spellings>    the database words the page explains (any spelling of a KEY)
  @keywords-kind <kind>    every KEY of a highlighter kind (the device list)
  @bundled <spellings>     the spellings the bundled compiler supports ("@bundled all")
  @bundled-when <text>     ... or: the KEYs whose hint holds the text
  @bundled-unless <text>   ... except those whose hint holds this text
  @see <ids>               related pages
  @syntax / @about / @operands / @example    blocks, up to the next "@field" line
@operands lines read "name: text". @about is HTML; @syntax and @example are shown as typed.
A file starts with "@family <title>", which heads its pages in the contents.
"""

import argparse
import html
import os
import re
import shutil
import sys

HELP_FILE = "TorvexIDE.qhc"
NAMESPACE = "uk.halvern.torvexide"
CORE_NAMES = {"DC12": "12-bit core", "DC14": "14-bit core", "DC16": "16-bit core"}
FIELDS = {"page", "title", "keywords", "keywords-kind", "bundled", "bundled-when",
          "bundled-unless", "see", "syntax", "about", "operands", "example", "family"}

STYLE = """body{font-family:sans-serif;max-width:50em;margin:1.5em auto;line-height:1.45;color:#222}
h1{font-size:1.5em;color:#1f3a7a}h2{font-size:1.15em;color:#1f3a7a}
code,kbd{background:#f1f1ec;padding:0 .25em}a{color:#1f3a7a}
pre{background:#f6f6f1;border:1px solid #ddd;padding:.5em}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.25em .5em;vertical-align:top}
th{background:#eef;text-align:left}.full{color:#8a4b00}.bundled{color:#1d6b2a}"""


class Failure(Exception):
    pass


class Key:
    def __init__(self, spellings, line):
        self.spellings = spellings
        self.line = line
        self.kind = ""
        self.cores = []
        self.hint = ""
        self.has_help = False
        self.page = None


def read_database(text):
    """The KEY blocks of a database file, in file order."""
    keys = []
    current = None
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.strip()
        m = re.match(r'KEY\s*\((.*)\)\s*$', line)
        if m:
            current = Key(re.findall(r'"([^"]*)"', m.group(1)), number)
            keys.append(current)
            continue
        if current is None:
            continue
        if line.upper() == "ENDKEY":
            current = None
        elif m := re.match(r'HIGHLIGHTER\s*=\s*(\w+)', line, re.I):
            current.kind = m.group(1)
        elif m := re.match(r'DEVICECORE\s*=\s*\[(.*)\]', line, re.I):
            current.cores = [c.strip().upper() for c in m.group(1).split(",") if c.strip()]
        elif m := re.match(r'HINT\s*=\s*"(.*)"\s*$', line, re.I):
            current.hint = m.group(1)
        elif re.match(r'HELP\b', line, re.I):
            current.has_help = True
    return keys


class Page:
    def __init__(self, pid, family, source):
        self.id = pid
        self.family = family
        self.source = source
        self.fields = {}
        self.keys = []

    def get(self, name):
        return self.fields.get(name, "").strip("\n")

    @property
    def file(self):
        return "lang_%s.htm" % self.id


def read_reference(path, family_order):
    pages = []
    family = None
    page = None
    field = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        m = re.match(r'@([a-z-]+)(?:\s+(.*))?$', line)
        if m and m.group(1) in FIELDS:
            name, value = m.group(1), (m.group(2) or "")
            if name == "family":
                family = value.strip()
                family_order.append(family)
                page = None
                continue
            if name == "page":
                if family is None:
                    raise Failure("%s:%d: a page before the file's @family" % (path, number))
                if not re.fullmatch(r'[a-z0-9_]+', value.strip()):
                    raise Failure("%s:%d: page ids are lower-case words" % (path, number))
                page = Page(value.strip(), family, "%s:%d" % (path, number))
                pages.append(page)
                field = None
                continue
            if page is None:
                raise Failure("%s:%d: @%s outside a page" % (path, number, name))
            if name in page.fields:
                raise Failure("%s:%d: @%s given twice" % (path, number, name))
            field = name
            page.fields[name] = value
            continue
        if line.startswith("#") and field not in ("syntax", "example", "about", "operands"):
            continue
        if page is None or field is None:
            if line.strip():
                raise Failure("%s:%d: text outside a field" % (path, number))
            continue
        page.fields[field] += "\n" + line
    return pages


def assign_keys(pages, keys):
    by_spelling = {}
    for k in keys:
        for s in k.spellings:
            by_spelling.setdefault(s.upper(), []).append(k)
    errors = []
    for p in pages:
        if not p.get("title"):
            errors.append("%s: page %s has no @title" % (p.source, p.id))
        named = p.get("keywords").split()
        for kind in p.get("keywords-kind").split():
            named += [k.spellings[0] for k in keys if k.kind.lower() == kind.lower()]
        if not named:
            errors.append("%s: page %s names no keyword" % (p.source, p.id))
        for word in named:
            found = by_spelling.get(word.upper())
            if not found:
                errors.append("%s: page %s names %s, which the database does not hold"
                              % (p.source, p.id, word))
                continue
            for k in found:
                if k.page is not None and k.page is not p:
                    errors.append("%s: %s is explained by both %s and %s"
                                  % (p.source, word, k.page.id, p.id))
                elif k.page is None:
                    k.page = p
                    p.keys.append(k)
        bundled = p.get("bundled").split()
        if bundled != ["all"]:
            spellings = {s.upper() for k in p.keys for s in k.spellings}
            for word in bundled:
                if word.upper() not in spellings:
                    errors.append("%s: @bundled names %s, which is not a keyword of page %s"
                                  % (p.source, word, p.id))
    ids = {p.id for p in pages}
    if len(ids) != len(pages):
        errors.append("two pages share an id")
    for p in pages:
        for other in p.get("see").split():
            if other not in ids:
                errors.append("%s: @see names the unknown page %s" % (p.source, other))
    for k in keys:
        if k.page is None:
            errors.append("database line %d: %s has no reference page" % (k.line, k.spellings[0]))
        if k.has_help:
            errors.append("database line %d: %s has a HELP entry of its own; the reference "
                          "pages are the only source of HELP entries" % (k.line, k.spellings[0]))
    if errors:
        raise Failure("\n".join(errors))


def bundled_spellings(page, key):
    when = page.get("bundled-when").strip()
    if when:
        unless = page.get("bundled-unless").strip()
        if when in key.hint and not (unless and unless in key.hint):
            return list(key.spellings)
        return []
    bundled = page.get("bundled").split()
    if bundled == ["all"]:
        return list(key.spellings)
    wanted = {b.upper() for b in bundled}
    return [s for s in key.spellings if s.upper() in wanted]


def cores_text(key):
    if not key.cores:
        return "all cores"
    return ", ".join(CORE_NAMES.get(c, c) for c in key.cores)


def head(title):
    return ('<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8">'
            '<title>%s - Torvex IDE Help</title>\n<style>%s</style>\n</head><body>\n'
            % (html.escape(title), STYLE))


FOOT = ('<p><a href="lang_index.htm">Language reference</a> | '
        '<a href="lang_keywords.htm">Keyword list</a> | <a href="index.htm">Help contents</a>'
        '</p>\n</body></html>\n')


def render_page(page, titles):
    out = [head(page.get("title")), "<h1>%s</h1>\n" % html.escape(page.get("title"))]
    syntax = page.get("syntax")
    if syntax:
        out.append("<h2>Syntax</h2>\n<pre>%s</pre>\n" % html.escape(syntax.strip("\n")))
    about = page.get("about")
    if about:
        out.append(about.strip() + "\n")
    operands = [l for l in page.get("operands").splitlines() if l.strip()]
    if operands:
        out.append("<h2>Operands</h2>\n<table>\n")
        for line in operands:
            name, _, text = line.partition(":")
            out.append("<tr><td><i>%s</i></td><td>%s</td></tr>\n"
                       % (html.escape(name.strip()), text.strip()))
        out.append("</table>\n")
    out.append("<h2>Keywords</h2>\n<table>\n<tr><th>Keyword</th><th>Cores</th>"
               "<th>Compiler</th><th>Summary</th></tr>\n")
    for k in page.keys:
        names = ", ".join("<a name=\"%s\"></a><code>%s</code>" % (html.escape(s.lower()),
                                                                    html.escape(s))
                          for s in k.spellings)
        bundled = bundled_spellings(page, k)
        if not bundled:
            compiler = '<span class="full">needs a full compiler</span>'
        elif len(bundled) == len(k.spellings):
            compiler = '<span class="bundled">bundled compiler</span>'
        else:
            compiler = ('<span class="bundled">bundled compiler as %s</span>'
                        % ", ".join(html.escape(b) for b in bundled))
        out.append("<tr><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>\n"
                   % (names, cores_text(k), compiler, k.hint))
    out.append("</table>\n")
    example = page.get("example")
    if example:
        out.append("<h2>Example</h2>\n<pre>%s</pre>\n" % html.escape(example.strip("\n")))
    see = page.get("see").split()
    if see:
        out.append("<p>See also: %s</p>\n" % ", ".join(
            '<a href="lang_%s.htm">%s</a>' % (s, html.escape(titles[s])) for s in see))
    out.append(FOOT)
    return "".join(out)


def render_index(pages, families):
    out = [head("Language reference"), "<h1>Language reference</h1>\n",
           "<p>Every statement, function, declaration, compiler option, assembler word and device "
           "name the editor knows, grouped by what they do. Each page says which processor "
           "cores a word exists on and whether the compiler that comes with Torvex IDE "
           "(14-bit core devices, see <a href=\"ide_BundledCompiler.htm\">The bundled compiler</a>) "
           "translates it; the other words need a full compiler. "
           "<a href=\"lang_keywords.htm\">All keywords A to Z</a>.</p>\n"]
    for number, fam in enumerate(families):
        members = [p for p in pages if p.family == fam]
        if not members:
            continue
        out.append('<h2><a name="family%d"></a>%s</h2>\n<ul>\n' % (number, html.escape(fam)))
        for p in members:
            out.append('<li><a href="%s">%s</a></li>\n' % (p.file, html.escape(p.get("title"))))
        out.append("</ul>\n")
    out.append(FOOT)
    return "".join(out)


def render_keywords(keys):
    entries = sorted({(s.upper(), s, k.page.file) for k in keys for s in k.spellings})
    out = [head("Keywords A to Z"), "<h1>Keywords A to Z</h1>\n<p>"]
    letter = None
    for upper, spelling, target in entries:
        first = upper[0] if upper[0].isalpha() else "#"
        if first != letter:
            if letter is not None:
                out.append("</p>\n<p>")
            out.append("<b>%s</b> " % html.escape(first))
            letter = first
        out.append('<a href="%s#%s">%s</a> ' % (target, html.escape(spelling.lower()),
                                                html.escape(spelling)))
    out.append("</p>\n")
    out.append(FOOT)
    return "".join(out)


def topic_title(path):
    with open(path, encoding="utf-8") as f:
        m = re.search(r"<title>(.*?)</title>", f.read(), re.S)
    title = m.group(1) if m else os.path.basename(path)
    return html.unescape(title.replace(" - Torvex IDE Help", "").strip())


def render_qhp(pages, families, keys, topics, files):
    x = html.escape
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n<QtHelpProject version="1.0">\n',
           "<namespace>%s</namespace>\n<virtualFolder>doc</virtualFolder>\n" % NAMESPACE,
           # The full-text indexer only indexes files of a filter attribute set.
           "<customFilter name=\"Torvex IDE\"><filterAttribute>torvexide</filterAttribute>"
           "</customFilter>\n<filterSection>\n<filterAttribute>torvexide</filterAttribute>\n<toc>\n",
           '<section title="Torvex IDE Help" ref="index.htm">\n',
           '<section title="The environment" ref="index.htm">\n']
    for name, title in topics:
        out.append('<section title="%s" ref="%s"/>\n' % (x(title), x(name)))
    out.append("</section>\n")
    out.append('<section title="Language reference" ref="lang_index.htm">\n')
    # A family's entry leads to its place in the reference's contents, so that a page shown
    # selects its own entry in the contents, not its family's.
    for number, fam in enumerate(families):
        members = [p for p in pages if p.family == fam]
        if not members:
            continue
        out.append('<section title="%s" ref="lang_index.htm#family%d">\n' % (x(fam), number))
        for p in members:
            out.append('<section title="%s" ref="%s"/>\n' % (x(p.get("title")), p.file))
        out.append("</section>\n")
    out.append('<section title="Keywords A to Z" ref="lang_keywords.htm"/>\n')
    out.append("</section>\n</section>\n</toc>\n<keywords>\n")
    for k in keys:
        for s in k.spellings:
            out.append('<keyword name="%s" ref="%s#%s"/>\n' % (x(s), k.page.file, x(s.lower())))
    for name, title in topics:
        out.append('<keyword name="%s" ref="%s"/>\n' % (x(title), x(name)))
    out.append("</keywords>\n<files>\n")
    for f in files:
        out.append("<file>%s</file>\n" % x(f))
    out.append("</files>\n</filterSection>\n</QtHelpProject>\n")
    return "".join(out)


QHCP = """<?xml version="1.0" encoding="UTF-8"?>
<QHelpCollectionProject version="1.0">
<docFiles>
<generate><file><input>TorvexIDE.qhp</input><output>TorvexIDE.qch</output></file></generate>
<register><file>TorvexIDE.qch</file></register>
</docFiles>
</QHelpCollectionProject>
"""


def merge_help(text, keys):
    """The database text with a HELP line before each KEY's ENDKEY."""
    lines = text.splitlines()
    by_line = {k.line: k for k in keys}
    out = []
    current = None
    for number, line in enumerate(lines, 1):
        if number in by_line:
            current = by_line[number]
        if current is not None and line.strip().upper() == "ENDKEY":
            indent = re.match(r"\s*", lines[current.line]).group(0) or "    "
            out.append('%sHELP = "%s" -> "%s"' % (indent, HELP_FILE, current.page.file))
            current = None
        out.append(line)
    eol = "\r\n" if "\r\n" in text else "\n"
    return eol.join(out) + eol


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path + ".tmp", "w", encoding="utf-8", newline="") as f:
        f.write(content)
    os.replace(path + ".tmp", path)


PUBLISHED = (".htm", ".qch", ".qhc")


def publish(stage, dest):
    """Copies the pages and the help collection into the program's help folder, dropping pages
    an earlier build published that the reference no longer has."""
    os.makedirs(dest, exist_ok=True)
    wanted = {n for n in os.listdir(stage) if n.endswith(PUBLISHED)}
    for name in os.listdir(dest):
        if name.endswith(PUBLISHED) and name not in wanted:
            os.remove(os.path.join(dest, name))
    for name in sorted(wanted):
        shutil.copyfile(os.path.join(stage, name), os.path.join(dest, name) + ".tmp")
        os.replace(os.path.join(dest, name) + ".tmp", os.path.join(dest, name))
    return 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "publish":
        return publish(sys.argv[2], sys.argv[3])
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--database", required=True)
    ap.add_argument("--reference", required=True, help="folder of .ref files")
    ap.add_argument("--topics", required=True, help="folder of the environment's .htm topics")
    ap.add_argument("--out", required=True, help="staging folder of the help")
    ap.add_argument("--database-out", required=True)
    args = ap.parse_args()

    try:
        with open(args.database, encoding="latin-1", newline="") as f:
            db_text = f.read()
        keys = read_database(db_text)
        families = []
        pages = []
        for name in sorted(os.listdir(args.reference)):
            if name.endswith(".ref"):
                pages += read_reference(os.path.join(args.reference, name), families)
        assign_keys(pages, keys)
    except Failure as e:
        print(str(e), file=sys.stderr)
        return 1

    os.makedirs(args.out, exist_ok=True)
    # Pages of an earlier run that the sources no longer have must not reach the help.
    wanted = {p.file for p in pages} | {"lang_index.htm", "lang_keywords.htm"}
    wanted |= {n for n in os.listdir(args.topics) if n.endswith(".htm")}
    for name in os.listdir(args.out):
        if name.endswith(".htm") and name not in wanted:
            os.remove(os.path.join(args.out, name))
    titles = {p.id: p.get("title") for p in pages}
    files = []
    for p in pages:
        write_if_changed(os.path.join(args.out, p.file), render_page(p, titles))
        files.append(p.file)
    write_if_changed(os.path.join(args.out, "lang_index.htm"), render_index(pages, families))
    write_if_changed(os.path.join(args.out, "lang_keywords.htm"), render_keywords(keys))
    files += ["lang_index.htm", "lang_keywords.htm"]
    topics = []
    for name in sorted(os.listdir(args.topics)):
        if name.endswith(".htm"):
            shutil.copyfile(os.path.join(args.topics, name), os.path.join(args.out, name))
            files.append(name)
            if name != "index.htm":
                topics.append((name, topic_title(os.path.join(args.topics, name))))
    write_if_changed(os.path.join(args.out, "TorvexIDE.qhp"),
                     render_qhp(pages, families, keys, topics, sorted(files)))
    write_if_changed(os.path.join(args.out, "TorvexIDE.qhcp"), QHCP)
    with open(os.path.join(args.out, "files.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(sorted(files)) + "\n")
    merged = merge_help(db_text, keys)
    with open(args.database_out + ".tmp", "w", encoding="latin-1", newline="") as f:
        f.write(merged)
    os.replace(args.database_out + ".tmp", args.database_out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
