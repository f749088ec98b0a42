#!/usr/bin/env python3
"""Goal table of one peer-bench run: reads OUT_DIR/pass*/peers.tsv (written by peerbench's
run_peers.sh with our run lines labelled Ours-..., and optionally a second build's Base-...) and
prints, per goal, our figure, the peer's, the ratio, the goal and whether it is met. Each figure is
the median over the passes of each pass's median CPU ms per second of audio; a type's figure is its
cost over the default patch (the patch with the type on the low band's first unit, minus the
default patch). Usage: peer-bench-table.py OUT_DIR"""
import csv
import glob
import statistics
import sys

out_dir = sys.argv[1]
rows = {}
for f in sorted(glob.glob(out_dir + '/pass*/peers.tsv')):
    with open(f) as fh:
        for r in csv.DictReader(fh, delimiter='\t'):
            rows.setdefault(r['label'], []).append(float(r['ms_per_s_median']))
passes = max((len(v) for v in rows.values()), default=0)


def ms(label):
    return statistics.median(rows[label]) if label in rows else None


TYPES = ['SimpleDelay', 'PingPongDelay', 'ReverseDelay', 'MTapDelay', 'Haas', 'SVF', 'HPLP', 'Formant',
         'Comb', 'Chorus', 'Flanger', 'Phaser', 'TremoloPan', 'PitchShifter', 'FreqShifter', 'Lofi',
         'Overdrive', 'Clipper', 'Compressor', 'Gate', 'EnvShaper', 'Reverb']

# Each type's peer and the factor its cost over the default patch may reach: the category's peer,
# half the phaser peer, twice the bit crusher for the distortions; types that were already ahead
# of their peer stay ahead of it.
ART_DELAY, CALF_FILTER, CALF_FLANGER = 'LSP-art-delay-1tap-fb', 'Calf-Filter-LV2', 'Calf-Flanger-LV2'
PEER = {
    'SimpleDelay': (ART_DELAY, 1), 'PingPongDelay': (ART_DELAY, 1), 'ReverseDelay': (ART_DELAY, 1),
    'MTapDelay': (ART_DELAY, 1), 'Haas': (ART_DELAY, 1),
    'SVF': (CALF_FILTER, 1), 'HPLP': (CALF_FILTER, 1), 'Formant': (CALF_FILTER, 1), 'Comb': (CALF_FILTER, 1),
    'Chorus': (CALF_FLANGER, 1), 'Flanger': (CALF_FLANGER, 1), 'TremoloPan': (CALF_FLANGER, 1),
    'Phaser': ('Calf-Phaser-LV2', 0.5),
    'PitchShifter': ('DPF-MaPitchshift+7st', 1), 'FreqShifter': ('SWH-BodeShifter+100Hz-LV2', 1),
    'Lofi': ('DPF-MaBitcrush', 2), 'Overdrive': ('DPF-MaBitcrush', 2), 'Clipper': ('DPF-MaBitcrush', 2),
    'Compressor': ('IEM-OmniCompressor', 1), 'Gate': ('LSP-gate', 1), 'EnvShaper': ('IEM-OmniCompressor', 1),
    'Reverb': ('Dragonfly-Plate', 1),
}

have_base = 'Base-default' in rows


def over_default(who, label):
    a, d = ms(f'{who}-{label}'), ms(f'{who}-default')
    return None if a is None or d is None else a - d


def f(x, digits=2):
    return '–' if x is None else f'{x:.{digits}f}'


def ratio(a, b):
    return None if a is None or b is None or b <= 0 else a / b


table = []   # (what, ours, peer label, peer value, ratio ours, ratio base, goal text, limit)


def add(what, ours, peer_label, peer_value, base, limit, goal_text):
    table.append((what, ours, peer_label, peer_value, ratio(ours, peer_value), ratio(base, peer_value),
                  goal_text, limit))


split = ms('DPF-3BandSplitter')
add('default patch', ms('Ours-default'), 'DPF-3BandSplitter', split, ms('Base-default'), 2.0, '≤ 2×')
add('default patch', ms('Ours-default'), 'LSP-crossover-3band-noFFT', ms('LSP-crossover-3band-noFFT'),
    ms('Base-default'), None, '')
for k, t in enumerate(TYPES, start=1):
    peer, factor = PEER[t]
    label = f't{k:02d}-{t}'
    add(f'{t}: cost over default', over_default('Ours', label), peer, ms(peer), over_default('Base', label),
        float(factor), f'≤ {factor:g}×')
add('limiter: cost over default', over_default('Ours', 'limiter'), 'LSP-limiter', ms('LSP-limiter'),
    over_default('Base', 'limiter'), 1.0, '≤ 1×')

print(f'Goal table, {passes} passes (CPU ms per second of audio, 48 kHz, 512-sample stereo blocks,'
      ' median of the pass medians; lower is better)')
print()
head = '| what | ours ms/s | peer | peer ms/s | ratio |' + (' before |' if have_base else '') + ' goal | met |'
print(head)
print('|' + '---|' * (head.count('|') - 1))
for what, ours, peer, pv, r, rb, goal, limit in table:
    met = '' if limit is None or r is None else ('yes' if r <= limit else 'NO')
    cells = [what, f(ours), peer, f(pv), f(r)] + ([f(rb)] if have_base else []) + [goal, met]
    print('| ' + ' | '.join(cells) + ' |')

print()
print('| what | ratio |' + (' before |' if have_base else '') + ' goal | met |')
print('|---|---|' + ('---|' if have_base else '') + '---|---|')


def own_row(what, r, rb, limit, goal):
    met = '' if r is None or limit is None else ('yes' if r <= limit else 'NO')
    print('| ' + ' | '.join([what, f(r)] + ([f(rb)] if have_base else []) + [goal, met]) + ' |')


own_row('default patch, 32-sample blocks / 512', ratio(ms('Ours-default-b32'), ms('Ours-default')),
        ratio(ms('Base-default-b32'), ms('Base-default')), 1.25, '≤ 1.25×')


def net(label, floor):
    a, b = ms(label), ms(floor)
    return None if a is None or b is None else a - b


# The host's own cost per block (EmptyPass) is in every figure; net of it, the plug-in's own.
own_row('the same, net of the host floor (EmptyPass)',
        ratio(net('Ours-default-b32', 'EmptyPass-VST3-b32'), net('Ours-default', 'EmptyPass-VST3')),
        ratio(net('Base-default-b32', 'EmptyPass-VST3-b32'), net('Base-default', 'EmptyPass-VST3')), 1.25, '≤ 1.25×')
own_row('heavy patch, 32-sample blocks / 512', ratio(ms('Ours-heavy-b32'), ms('Ours-heavy')),
        ratio(ms('Base-heavy-b32'), ms('Base-heavy')), None, '')
if have_base:
    print(f'| heavy patch, ours / before ({f(ms("Ours-heavy"))} / {f(ms("Base-heavy"))} ms/s) | '
          f'{f(ratio(ms("Ours-heavy"), ms("Base-heavy")))} | | ≤ 0.60× | '
          f'{"yes" if ratio(ms("Ours-heavy"), ms("Base-heavy")) <= 0.6 else "NO"} |')
else:
    print(f'| heavy patch ({f(ms("Ours-heavy"))} ms/s): needs --base-ref | – | ≤ 0.60× of the base | |')

print()
print('Host floor (EmptyPass): '
      f'{f(ms("EmptyPass-VST3"), 3)} ms/s at 512-sample blocks, {f(ms("EmptyPass-VST3-b32"), 3)} ms/s at 32.')
