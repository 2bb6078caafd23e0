"""Plug-ins for the Torvex IDE in Python.

A pure-Python implementation of the plug-in channel (docs/plugins.md): the startup file, the
named locks, the shared command block, registered messages and the message frames over
AF_UNIX sockets. It needs only the standard library and runs on Linux.

    import sys, torvex_plugin
    conn = torvex_plugin.Connection.open(sys.argv[1])   # the startup file ("$PLUGIN")
    text = conn.active_text()                           # GET 0x800B
    conn.replace_text(text.upper(), save=False)         # SET 8

Every call waits for the environment with a time limit and raises PluginError (with one of
the ERROR_* kinds) when the command fails or is ignored. Texts are str; bytes that are not
UTF-8 survive a round trip (they are decoded with "surrogateescape").
"""

import configparser
import contextlib
import errno
import fcntl
import mmap
import os
import random
import select
import socket
import struct
import tempfile
import time

# ---- message numbers and codes (docs/plugins.md) ----

PLUGIN_REFRESH_MESSAGE = 1025
PLUGIN_NOTIFY_MESSAGE = 1224
PLUGIN_ACTIVATE_MESSAGE = 1034
PLUGIN_DOCUMENT_MESSAGE = 1035
PLUGIN_COMPILED_MESSAGE = 1036
GET_MESSAGE_NAME = "01112004_WM_PLG_UPDATE_GET"
SET_MESSAGE_NAME = "01112004_WM_PLG_UPDATE_SET"
CLOSE_MESSAGE_NAME = "TVX_WM_CLOSE"

DIRECTORY_BLOCK = "PluginManagerGIB"
DIRECTORY_BLOCK_SIZE = 65535
PLUGIN_BLOCK_SIZE = 4095

GET_PING = 0x8000
GET_REDIRECT = 0x8001
GET_APP_FOLDER = 0x8002
GET_COMPILER_FOLDER = 0x8003
GET_PLUGIN_FOLDER = 0x8004
GET_ACTIVE_DOCUMENT = 0x8005
GET_DOCUMENT_INFO = 0x8006
GET_PAGE_PATH = 0x8007
GET_PAGE_COUNT = 0x8008
GET_INCLUDE_FILE = 0x8009
GET_INCLUDE_COUNT = 0x800A
GET_ACTIVE_TEXT = 0x800B
GET_ACTIVE_RTF = 0x800C
GET_SELECTION = 0x800D
GET_CARET = 0x800E
GET_VISIBLE_LINES = 0x800F
GET_CURRENT_PROGRAMMER = 0x8010
GET_PROGRAMMER_INFO = 0x8011
GET_PROGRAMMER_CHOICE_COUNT = 0x8012
GET_PROGRAMMER_CHOICE = 0x8013
GET_PLUGIN_REDIRECT = 0x8014
GET_PLUGIN_REDIRECT_NAME = 0x8015
GET_FOLDER = 0x8100
GET_ACTIVE_DEVICE = 0x8101
GET_BUSY = 0xF000

SET_REGISTER_WINDOW = 1
SET_ACTIVATE_DOCUMENT = 2
SET_OPEN_DOCUMENT = 3
SET_CLEAR_DOCUMENT = 4
SET_INSERT_HEADER = 5
SET_INSERT_TEXT = 6
SET_INSERT_TEXT_AT = 7
SET_REPLACE_TEXT = 8
SET_SELECT = 9
SET_MOVE_CARET = 10
SET_TOP_LINE = 11
SET_VERSION_ENABLED = 12
SET_VERSION = 13
SET_SAVE_PAGE = 14
SET_ADD_LINE_COLOR = 15
SET_REMOVE_LINE_COLOR = 16
SET_CLEAR_LINE_COLORS = 17
SET_COMPILE = 18
SET_PROGRAM = 20
SET_SELECT_PROGRAMMER = 21
SET_OPEN_FILE = 23
SET_CLOSE_PAGE = 24
SET_CLOSE_ALL = 25
SET_COMPILE_ANSWER = 256
SET_PROGRAMMER_ANSWER = 257
SET_RELOAD_PROMPT = 258
SET_BUSY_REQUEST = 0x7000
SET_BUSY_RELEASE = 0x7001
SET_UPDATE_CHECK = 0x7002

