"""A file system of one file whose reads stop answering, as a network mount's do when the
server goes: reads that touch bytes from STALL_FROM up to STALL_TO are taken and never
answered, so the reader waits in the kernel, where not even SIGKILL reaches it. Everything
else (looking up, stat, reads of other bytes) answers. It speaks the kernel's FUSE protocol
on /dev/fuse itself; no library is needed.

    stall_fs.py MOUNTPOINT FILE STALL_FROM STALL_TO

Prints "ready" once mounted. On SIGTERM it closes /dev/fuse, which ends every read still
waiting (with an error), and unmounts."""
import ctypes
import os
import signal
import struct
import sys

mountpoint, source, stall_from, stall_to = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
name = os.path.basename(source).encode()
size = os.path.getsize(source)
data = open(source, "rb")

LOOKUP, FORGET, GETATTR, OPEN, READ, STATFS, RELEASE, FLUSH, INIT, OPENDIR, READDIR, RELEASEDIR, ACCESS, \
    INTERRUPT, DESTROY, BATCH_FORGET = 1, 2, 3, 14, 15, 17, 18, 25, 26, 27, 28, 29, 34, 36, 38, 42
ENOENT, ENOSYS = 2, 38
FOPEN_DIRECT_IO = 1  # every read reaches us, none is served from the page cache

fd = os.open("/dev/fuse", os.O_RDWR)
libc = ctypes.CDLL(None, use_errno=True)
options = f"fd={fd},rootmode=40000,user_id=0,group_id=0,allow_other".encode()
if libc.mount(b"stall_fs", mountpoint.encode(), b"fuse.stall_fs", 0, options) != 0:
    print("mount failed:", os.strerror(ctypes.get_errno()), flush=True)
    sys.exit(1)


def stop(*_):
    os.close(fd)  # aborts the connection: every waiting read ends with an error
    libc.umount2(mountpoint.encode(), 2)  # MNT_DETACH
    os._exit(0)


signal.signal(signal.SIGTERM, stop)


def attr(node):
    # ino size blocks atime mtime ctime atimensec mtimensec ctimensec mode nlink uid gid rdev blksize flags
    if node == 1:
        return struct.pack("<QQQQQQIIIIIIIIII", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0o40755, 2, 0, 0, 0, 4096, 0)
    stat = os.stat(source)
    return struct.pack("<QQQQQQIIIIIIIIII", 2, size, (size + 511) // 512, int(stat.st_mtime), int(stat.st_mtime),
                       int(stat.st_mtime), 0, 0, 0, 0o100644, 1, 0, 0, 0, 4096, 0)


def reply(unique, error=0, body=b""):
    os.write(fd, struct.pack("<IiQ", 16 + len(body), -error, unique) + body)


print("ready", flush=True)
while True:
    try:
        request = os.read(fd, 1 << 20)
    except OSError:
        break
    length, opcode, unique, node = struct.unpack("<IIQQ", request[:24])
    body = request[40:length]
    if opcode == INIT:
        major, minor = struct.unpack("<II", body[:8])
        reply(unique, 0, struct.pack("<IIIIHHIIHHI", 7, 31, 0, 0, 16, 12, 131072, 1, 32, 0, 0) + b"\0" * 28)
    elif opcode == LOOKUP:
        if node == 1 and body.rstrip(b"\0") == name:
            reply(unique, 0, struct.pack("<QQQQII", 2, 0, 1, 1, 0, 0) + attr(2))
        else:
            reply(unique, ENOENT)
    elif opcode == GETATTR:
        reply(unique, 0, struct.pack("<QII", 1, 0, 0) + attr(node))
    elif opcode in (OPEN, OPENDIR):
        reply(unique, 0, struct.pack("<QII", 0, FOPEN_DIRECT_IO if opcode == OPEN else 0, 0))
    elif opcode == READ:
        _, offset, count = struct.unpack("<QQI", body[:20])
        if offset < stall_to and offset + count > stall_from:
            continue  # taken, and never answered
        data.seek(offset)
        reply(unique, 0, data.read(count))
    elif opcode == READDIR:
        _, offset, _ = struct.unpack("<QQI", body[:20])
        entries = b""
        if offset == 0:
            for number, (entry, node_id, kind) in enumerate(((b".", 1, 4), (b"..", 1, 4), (name, 2, 8)), 1):
                record = struct.pack("<QQII", node_id, number, len(entry), kind) + entry
                entries += record + b"\0" * (-len(record) % 8)
        reply(unique, 0, entries)
    elif opcode == STATFS:
        reply(unique, 0, struct.pack("<QQQQQIIII", 0, 0, 0, 0, 0, 4096, 255, 4096, 0) + b"\0" * 24)
    elif opcode in (RELEASE, RELEASEDIR, FLUSH, ACCESS):
        reply(unique)
    elif opcode in (FORGET, BATCH_FORGET, INTERRUPT):
        pass  # no answer is expected; an interrupted read stays unanswered
    elif opcode == DESTROY:
        reply(unique)
        break
    else:
        reply(unique, ENOSYS)
