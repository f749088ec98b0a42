# Summary of a mbfx_bench CSV file written with --benchmark_report_aggregates_only: reads the
# median rows and prints the whole plug-in's figures, the default patch per block size against
# 512-sample blocks, and each effect type's cost over the default patch. Used by bench.sh.

# Splits one CSV line into f[1..n]; quoted fields may hold commas.
function splitCsv(line, f,    n, i, c, inQuote, field) {
  n = 0; field = ""; inQuote = 0
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (c == "\"") inQuote = !inQuote
    else if (c == "," && !inQuote) { f[++n] = field; field = "" }
    else field = field c
  }
  f[++n] = field
  return n
}

BEGIN {
  split("Simple Delay|PingPong Delay|Reverse Delay|M-Tap Delay|Haas|SVF|HP/LP|Formant|Comb|Chorus|Flanger|Phaser|Tremolo/Pan|Pitch Shifter|Freq Shifter|Lofi|Overdrive|Clipper|Compressor|Gate|EnvShaper|Reverb", typeName, "|")
}

!header && /^name,/ {
  n = splitCsv($0, h)
  for (i = 1; i <= n; i++) col[h[i]] = i
  header = 1
  next
}

header {
  splitCsv($0, f)
  name = f[col["name"]]
  if (name !~ /_median$/) next
  sub(/_median$/, "", name)
  if (col["ms_per_s"] && f[col["ms_per_s"]] != "") ms[name] = f[col["ms_per_s"]] + 0
}

function show(label, key) {
  if (key in ms) printf "  %-58s %8.3f ms/s  %7.0fx real time\n", label, ms[key], 1000 / ms[key]
}

END {
  if (!header) { print "  (no results)"; exit }
  print "Whole plug-in, 512-sample blocks:"
  show("default patch", "BM_PluginDefaultPatch")
  show("all three bands active, pass-through units", "BM_PluginAllBandsActive")
  show("limiter on", "BM_PluginLimiterOn")
  show("limiter on, LFO and envelope follower on every band", "BM_PluginModulationActive")
  show("heavy patch (reverb, pitch shifter, chorus, limiter, LFO, env)", "BM_PluginHeavyPatch/512")
  show("heavy patch at 32-sample blocks", "BM_PluginHeavyPatch/32")
  if (("BM_PluginHeavyPatch/32" in ms) && ("BM_PluginHeavyPatch/512" in ms))
    printf "  %-58s %8.2f\n", "heavy patch 32 / 512", ms["BM_PluginHeavyPatch/32"] / ms["BM_PluginHeavyPatch/512"]

  base = "BM_PluginDefaultPatchBlockSize/512"
  if (base in ms) {
    print ""
    print "Default patch per block size (cost per second against 512-sample blocks):"
    split("32 64 128 512 2048", sizes, " ")
    for (i = 1; i <= 5; i++) {
      key = "BM_PluginDefaultPatchBlockSize/" sizes[i]
      if (key in ms) printf "  %5d samples %8.3f ms/s  %5.2f x\n", sizes[i], ms[key], ms[key] / ms[base]
    }
  }

  if ("BM_PluginDefaultPatch" in ms) {
    print ""
    print "Each effect type's cost over the default patch (on the low band's first unit):"
    for (t = 1; t <= 22; t++) {
      key = "BM_PluginTypeOnLowUnit/" t
      if (key in ms)
        printf "  %2d %-16s %8.3f ms/s  (patch %6.3f ms/s)\n", t, typeName[t], ms[key] - ms["BM_PluginDefaultPatch"], ms[key]
    }
  }
}
