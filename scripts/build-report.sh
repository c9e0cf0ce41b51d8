#!/usr/bin/env bash
# Where the build's time goes, from ninja's log of the last build of a tree:
# the slowest translation units, the compile time per top folder and the
# link time. Times are per step as ninja saw them (wall time of each
# compiler or linker run), so on a loaded machine they are upper bounds.
# Usage: build-report.sh [build folder] [how many units to list]
set -euo pipefail
dir="${1:-$(dirname "$0")/../build}"
top="${2:-25}"
log="$dir/.ninja_log"
[ -f "$log" ] || { echo "build-report: no ninja log in $dir (build it first)" >&2; exit 2; }

python3 - "$log" "$top" <<'EOF'
import re, sys
log, top = sys.argv[1], int(sys.argv[2])
steps = {}
with open(log) as f:
    for line in f:
        if line.startswith('#'):
            continue
        parts = line.rstrip('\n').split('\t')
        if len(parts) < 4:
            continue
        start, end, target = int(parts[0]), int(parts[1]), parts[3]
        # A rebuilt step appears again later in the log: the last entry holds.
        steps[target] = end - start

units, links, other = [], [], 0
for target, ms in steps.items():
    if target.endswith('.o'):
        units.append((ms, target))
    elif re.search(r'(\.a|\.so)$', target) or '/' not in target or target.startswith('bench_') \
            or target.startswith('test_') or target.startswith('fuzz'):
        links.append((ms, target))
    else:
        other += ms

def source_of(target):
    # CMakeFiles/<lib>.dir/<path to source>.o; unity units are
    # CMakeFiles/<lib>.dir/Unity/unity_N_cxx.cxx.o
    m = re.match(r'(?:.*/)?CMakeFiles/([^/]+)\.dir/(.*)\.o$', target)
    if not m:
        return target
    if m.group(2).startswith('Unity/'):
        return f'{m.group(1)}:{m.group(2)}'
    return m.group(2)

def folder_of(target):
    m = re.match(r'(?:.*/)?CMakeFiles/([^/]+)\.dir/(.*)\.o$', target)
    if not m:
        return 'other'
    lib, path = m.group(1), m.group(2)
    if path.startswith(('src/', 'tests/', 'fuzz/', 'tools/', 'bench/')):
        return path.split('/')[0]
    # Unity units and precompiled headers: by the target they belong to.
    if lib.startswith('test_') or lib == 'kv_test_support':
        return 'tests'
    if lib.startswith('bench_'):
        return 'bench'
    if lib.startswith('kv_fuzz') or lib.startswith('fuzz'):
        return 'fuzz'
    if lib in ('kv_tools', 'kvdata'):
        return 'tools'
    if lib.startswith('kv_') or lib == 'kelvora':
        return 'src'
    return 'other'

units.sort(reverse=True)
total = sum(ms for ms, _ in units)
print(f'{len(units)} translation units, {total / 1000:.0f} s of compiling in all')
print(f'\nThe {min(top, len(units))} slowest:')
for ms, target in units[:top]:
    print(f'  {ms / 1000:7.1f} s  {source_of(target)}')

per = {}
for ms, target in units:
    f = folder_of(target)
    n, t = per.get(f, (0, 0))
    per[f] = (n + 1, t + ms)
print('\nCompile time per folder:')
for f, (n, t) in sorted(per.items(), key=lambda kv: -kv[1][1]):
    share = 100 * t / total if total else 0
    print(f'  {f:6} {t / 1000:8.1f} s  {share:3.0f}%  ({n} units)')

link_total = sum(ms for ms, _ in links)
links.sort(reverse=True)
print(f'\nLinking: {link_total / 1000:.1f} s in {len(links)} steps; the slowest:')
for ms, target in links[:5]:
    print(f'  {ms / 1000:7.1f} s  {target}')
if other:
    print(f'\nOther steps: {other / 1000:.1f} s')
print(f'\nOn two cores: at least {(total + link_total) / 2000 / 60:.1f} min of building')
EOF