NOTIFY_REACTIVATED = 1
NOTIFY_PAGE_CHANGED = 2
NOTIFY_TEXT_RELOADED = 3
NOTIFY_COMPILE_SUCCEEDED = 4
NOTIFY_COMPILE_FAILED = 5
NOTIFY_DEVICE_CHANGED = 6
NOTIFY_OSC_CHANGED = 7
NOTIFY_SELECTION_CHANGED = 8
NOTIFY_PROGRAMMER_CHANGED = 9
NOTIFY_PROGRAMMER_INSTALLED = 10
NOTIFY_PROGRAMMER_DELETED = 11
NOTIFY_VERSION_CHANGED = 12
NOTIFY_COMPILE_STARTING = 256
NOTIFY_PROGRAMMER_STARTING = 257

ERROR_STARTUP_FILE = "startup-file"
ERROR_CHANNEL = "channel"
ERROR_NO_MANAGER = "no-manager"
ERROR_NO_ANSWER = "no-answer"
ERROR_IGNORED = "ignored"
ERROR_REPLY_CUT = "reply-cut"
ERROR_FILE = "file"
ERROR_NOT_LISTED = "not-listed"

_FRAME = struct.Struct("<4sHHIIqq")
_REPLY = struct.Struct("<4s4xq")
_FRAME_MAGIC = b"TVXM"
_REPLY_MAGIC = b"TVXR"
_KIND_POST = 1
_KIND_SEND = 2
_MAX_PAYLOAD = 1 << 20
_FILE_LOCK_SECONDS = 1.0
# SET codes answered only after a while: they wait while the environment compiles, or ask the
# user first (save, close); they get the long time limit.
_SET_MAY_WAIT = {SET_ACTIVATE_DOCUMENT, SET_OPEN_DOCUMENT, SET_CLEAR_DOCUMENT, SET_INSERT_HEADER,
                 SET_INSERT_TEXT, SET_INSERT_TEXT_AT, SET_REPLACE_TEXT, SET_VERSION_ENABLED,
                 SET_VERSION, SET_SAVE_PAGE, SET_COMPILE, SET_PROGRAM, SET_OPEN_FILE,
                 SET_CLOSE_PAGE, SET_CLOSE_ALL}


class PluginError(Exception):
    """A command failed; kind is one of the ERROR_* texts."""

    def __init__(self, kind, message=""):
        super().__init__(message or kind)
        self.kind = kind


def _enc(text):
    return text.encode("utf-8", "surrogateescape") if isinstance(text, str) else bytes(text)


def _dec(data):
    return data.decode("utf-8", "surrogateescape")


# ---- the runtime folder and its named objects ----


def runtime_folder():
    """The folder of the user's named objects when no startup file says where it is."""
    base = os.environ.get("XDG_RUNTIME_DIR", "")
    if base and os.path.isabs(base) and os.path.isdir(base):
        return os.path.join(base.rstrip("/"), "torvex")
    # Without it: in the user's own cache folder (never a name in /tmp that another user could
    # make first), one folder per host for home folders shared between machines.
    cache = os.environ.get("XDG_CACHE_HOME", "")
    if not (cache and os.path.isabs(cache)):
        cache = os.path.join(os.path.expanduser("~").rstrip("/"), ".cache")
    host = encode_object_name(socket.gethostname() or "localhost")
    return os.path.join(cache.rstrip("/"), "torvex", "runtime-" + host)


def encode_object_name(name):
    """Letters, digits, "-", "_" and "." stay; every other byte becomes %XX."""
    out = []
    for b in _enc(name):
        c = chr(b)
        if c.isascii() and (c.isalnum() or c in "-_."):
            out.append(c)
        else:
            out.append("%%%02X" % b)
    return "".join(out)


def _runtime_tag(folder):
    h = 2166136261
    for b in _enc(folder):
        h ^= b
        h = (h * 16777619) & 0xFFFFFFFF
    return "%08x" % h


