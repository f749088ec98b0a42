# key_probe.py FMT : keys typed after a click in the editor reach the clicked control, in Carla under a
# window manager (which gives Carla's window the focus on every click; Carla hands it on to the
# editor's window). After a click on the low unit's power button (the unit goes off), Return switches
# the unit on again; then four Tabs move on to the unit's effect-type selector and the Down arrow
# picks the next type. Each outcome is read from the plug-in's state; one "CHECK: ..." line each;
# exits 1 when one is not reached within 10 s.
# Runs from the Carla folder (beside carla_host.py) through its run.sh, with a HOME of its own.
import base64, re, subprocess, sys, time
from carla_host import *
from host_window import find_host_window

fmt = sys.argv[1]

# The low unit's power button, from the host window's top left (the editor at its base size).
LOW_UNIT_POWER = (46, 128)

init(); add_source(); pid = add(fmt, "A"); idle(1.0)
host.show_custom_ui(pid, True); idle(2.0)
win = find_host_window()
o = subprocess.run(["xwininfo", "-id", str(win)], capture_output=True, text=True, timeout=30).stdout
wx, wy = (int(re.search(k + r":\s+(-?\d+)", o).group(1)) for k in ("Absolute upper-left X", "Absolute upper-left Y"))

def value(name):
    raw = host.get_chunk_data(pid)
    try: chunk = base64.b64decode(raw)
    except Exception: chunk = raw.encode() if isinstance(raw, str) else raw
    m = re.search(rb'\b' + name.encode() + rb'="([^"]*)"', chunk)
    return float(m.group(1)) if m else None

def xdotool(*args):
    # The host keeps serving the editor while xdotool clicks or types.
    p = subprocess.Popen(["xdotool"] + [str(a) for a in args])
    while p.poll() is None: host.engine_idle(); time.sleep(0.01)

def click(at): xdotool("mousemove", wx + at[0], wy + at[1], "click", 1)

def keys(*names): xdotool("key", "--delay", "60", *names)

# Each outcome is awaited up to 40 s: a bound for a lost key, not a measure of speed (a busy
# machine may take seconds to carry a key from xdotool through the host to the editor).
results = []
def check(what, name, holds):
    v = value(name)
    for _ in range(400):
        if v is not None and holds(v): break
        idle(0.1); v = value(name)
    ok = v is not None and holds(v)
    results.append(ok)
    log("CHECK: key probe: %s: %s = %s: %s" % (what, name, v, "ok" if ok else "FAILED"))

check("fresh state", "low_unit1_onoff", lambda v: v == 1)
click(LOW_UNIT_POWER)
check("click on the low unit's power button", "low_unit1_onoff", lambda v: v == 0)
keys("Return")
check("Return", "low_unit1_onoff", lambda v: v == 1)

# From the power button on: "R", "C", the unit's menu, then its effect-type selector.
keys("Tab", "Tab", "Tab", "Tab", "Down")
check("four Tabs and Down", "low_unit1_fxtype", lambda v: v == 1)

host.remove_all_plugins(); idle(0.5); host.engine_close()
log("DONE" if all(results) else "KEYS LOST")
sys.exit(0 if all(results) else 1)
