# latency_change.py FMT [CALL_LOG_LIBRARY] : the host learns the plug-in's latency change. With
# audio playing, the master limiter (its look-ahead of 1 ms is the plug-in's latency) is switched
# on and off through the host's parameter call; each time Carla must come to report the new
# latency (48 and 0 samples at the engine's 48 kHz). Carla reads a VST2 plug-in's latency from
# the effect while it processes, so it learns it whatever number the plug-in announces the change
# with; with CALL_LOG_LIBRARY (vst2_call_log.c built) loaded in the plug-in's place, the numbers of
# the plug-in's calls into Carla are checked too: each switch announced with audioMasterIOChanged
# (13), and no call in the whole session with a number of 100000 or more, which no VST 2.4 host
# knows. One "CHECK: ..." line each; exits 1 when one fails. Each wait ends after 20 s at most (a
# bound for a lost call, not a measure of speed: the plug-in reports within a few hundred blocks).
# Carla offers no bypass that reaches a VST2 plug-in: its "active" switch stops the plug-in
# (effStopProcess, effMainsChanged 0) and the host's output stays silent meanwhile; it never
# sends effSetBypass.
# Runs from the Carla folder (beside carla_host.py) through its run.sh, with a HOME of its own.
import ctypes, os, sys
from carla_host import *

fmt = sys.argv[1]
LIMITER = "Master Limit"
LATENCY_ON = 48  # 1 ms at 48 kHz
IO_CHANGED = 13
FIRST_UNKNOWN = 100000

call_log = None
if len(sys.argv) > 2:
    call_log = os.path.join(HOME, "vst2-calls.txt")
    os.environ["VST2_CALL_LOG_PLUGIN"] = PATHS[fmt]
    os.environ["VST2_CALL_LOG"] = call_log
    PATHS[fmt] = sys.argv[2]

def calls():
    if call_log is None: return []
    try:
        with open(call_log) as f: return [int(line) for line in f if line.strip()]
    except FileNotFoundError: return []

host.lib.carla_get_plugin_latency.argtypes = (ctypes.c_void_p, ctypes.c_uint)
host.lib.carla_get_plugin_latency.restype = ctypes.c_uint

init(rate=48000); add_source(); pid = add(fmt, "A"); idle(1.0)

def latency(): return host.lib.carla_get_plugin_latency(host.handle, pid)

names = [host.get_parameter_info(pid, i)["name"] for i in range(host.get_parameter_count(pid))]
limiter = names.index(LIMITER)

results = []
def check(what, ok):
    results.append(ok)
    log("CHECK: latency change: %s: %s" % (what, "ok" if ok else "FAILED"))

def wait_for(holds):
    for _ in range(200):
        if holds(): return True
        idle(0.1)
    return holds()

def switch(on):
    want = LATENCY_ON if on else 0
    announced = calls().count(IO_CHANGED)
    host.set_parameter_value(pid, limiter, 1.0 if on else 0.0)
    wait_for(lambda: latency() == want)
    check("limiter %s: Carla reports %d samples (want %d)" % ("on" if on else "off", latency(), want), latency() == want)
    if call_log:
        wait_for(lambda: calls().count(IO_CHANGED) > announced)
        check("limiter %s: announced with %d (audioMasterIOChanged) %d time(s)"
              % ("on" if on else "off", IO_CHANGED, calls().count(IO_CHANGED) - announced),
              calls().count(IO_CHANGED) > announced)

check("loaded with %d samples (want 0)" % latency(), latency() == 0)
switch(True)
switch(False)

host.remove_all_plugins(); idle(0.5); host.engine_close()
if call_log:
    seen = calls()
    unknown = sorted(set(op for op in seen if op >= FIRST_UNKNOWN))
    check("%d calls into the host; numbered %d or more: %s" % (len(seen), FIRST_UNKNOWN, unknown or "none"),
          len(seen) > 0 and not unknown)
log("DONE" if all(results) else "LATENCY CHANGE NOT LEARNED")
sys.exit(0 if all(results) else 1)
