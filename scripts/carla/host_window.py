# The host window that Carla opens for the editor of the plug-in named "A", shared by our scenarios.
import subprocess, sys
from carla_host import idle

def find_host_window(seconds=10.0):
    # A loaded machine may map the window well after the editor was asked for.
    for _ in range(int(seconds / 0.25)):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", r"^A \(GUI\)$"],
                               capture_output=True, text=True, timeout=30).stdout.split()
        if found: return int(found[0])
        idle(0.25)
    sys.exit("the editor's window never showed")
