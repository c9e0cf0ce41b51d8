#!/usr/bin/env python3
"""The layering checker's own cases: each rule fails on a small tree with
its message, and a tree that keeps every rule passes. Run by scripts/test.sh
before the checker looks at the real tree.
Usage: check-layers-test.py"""
import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check-layers.py')

CMAKE = '''set(KV_FOLDERS
  platform core app api game world view play cityedit crash)
set(KV_PEER_FOLDERS world play)
set(KV_PEERS_world city firm)
set(KV_PEERS_play script save panels)
'''

# A tree that keeps every rule: peers that know each other by their types,
# a header deriving from a peer's class, sources that include what they use,
# a slot to a peer that has no sources yet, a required slot to one that has.
GOOD = {
    'src/platform/file.cpp': '#include <unistd.h>\n',
    'src/core/seam.h': '#pragma once\n',
    'src/app/seams/seams.cpp': '#include "core/seam.h"\n'
                               'KV_SEAM(SaveSeam, save_seam, install_save_seam, NullSaveSeam, "play/save")\n'
                               'KV_REQUIRED_SEAM(ScriptSeam, script_seam, install_script_seam)\n',
    'src/api/apis.cpp': 'KV_SEAM(CrashSeam, crash_seam, install_crash_seam, NullCrashSeam, "crash")\n',
    'src/world/city/building.h': '#pragma once\n',
    'src/world/city/city_types.h': '#pragma once\n',
    'src/world/firm/firm.h': '#include "world/city/building.h"\nclass Firm : public Building {};\n',
    'src/world/firm/firm.cpp': '#include "world/firm/firm.h"\n#include "world/city/building.h"\n',
    'src/play/script/script_types.h': '#pragma once\n',
    'src/play/script/script.cpp': '#include "play/panels/manage/panel.h"\n#include "world/firm/firm.h"\n',
    'src/play/panels/panels_types.h': '#pragma once\n',
    'src/play/panels/manage/panel.h': '#include "play/script/script_types.h"\n#include "play/panels/panels_types.h"\n',
    'src/play/panels/manage/panel.cpp': '#include "play/script/script.h"\n',
    'src/cityedit/edit.cpp': '#include "play/panels/manage/panel.h"\n',
    'src/main.cpp': '#include "crash/crash.h"\n',
}

# Each case: what it changes in the good tree, and a piece of the message it must give.
CASES = [
    ('an include of a later folder',
     {'src/game/clock.cpp': '#include "play/script/script_types.h"\n'},
     'game includes a header of the later folder play'),
    ('a world header including a peer class header',
     {'src/world/firm/stock.h': '#include "world/city/building.h"\nclass Stock {};\n'},
     'a header of world/firm includes world/city/building.h'),
    ('a play header including a peer class header',
     {'src/play/save/save_file.h': '#include "play/panels/manage/panel.h"\n'},
     'a header of play/save includes play/panels/manage/panel.h'),
    ('a system header outside the platform',
     {'src/play/save/save_file.cpp': '#include <SDL.h>\n'},
     'system header outside src/platform'),
    ('a slot on its stand-in once its folder has sources',
     {'src/play/save/save.cpp': '\n'},
     'seam SaveSeam still starts with its stand-in NullSaveSeam while src/play/save holds sources'),
    ('a slot naming a folder that is no longer in the order',
     {'src/app/seams/more.cpp': 'KV_SEAM(PanelSeam, panel_seam, install_panel_seam, NullPanelSeam, "panels")\n'},
     'the called folder panels is not in KV_FOLDERS'),
    ('a slot naming a folder of a rank that is not one of its peers',
     {'src/app/seams/more.cpp': 'KV_SEAM(PanelSeam, panel_seam, install_panel_seam, NullPanelSeam, "play/panel")\n'},
     'the called folder play/panel is not a peer of the play rank'),
    ('a folder under a rank that is not one of its peers',
     {'src/play/contest/contest.cpp': '\n'},
     'src/play/contest/ is not a peer of the play rank'),
    ('a source directly in a rank',
     {'src/play/loose.cpp': '\n'},
     'a file directly in src/play/'),
]


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, 'CMakeLists.txt'), 'w', encoding='utf-8') as f:
            f.write(CMAKE)
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stderr


def main():
    failures = []
    code, out = run(GOOD)
    if code != 0:
        failures.append(f'the good tree failed:\n{out}')
    for name, change, message in CASES:
        code, out = run({**GOOD, **change})
        if code != 1 or message not in out:
            failures.append(f'{name}: exit {code}, expected 1 with "{message}"; it printed:\n{out}')
    for failure in failures:
        print('check-layers-test: ' + failure, file=sys.stderr)
    if not failures:
        print(f'check-layers-test: the good tree and all {len(CASES)} broken ones are judged right')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