class NamedLock:
    """flock on "<name>.lock" in the runtime folder."""

    def __init__(self, folder, name):
        path = os.path.join(folder, encode_object_name(name) + ".lock")
        self._fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o600)
        self._held = False

    def lock(self, timeout, shared=False):
        mode = fcntl.LOCK_SH if shared else fcntl.LOCK_EX
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(self._fd, mode | fcntl.LOCK_NB)
                self._held = True
                return True
            except BlockingIOError:
                if time.monotonic() >= deadline:
                    return False
                time.sleep(0.002)

    def unlock(self):
        if self._held:
            fcntl.flock(self._fd, fcntl.LOCK_UN)
            self._held = False

    def close(self):
        os.close(self._fd)

    @contextlib.contextmanager
    def held(self, timeout):
        """Holds the lock for a block; after the time limit the block runs without it."""
        got = self.lock(timeout)
        try:
            yield got
        finally:
            if got:
                self.unlock()


def register_message(folder, name):
    """The number of a registered message name: 0xC000 + its line in messages.registry."""
    lock = NamedLock(folder, "messages.registry")
    try:
        if not lock.lock(5.0):
            raise PluginError(ERROR_CHANNEL, "the message registry is locked")
        path = os.path.join(folder, "messages.registry")
        try:
            with open(path, "rb") as f:
                names = f.read().splitlines()
        except FileNotFoundError:
            names = []
        wanted = _enc(name).lower()
        for i, n in enumerate(names):
            if n.lower() == wanted:
                return 0xC000 + i
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND | os.O_CLOEXEC, 0o666)
        try:
            os.write(fd, _enc(name) + b"\n")
        finally:
            os.close(fd)
        return 0xC000 + len(names)
    finally:
        lock.unlock()
        lock.close()


class SharedBlock:
    """A named shared memory block created by the environment, opened here."""

    def __init__(self, folder, name, size):
        self.name = name
        shm = "%s.%d.%s" % (encode_object_name(name), os.getuid(), _runtime_tag(folder))
        self._holder = NamedLock(folder, name + ".holders")
        self._holder.lock(2.0, shared=True)  # keeps the block alive while it is open here
        self._mutex = NamedLock(folder, name + "Mutex")
        fd = os.open("/dev/shm/" + shm, os.O_RDWR | os.O_CLOEXEC | os.O_NOFOLLOW)
        try:
            st = os.fstat(fd)
            if st.st_uid != os.getuid() or st.st_size < size:
                raise PluginError(ERROR_CHANNEL, "block %s is not usable" % name)
            self.map = mmap.mmap(fd, size)
        finally:
            os.close(fd)
        self.size = size

    def lock(self):
        return self._mutex.lock(0.5)

    def unlock(self):
        self._mutex.unlock()

    def read(self):
        return bytes(self.map[: self.size])

    def write(self, data):
        data = data[: self.size]
        self.map[: len(data)] = data

    def close(self):
        self.map.close()
        self._holder.unlock()
        self._holder.close()
        self._mutex.close()


# ---- values inside a block ----


class BlockWriter:
    """Packs integers (4 bytes, little-endian), bytes and 0-terminated strings."""

    def __init__(self):
        self.data = bytearray()

    def integer(self, value):
        self.data += struct.pack("<i", value)
        return self

    def byte(self, value):
        self.data.append(value & 0xFF)
        return self

    def string(self, text):
        raw = _enc(text)
        self.data += raw.split(b"\0", 1)[0] + b"\0"
        return self


class BlockReader:
    """Reads values; a read past the end gives 0 or "" and clears ok."""

    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.ok = True

    def integer(self):
        if self.pos + 4 > len(self.data):
            self.ok = False
            self.pos = len(self.data)
            return 0
        (v,) = struct.unpack_from("<i", self.data, self.pos)
        self.pos += 4
        return v

    def byte(self):
        if self.pos >= len(self.data):
            self.ok = False
            return 0
        v = self.data[self.pos]
        self.pos += 1
        return v

    def string(self):
        end = self.data.find(b"\0", self.pos)
        if end < 0:
            self.ok = False
            s = self.data[self.pos :]
            self.pos = len(self.data)
            return _dec(s)
        s = self.data[self.pos : end]
        self.pos = end + 1
        return _dec(s)


