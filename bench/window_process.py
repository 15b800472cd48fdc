#!/usr/bin/env python3
# veltor-window as a whole process beside the scripted run, on a private Xvfb
# display with keys sent by xdotool: CPU from the kernel (each child's user and
# system time, from wait4), rounds interleaved, the ratio the median of the
# rounds'. Then the window idle at the menu, fresh and after an H (whose beeps
# opened the sound card): its threads' run time over ten seconds (/proc's
# schedstat, in nanoseconds), per second.
#   window_process.py VELTOR-WINDOW VELTOR VELTOR-SAMPLES [ROUNDS]
# The H: the start-up files in mode 6 (1280 x 1024), the palette left at once.
# Targets: the window's H within 2x the scripted one's; idle under 0.5 ms a second.
import os, statistics, subprocess, sys, tempfile, time, shutil

window, veltor, samples = (os.path.abspath(a) for a in sys.argv[1:4])
rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 7
work = tempfile.mkdtemp(prefix="veltor-bench-window-")
subprocess.run([samples, work], check=True, stdout=subprocess.DEVNULL)
read_end, write_end = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
                         "-noreset"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
os.close(write_end)
display = ":" + os.read(read_end, 16).decode().strip()
env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
KEYS = "h6\rxq"


def cpu(usage):
    return usage.ru_utime + usage.ru_stime


def scripted():
    with open(os.path.join(work, "KEYS.TXT"), "w") as keys:
        keys.write(KEYS)
    with open(os.path.join(work, "KEYS.TXT")) as keys:
        child = subprocess.Popen([veltor], cwd=work, stdin=keys, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = status
    return cpu(usage)


def start_window():
    child = subprocess.Popen([window], cwd=work, env=env, stderr=subprocess.DEVNULL)
    found = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--name", "^veltor$"], env=env,
                           capture_output=True, text=True).stdout.split()
    if not found:
        child.kill()
        sys.exit("no window appeared")
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], env=env, check=True)
    return child


def type_keys(text):
    for key in text:
        name = "Return" if key == "\r" else key
        subprocess.run(["xdotool", "key", name], env=env, check=True)


def windowed():
    child = start_window()
    type_keys(KEYS)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = status
    return cpu(usage)


def run_time(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
            total += int(stat.read().split()[0])
    return total / 1e9


try:
    scripted(), windowed()  # once unmeasured: the files in the cache
    pairs = [(scripted(), windowed()) for _ in range(rounds)]
    a = statistics.median(w for _, w in pairs)
    b = statistics.median(s for s, _ in pairs)
    ratio = statistics.median(w / s for s, w in pairs)
    print(f"H mode 6, start-up files: window {a * 1e3:.1f} ms, scripted {b * 1e3:.1f} ms of CPU, ratio {ratio:.2f}")
    for label, keys in (("idle at the menu", ""), ("idle at the menu after an H", KEYS[:-1])):
        child = start_window()
        type_keys(keys)
        time.sleep(2)  # the first presents, the last beep
        start = run_time(child.pid)
        time.sleep(10)
        idle = (run_time(child.pid) - start) / 10
        type_keys("q")
        child.wait()
        print(f"{label}: {idle * 1e3:.3f} ms of CPU a second")
    print(f"load: {os.getloadavg()}")
finally:
    xvfb.kill()
    shutil.rmtree(work)
