# hide_then_remove.py FMT saveas|combo : the "Save as" chooser or the effect-type menu of the editor is
# open, the host hides the editor, then removes the plug-in while the editor stays hidden. The host
# must live on, and no window of the process may be left on screen. Runs from the Carla folder
# (beside carla_host.py) through its run.sh.
import os, re, subprocess, sys
from carla_host import *
from host_window import find_host_window

fmt, case = sys.argv[1], sys.argv[2]

def sh(*a): return subprocess.run([str(x) for x in a], capture_output=True, text=True, timeout=10).stdout
def shown(): return sorted(int(w) for w in sh("xdotool", "search", "--onlyvisible", "--pid", os.getpid()).split())

init(); add_source(); pid = add(fmt, "A"); idle(1.0)
host.show_custom_ui(pid, True); idle(1.5)
win = str(find_host_window())
x, y = (int(re.search(k + r":\s+(-?\d+)", sh("xwininfo", "-id", win)).group(1)) for k in ("Absolute upper-left X", "Absolute upper-left Y"))
before = shown()
at = (843, 13) if case == "saveas" else (135, 128)
sh("xdotool", "mousemove", x + at[0], y + at[1], "click", 1); idle(1.5)
opened = [w for w in shown() if w not in before]
log("CHECK: %s: %d window(s) of the popup opened" % (case, len(opened)))
host.show_custom_ui(pid, False); idle(1.0)
log("remove_all", host.remove_all_plugins()); idle(2.0)
left = shown()
log("CHECK: after the removal: %d window(s) of the process on screen" % len(left))
log("engine_close", host.engine_close())
if opened and not left: log("DONE")
sys.exit(0 if opened and not left else 1)