def decode_directory(data):
    """(ManagerID, [(pid, plugin id, mutex, block, data file, selection file), ...])."""
    r = BlockReader(data)
    manager = r.integer()
    count = r.integer()
    entries = []
    while r.ok and len(entries) < count and r.pos + 12 <= len(data):
        e = (r.integer(), r.integer(), r.string(), r.string(), r.string(), r.string())
        if not r.ok:
            break
        entries.append(e)
    return manager, entries


# ---- message frames ----


def _endpoints(folder):
    out = []
    for name in os.listdir(folder):
        if not (name.startswith("w") and name.endswith(".sock") and "-" in name):
            continue
        try:
            handle, pid = name[1:-5].split("-", 1)
            handle, pid = int(handle), int(pid)
        except ValueError:
            continue
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            continue
        except PermissionError:
            pass
        out.append((handle, pid, os.path.join(folder, name)))
    return out


def window_process(folder, handle):
    for h, pid, _ in _endpoints(folder):
        if h == handle:
            return pid
    return 0


def _read_exact(sock, n, deadline):
    buf = b""
    while len(buf) < n:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        ready, _, _ = select.select([sock], [], [], left)
        if not ready:
            return None
        chunk = sock.recv(n - len(buf))
        if not chunk:
            return None
        buf += chunk
    return buf


class Endpoint:
    """This plug-in's window: a listening socket named by its handle and process id."""

    def __init__(self, folder, handler, allowed_pid):
        self._handler = handler
        self._allowed = allowed_pid
        lock = NamedLock(folder, "endpoints")
        lock.lock(5.0)
        try:
            used = {h for h, _, _ in _endpoints(folder)}
            rng = random.SystemRandom()
            for _ in range(100):
                handle = rng.randint(1, 0x7FFFFFFF)
                if handle not in used:
                    break
            self.path = os.path.join(folder, "w%d-%d.sock" % (handle, os.getpid()))
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            with contextlib.suppress(FileNotFoundError):
                os.unlink(self.path)
            self.sock.bind(self.path)
            self.sock.listen(64)
            self.sock.setblocking(False)
            self.handle = handle
        finally:
            lock.unlock()
            lock.close()

    def fileno(self):
        return self.sock.fileno()

    def process_pending(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except (BlockingIOError, InterruptedError):
                return
            with conn:
                self._serve(conn)

    def _serve(self, conn):
        creds = conn.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i"))
        pid, uid, _ = struct.unpack("3i", creds)
        if uid != os.getuid():
            return
        conn.setblocking(True)
        deadline = time.monotonic() + 0.5
        head = _read_exact(conn, _FRAME.size, deadline)
        if head is None:
            return
        magic, version, kind, msg, length, w, l = _FRAME.unpack(head)
        if magic != _FRAME_MAGIC or version != 1 or kind not in (_KIND_POST, _KIND_SEND):
            return
        if length > _MAX_PAYLOAD or (length and _read_exact(conn, length, deadline) is None):
            return
        result = 0
        # Only the environment that started the plug-in may drive it.
        if pid == self._allowed:
            result = self._handler(msg, w, l, kind == _KIND_SEND) or 0
        if kind == _KIND_SEND:
            with contextlib.suppress(OSError):
                conn.sendall(_REPLY.pack(_REPLY_MAGIC, result))

    def close(self):
        self.sock.close()
        with contextlib.suppress(FileNotFoundError):
            os.unlink(self.path)


def send_message(folder, target, msg, w, l, timeout, endpoint=None):
    """Sends a frame and waits for the result, serving endpoint meanwhile; None on no answer."""
    for handle, _, path in _endpoints(folder):
        if handle == target:
            break
    else:
        return None
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        try:
            sock.connect(path)
        except OSError:
            return None
        sock.sendall(_FRAME.pack(_FRAME_MAGIC, 1, _KIND_SEND, msg, 0, w, l))
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            watch = [sock] + ([endpoint] if endpoint else [])
            ready, _, _ = select.select(watch, [], [], left)
            if endpoint and endpoint in ready:
                endpoint.process_pending()  # a command sent back while we wait
            if sock in ready:
                reply = _read_exact(sock, _REPLY.size, deadline)
                if reply is None:
                    return None
                magic, result = _REPLY.unpack(reply)
                return result if magic == _REPLY_MAGIC else None
    finally:
        sock.close()


# ---- files ----


def _read_file(path, limit=256 << 20):
    fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC | os.O_NOFOLLOW | os.O_NONBLOCK)
    try:
        st = os.fstat(fd)
        if not (st.st_mode & 0o170000 == 0o100000) or st.st_size > limit:
            raise PluginError(ERROR_FILE, "%s is not a readable file" % path)
        chunks = []
        while True:
            chunk = os.read(fd, 1 << 16)
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)
    finally:
        os.close(fd)


