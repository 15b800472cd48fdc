#!/usr/bin/env python3
# veltor as a whole process in a terminal of 120 x 40 (a pseudo-terminal whose
# output this script reads, with TERM=xterm-256color, so the picture is shown in
# symbols) beside the same H scripted: CPU from the kernel (each child's user and
# system time, from wait4), rounds interleaved, the ratio the median of the
# rounds'. The H: a 2048 x 2048 terraced map in mode 6 (1280 x 1024), the
# palette left at once. bench_present's BM_TerminalHide splits the terminal's
# share of it.
#   terminal_process.py VELTOR [ROUNDS]
import fcntl, math, os, pty, select, shutil, statistics, struct, subprocess, sys, tempfile, termios, time

veltor = os.path.abspath(sys.argv[1])
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
work = tempfile.mkdtemp(prefix="veltor-bench-terminal-")
KEYS = b"ciMAP.BMP\rh6\rxq"


def write_bmp(name, width, height, row):
    padded = (width + 3) // 4 * 4
    off = 54 + 1024
    size = off + padded * height
    header = b"BM" + struct.pack("<IHHI", size, 0, 0, off) + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0,
                                                                            padded * height, 0, 0, 0, 0)
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    with open(os.path.join(work, name), "wb") as f:
        f.write(header + palette)
        for y in range(height):
            f.write(row(y) + bytes(padded - width))


def terraced(y, side=2048):
    dy = y - side / 2
    return bytes(max(0, 200 - int(math.sqrt((x - side / 2) ** 2 + dy * dy) / 4)) // 16 * 16 for x in range(side))


def terminal():
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "xterm-256color"
        os.execv(veltor, [veltor])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))
    typed, start = False, time.monotonic()
    while True:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                if not os.read(fd, 65536):
                    break
            except OSError:  # the program has ended
                break
        if not typed and time.monotonic() - start > 0.3:  # after its questions to the terminal
            os.write(fd, KEYS)
            typed = True
    _, _, usage = os.wait4(pid, 0)
    os.close(fd)
    return usage.ru_utime + usage.ru_stime


def scripted():
    read_end, write_end = os.pipe()
    os.write(write_end, KEYS)
    os.close(write_end)
    child = subprocess.Popen([veltor], cwd=work, stdin=read_end, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(read_end)
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_utime + usage.ru_stime


try:
    write_bmp("MAP.BMP", 2048, 2048, terraced)
    seed = [12345]

    def pattern_row(y):
        out = bytearray(128)
        for x in range(128):
            seed[0] = (seed[0] * 1103515245 + 12345) & 0xffffffff
            out[x] = seed[0] >> 24
        return bytes(out)

    write_bmp("PT1.BMP", 128, 128, pattern_row)
    terminal(), scripted()  # once unmeasured: the files in the cache
    pairs = [(scripted(), terminal()) for _ in range(rounds)]
    a = statistics.median(t for _, t in pairs)
    b = statistics.median(s for s, _ in pairs)
    ratio = statistics.median(t / s for s, t in pairs)
    print(f"H mode 6, 2048 x 2048 terraced, 120 x 40 symbols: terminal {a * 1e3:.1f} ms, scripted {b * 1e3:.1f} ms "
          f"of CPU, ratio {ratio:.2f}")
    print(f"load: {os.getloadavg()}")
finally:
    shutil.rmtree(work)
