# corner_drag.py FMT STEPS PAUSE DX DY [DX DY ...] : fast drags of the editor's corner resizer in Carla,
# one after another from a fresh settings file. Each presses the mouse at the window's bottom-right
# corner, moves it by (DX, DY) pixels in STEPS moves PAUSE seconds apart and releases it. Then the
# host's window, the editor's own window (the host window's child) and the size the editor stored in
# its settings file (written 300 ms after the last resize) must agree. One "CHECK: drag ..." line a
# drag; exits 1 when any drag ends with sizes that differ.
# Runs from the Carla folder (beside carla_host.py) through its run.sh, with a HOME of its own.
import os, re, subprocess, sys, threading, time
from carla_host import *
from host_window import find_host_window

fmt, steps, pause = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
moves = [(int(sys.argv[i]), int(sys.argv[i + 1])) for i in range(4, len(sys.argv) - 1, 2)]
SETTINGS = os.path.join(os.environ["HOME"], "VI-Razarov", "VU-ZODOVA2 deza.ini")

def sh(*a): return subprocess.run([str(x) for x in a], capture_output=True, text=True, timeout=30).stdout

def host_size(w):
    o = sh("xwininfo", "-id", w)
    return tuple(int(re.search(k + r":\s+(-?\d+)", o).group(1)) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

def editor_size(w):
    # The editor's own X window is the host window's only child (a list: a second one is a fault too).
    return [tuple(map(int, s)) for s in re.findall(r"^\s+0x[0-9a-f]+ .*?\s(\d+)x(\d+)\+-?\d+\+-?\d+", sh("xwininfo", "-children", "-id", w), re.M)]

def stored_size():
    try: text = open(SETTINGS).read()
    except OSError: return None
    found = [re.search(r'name="window_%s" val="(\d+)"' % k, text) for k in ("width", "height")]
    return tuple(int(m.group(1)) for m in found) if all(found) else None

init(); add_source(); pid = add(fmt, "A"); idle(1.0)
host.show_custom_ui(pid, True); idle(2.0)
win = find_host_window()
results = []

def sizes():
    x, y, w, h = host_size(win)
    return (w, h), editor_size(win), stored_size()

def agree(s):
    return len(s[1]) == 1 and s[0] == s[1][0] == s[2]

def drag_all():
    for dx, dy in moves:
        x, y, w, h = host_size(win)
        sx, sy = x + w - 6, y + h - 6
        cmd = ["xdotool", "mousemove", sx, sy, "sleep", "0.1", "mousedown", 1]
        for i in range(1, steps + 1):
            cmd += ["mousemove", int(sx + dx * i / steps), int(sy + dy * i / steps), "sleep", pause]
        sh(*(cmd + ["sleep", "0.2", "mouseup", 1]))
        # Sizes that agree are final; sizes that differ are given a few seconds to settle.
        s = sizes()
        for _ in range(30):
            time.sleep(0.1)
            s = sizes()
            if agree(s) and time.time() - os.path.getmtime(SETTINGS) > 0.5: break
        results.append(agree(s))
        log("CHECK: drag %+d %+d: host %dx%d, editor %s, stored %s: %s" % (dx, dy, *s[0], " ".join("%dx%d" % e for e in s[1]) or "none",
            "%dx%d" % s[2] if s[2] else "none", "agree" if agree(s) else "DIFFER"))

t = threading.Thread(target=drag_all); t.start()
while t.is_alive(): host.engine_idle(); time.sleep(0.01)
host.remove_all_plugins(); idle(0.5); host.engine_close()
log("DONE" if all(results) and len(results) == len(moves) else "SIZES DIFFER")
sys.exit(0 if all(results) and len(results) == len(moves) else 1)