def _replace_file(path, data):
    folder = os.path.dirname(path) or "."
    fd, tmp = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(tmp)
        raise


# ---- the connection ----


def _parse_startup(path):
    """The startup file's keys (all sections together) in their documented spelling."""
    with open(path, "rb") as f:
        text = _dec(f.read()).replace("\r\n", "\n").replace("\r", "\n")
    parser = configparser.ConfigParser(interpolation=None, strict=False, allow_no_value=True)
    parser.read_string(text)
    values = {}
    for section in parser.sections():
        for key, value in parser.items(section):
            values.setdefault(_KEYS.get(key, key), (value or "").strip())
    return values


class DocumentInfo:
    """Reply of GET 0x8006."""

    __slots__ = ("name", "path", "zni_file", "asm_file", "hex_file", "device", "modified",
                 "core_width", "osc", "version_enabled", "version", "text_length", "rtf_length")

    def __repr__(self):
        return "DocumentInfo(%s)" % ", ".join("%s=%r" % (k, getattr(self, k)) for k in self.__slots__)


class Connection:
    """The channel to the environment that started this plug-in."""

    def __init__(self, startup, folder):
        self.startup = startup
        self.folder = folder
        self.timeout = 10.0
        self.compile_timeout = 600.0
        self.on_notification = None  # callback(code, registered, synchronous)
        self.on_close = None
        self.close_requested = False
        self._startup_file = None
        self.plugin_id = int(startup["PluginID"])
        self.manager_id = int(startup["ManagerID"])
        self._block = SharedBlock(folder, "PIB_%d" % self.plugin_id, PLUGIN_BLOCK_SIZE)
        self._files = NamedLock(folder, "Mutex_%d" % self.plugin_id)
        self._get = register_message(folder, GET_MESSAGE_NAME)
        self._set = register_message(folder, SET_MESSAGE_NAME)
        self._close = register_message(folder, CLOSE_MESSAGE_NAME)
        manager_pid = window_process(folder, self.manager_id)
        if not manager_pid:
            raise PluginError(ERROR_NO_MANAGER)
        self._endpoint = Endpoint(folder, self._on_message, manager_pid)

    @classmethod
    def open(cls, startup_file):
        """Connects with the startup file the environment passed for "$PLUGIN"."""
        try:
            values = _parse_startup(startup_file)
        except (OSError, configparser.Error) as e:
            raise PluginError(ERROR_STARTUP_FILE, str(e))
        if not values.get("PluginID", "0").isdigit() or int(values.get("PluginID", "0")) <= 0:
            raise PluginError(ERROR_STARTUP_FILE, "the startup file names no plug-in")
        folder = values.get("RuntimeFolder") or runtime_folder()
        conn = cls(values, folder)
        conn._startup_file = startup_file
        return conn

    @classmethod
    def from_directory(cls, timeout=2.0):
        """Connects without a startup file, through this process's entry in the directory."""
        folder = runtime_folder()
        block = SharedBlock(folder, DIRECTORY_BLOCK, DIRECTORY_BLOCK_SIZE)
        try:
            deadline = time.monotonic() + timeout
            while True:
                block.lock()
                data = block.read()
                block.unlock()
                manager, entries = decode_directory(data)
                for pid, plugin_id, mutex, _, data_file, selection_file in entries:
                    if pid in (os.getpid(), os.getppid()):
                        values = {"ManagerID": str(manager), "PluginID": str(plugin_id),
                                  "MutexID": mutex, "FileData": data_file,
                                  "FileSelected": selection_file}
                        return cls(values, folder)
                if time.monotonic() >= deadline:
                    raise PluginError(ERROR_NOT_LISTED)
                time.sleep(0.02)
        finally:
            block.close()

    def close(self):
        self._endpoint.close()
        self._block.close()
        self._files.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- the channel ----

    def raw_command(self, is_set, code, args=b"", timeout=None):
        """Writes the arguments at offset 0, sends the command, returns the block's bytes."""
        self._block.write(bytes(args))
        if timeout is None:
            timeout = self.compile_timeout if is_set and code in _SET_MAY_WAIT else self.timeout
        result = send_message(self.folder, self.manager_id, self._set if is_set else self._get,
                              self.plugin_id, code, timeout, self._endpoint)
        if result is None:
            if window_process(self.folder, self.manager_id):
                raise PluginError(ERROR_NO_ANSWER)
            raise PluginError(ERROR_NO_MANAGER)
        if result == 0:
            raise PluginError(ERROR_IGNORED)
        return self._block.read()

    def _get_reader(self, code, writer=None):
        return BlockReader(self.raw_command(False, code, writer.data if writer else b""))

    def _set_reader(self, code, writer=None, timeout=None):
        return BlockReader(self.raw_command(True, code, writer.data if writer else b"", timeout))

    def _optional_string(self, code, writer):
        r = self._get_reader(code, writer)
        status = r.byte()
        if status == 0:
            return None
        if status == 2:
            raise PluginError(ERROR_REPLY_CUT)
        return r.string()

    def _read_file_text(self, code, path):
        self.raw_command(False, code)
        with self._files.held(_FILE_LOCK_SECONDS):
            try:
                return _dec(_read_file(path))
            except OSError as e:
                raise PluginError(ERROR_FILE, str(e))

    def _write_data_then(self, code, text, writer=None):
        with self._files.held(_FILE_LOCK_SECONDS):
            try:
                _replace_file(self.startup["FileData"], _enc(text))
            except OSError as e:
                raise PluginError(ERROR_FILE, str(e))
        self.raw_command(True, code, writer.data if writer else b"")

    def reload(self):
        """Reads the startup file again (after refresh() or a re-activation)."""
        if self._startup_file:
            with self._files.held(_FILE_LOCK_SECONDS):
                self.startup.update(_parse_startup(self._startup_file))

    # ---- GET ----

    def ping(self):
        return self._get_reader(GET_PING).integer()

    def started_as_redirect(self):
        return self._get_reader(GET_REDIRECT).byte() != 0

    def app_folder(self):
        return self._get_reader(GET_APP_FOLDER).string()

    def compiler_folder(self):
        return self._get_reader(GET_COMPILER_FOLDER).string()

    def plugin_folder(self):
        return self._get_reader(GET_PLUGIN_FOLDER).string()

    def active_document(self):
        return self._get_reader(GET_ACTIVE_DOCUMENT).string()

    def document_info(self, path):
        r = self._get_reader(GET_DOCUMENT_INFO, BlockWriter().string(path))
        status = r.byte()
        if status == 0:
            return None
        if status == 2:
            raise PluginError(ERROR_REPLY_CUT)
        d = DocumentInfo()
        d.name, d.path, d.zni_file, d.asm_file, d.hex_file, d.device = (
            r.string() for _ in range(6))
        d.modified = r.byte() != 0
        v = r.integer()
        # The core width is left out for an unknown core kind.
        if v in (12, 14, 16):
            d.core_width, d.osc = v, r.integer()
        else:
            d.core_width, d.osc = None, v
        d.version_enabled = r.byte() != 0
        d.version = tuple(r.integer() for _ in range(4))
        d.text_length = r.integer()
        d.rtf_length = r.integer()
        return d

    def page_path(self, index):
        return self._optional_string(GET_PAGE_PATH, BlockWriter().integer(index))

    def page_count(self):
        return self._get_reader(GET_PAGE_COUNT).integer()

    def include_file(self, file_name, index):
        return self._optional_string(GET_INCLUDE_FILE,
                                     BlockWriter().string(file_name).integer(index))

    def include_count(self, file_name):
        return self._get_reader(GET_INCLUDE_COUNT, BlockWriter().string(file_name)).integer()

    def active_text(self):
        return self._read_file_text(GET_ACTIVE_TEXT, self.startup["FileData"])

    def active_rtf(self):
        return self._read_file_text(GET_ACTIVE_RTF, self.startup["FileData"])

    def selected_text(self):
        return self._read_file_text(GET_SELECTION, self.startup["FileSelected"])

    def caret(self):
        r = self._get_reader(GET_CARET)
        return r.integer(), r.integer()

    def visible_lines(self):
        r = self._get_reader(GET_VISIBLE_LINES)
        return r.integer(), r.integer()

    def current_programmer(self):
        return self._get_reader(GET_CURRENT_PROGRAMMER).string()

    def programmer_info(self, display_name):
        r = self._get_reader(GET_PROGRAMMER_INFO, BlockWriter().string(display_name))
        status = r.byte()
        if status == 0:
            return None
        if status == 2:
            raise PluginError(ERROR_REPLY_CUT)
        keys = ("path", "filename", "params", "arguments", "hook")
        return {k: r.string() for k in keys}

    def programmer_choice_count(self):
        return self._get_reader(GET_PROGRAMMER_CHOICE_COUNT).integer()

    def programmer_choice(self, index):
        return self._optional_string(GET_PROGRAMMER_CHOICE, BlockWriter().integer(index))

    def plugin_redirect(self):
        return self._get_reader(GET_PLUGIN_REDIRECT).byte() != 0

    def plugin_redirect_name(self):
        return self._get_reader(GET_PLUGIN_REDIRECT_NAME).string()

    def folder_of_kind(self, kind):
        return self._get_reader(GET_FOLDER, BlockWriter().integer(kind)).string()

    def active_device(self):
        return self._get_reader(GET_ACTIVE_DEVICE).string()

    def environment_busy(self):
        return self._get_reader(GET_BUSY).byte() != 0

    # ---- SET ----

    def register_window(self):
        self._set_reader(SET_REGISTER_WINDOW, BlockWriter().integer(self._endpoint.handle))

    def activate_document(self, path):
        return self._set_reader(SET_ACTIVATE_DOCUMENT, BlockWriter().string(path)).byte() != 0

    def open_document(self, path):
        self._set_reader(SET_OPEN_DOCUMENT, BlockWriter().string(path))

    def clear_document(self):
        self._set_reader(SET_CLEAR_DOCUMENT)

    def insert_header(self):
        self._set_reader(SET_INSERT_HEADER)

    def insert_text(self, text):
        self._write_data_then(SET_INSERT_TEXT, text)

    def insert_text_at(self, text, column, line):
        self._write_data_then(SET_INSERT_TEXT_AT, text, BlockWriter().integer(column).integer(line))

    def replace_text(self, text, save=False):
        self._write_data_then(SET_REPLACE_TEXT, text, BlockWriter().byte(1 if save else 0))

    def select(self, start, length):
        self._set_reader(SET_SELECT, BlockWriter().integer(start).integer(length))

    def move_caret(self, column, line):
        self._set_reader(SET_MOVE_CARET, BlockWriter().integer(column).integer(line))

    def set_top_line(self, line):
        self._set_reader(SET_TOP_LINE, BlockWriter().integer(line))

    def set_version_enabled(self, path, enabled):
        self._set_reader(SET_VERSION_ENABLED, BlockWriter().string(path).byte(1 if enabled else 0))

    def set_version(self, path, major, minor, release, build):
        w = BlockWriter().string(path).integer(major).integer(minor).integer(release)
        self._set_reader(SET_VERSION, w.integer(build))

    def save_page(self, path):
        return self._set_reader(SET_SAVE_PAGE, BlockWriter().string(path)).byte()

    def add_line_color(self, line, background, foreground):
        w = BlockWriter().integer(line)
        w.data += struct.pack("<II", background & 0xFFFFFFFF, foreground & 0xFFFFFFFF)
        self._set_reader(SET_ADD_LINE_COLOR, w)

    def remove_line_color(self, line):
        self._set_reader(SET_REMOVE_LINE_COLOR, BlockWriter().integer(line))

    def clear_line_colors(self):
        self._set_reader(SET_CLEAR_LINE_COLORS)

    def compile(self):
        return self._set_reader(SET_COMPILE).byte() != 0

    def program(self):
        self._set_reader(SET_PROGRAM)

    def select_programmer(self, name):
        return self._set_reader(SET_SELECT_PROGRAMMER, BlockWriter().string(name)).byte() != 0

    def open_file(self, path):
        return self._set_reader(SET_OPEN_FILE, BlockWriter().string(path)).byte() != 0

    def close_page(self, path):
        return self._set_reader(SET_CLOSE_PAGE, BlockWriter().string(path)).byte()

    def close_all(self, new_name=""):
        return self._set_reader(SET_CLOSE_ALL, BlockWriter().string(new_name)).byte() != 0

    def answer_compile(self, fail):
        self._set_reader(SET_COMPILE_ANSWER, BlockWriter().byte(1 if fail else 0))

    def take_over_programming(self):
        self._set_reader(SET_PROGRAMMER_ANSWER)

    def set_reload_prompt(self, prompt):
        return self._set_reader(SET_RELOAD_PROMPT, BlockWriter().byte(1 if prompt else 0)).byte() != 0

    def begin_busy(self):
        return self._set_reader(SET_BUSY_REQUEST).byte() != 0

    def end_busy(self):
        return self._set_reader(SET_BUSY_RELEASE).byte() != 0

    @contextlib.contextmanager
    def busy(self):
        """Holds the environment's busy state (its window disabled) for a block."""
        held = self.begin_busy()
        try:
            yield held
        finally:
            if held:
                self.end_busy()

    def update_check(self, text, flag):
        self._set_reader(SET_UPDATE_CHECK, BlockWriter().string(text).byte(1 if flag else 0))

    def refresh(self):
        result = send_message(self.folder, self.manager_id, PLUGIN_REFRESH_MESSAGE,
                              self.plugin_id, 0, self.timeout, self._endpoint)
        if result is None:
            raise PluginError(ERROR_NO_ANSWER)
        if result == 0:
            raise PluginError(ERROR_IGNORED)

    # ---- messages to the plug-in ----

    def fileno(self):
        """The window's socket: readable when messages wait (for select or an event loop)."""
        return self._endpoint.fileno()

    def process_messages(self):
        self._endpoint.process_pending()

    def wait_for_messages(self, timeout):
        """Waits up to timeout seconds and handles what arrived; True when something did."""
        ready, _, _ = select.select([self._endpoint], [], [], timeout)
        if ready:
            self._endpoint.process_pending()
        return bool(ready)

    def _on_message(self, msg, w, l, synchronous):
        if msg == self._close:
            self.close_requested = True
            if self.on_close:
                self.on_close()
            return 1
        if msg == PLUGIN_NOTIFY_MESSAGE:
            code, registered = w, True
        elif msg == PLUGIN_ACTIVATE_MESSAGE:
            code, registered = NOTIFY_REACTIVATED, False
        elif msg == PLUGIN_DOCUMENT_MESSAGE:
            code, registered = NOTIFY_TEXT_RELOADED, False
        elif msg == PLUGIN_COMPILED_MESSAGE:
            code, registered = NOTIFY_COMPILE_SUCCEEDED, False
        else:
            return 0
        if self.on_notification:
            self.on_notification(code, registered, synchronous)
        return 1


# configparser folds keys to lower case; the startup values keep their documented spelling.
_KEYS = {k.lower(): k for k in (
    "MutexID", "ManagerID", "PluginID", "FileData", "FileSelected", "RuntimeFolder", "PathIDE",
    "PathCompiler", "PathPlugin", "PathPluginZNP", "FileZNI", "FileSource", "FileASM", "FileHEX",
    "Device", "OSC", "Name", "PluginRedirect")}
