#!/usr/bin/env python3
"""Checks the layering of src/ in one pass over its files. Fails when
- a folder includes a header of a folder later in the order of KV_FOLDERS
  (CMakeLists.txt); an entry of KV_PEER_FOLDERS (`world`, `play`) is a rank
  whose peers, its subfolders, include each other;
- a rank holds a file outside its peers' folders, or a folder that is not
  one of its peers (KV_PEERS_<rank>);
- a header of a peer (src/<rank>/<peer>/, at any depth) includes from
  another peer of its rank anything but that peer's <peer>_types.h (sources
  include what they use), or the header of a class that one of its classes
  derives from (named after the file, as every class is);
- a header of the system layers (SDL, OpenGL, OpenAL, MojoShader, ALSA,
  Linux, POSIX) is included outside src/platform/ (OpenAL and freealut also
  in src/audio/);
- a seam slot (KV_SEAM) still starts with a stand-in while the folder it
  calls holds sources: the slot must then be required and wired.
src/main.cpp and src/wiring.cpp, tests/, tools/, bench/ and fuzz/ may
include anything.
Usage: check-layers.py [source root]"""
import os
import re
import sys

SYSTEM_POSIX = (r'unistd\.h|sys/|pthread\.h|dlfcn\.h|fcntl\.h|dirent\.h|signal\.h|ucontext\.h|execinfo\.h|poll\.h'
                r'|netinet/|arpa/|netdb\.h|termios\.h|semaphore\.h|sched\.h|spawn\.h|strings\.h|glob\.h|pwd\.h')
SYSTEM_ANY = r'SDL|GL/|GLES|EGL/|mojoshader|alsa/|linux/|' + SYSTEM_POSIX
SYSTEM_AUDIO = r'AL/|alut\.h'

INCLUDE = re.compile(r'\s*#\s*include\s*"([^/"]+)/([^"]*)')
SYSTEM_OUTSIDE_AUDIO = re.compile(r'\s*#\s*include\s*<(' + SYSTEM_ANY + '|' + SYSTEM_AUDIO + ')')
SYSTEM_IN_AUDIO = re.compile(r'\s*#\s*include\s*<(' + SYSTEM_ANY + ')')
SEAM = re.compile(r'^[ \t]*KV_SEAM[ \t]*\(([^)]*)\)', re.M)
FOLDER = re.compile(r'"([a-z0-9_]+(?:/[a-z0-9_]+)*)"$')


def cmake_list(text, name):
    found = re.search(r'^\s*set\(' + re.escape(name) + r'\b([^)]*)\)', text, re.M)
    return found.group(1).split() if found else []


def kv_folders():
    """The folder order and the ranks with their peers."""
    try:
        with open('CMakeLists.txt', encoding='utf-8', errors='replace') as f:
            text = f.read()
    except OSError:
        text = ''
    folders = cmake_list(text, 'KV_FOLDERS')
    if not folders:
        print('check-layers: no KV_FOLDERS list in CMakeLists.txt', file=sys.stderr)
        sys.exit(2)
    ranks = {}
    for rank in cmake_list(text, 'KV_PEER_FOLDERS'):
        peers = cmake_list(text, 'KV_PEERS_' + rank)
        if rank not in folders or not peers:
            print(f'check-layers: the rank {rank} needs an entry in KV_FOLDERS and a KV_PEERS_{rank} list',
                  file=sys.stderr)
            sys.exit(2)
        ranks[rank] = set(peers)
    return folders, ranks


def source_files():
    files = []
    for top, _, names in os.walk('src'):
        files += [os.path.join(top, n) for n in names if n.endswith(('.h', '.cpp', '.c'))]
    return sorted(f.replace(os.sep, '/') for f in files)


def folders_with_sources(files):
    """Every folder under src/ that holds a source, at any depth."""
    held = set()
    for file in files:
        if file.endswith(('.cpp', '.c')):
            parts = file.split('/')[1:-1]
            held.update('/'.join(parts[:n]) for n in range(1, len(parts) + 1))
    return held


def derives_from(lines, header):
    """True when a class of the lines derives from the class the header is named after."""
    base = ''.join(word.capitalize() for word in os.path.splitext(os.path.basename(header))[0].split('_'))
    pattern = re.compile(r'\bpublic\s+' + re.escape(base) + r'\b')
    return any(pattern.search(line) for line in lines)


def check_includes(file, folder, lines, rank, ranks, problems):
    own = rank[folder]
    parts = file.split('/')
    # The peer of a rank's header, which knows the other peers by their types only.
    peer_header = parts[2] if folder in ranks and len(parts) > 3 and file.endswith('.h') else None
    for number, line in enumerate(lines, 1):
        found = INCLUDE.match(line)
        if not found:
            continue
        target, rest = found.groups()
        other = rank.get(target)
        if other is not None and other > own:
            problems.append(f'{file}:{number}: {folder} includes a header of the later folder {target}')
        if peer_header and target == folder:
            peer, _, name = rest.partition('/')
            if peer != peer_header and name != f'{peer}_types.h' and not derives_from(lines, name):
                problems.append(f'{file}:{number}: a header of {folder}/{peer_header} includes {target}/{rest}; '
                                f'from a peer a header includes only {folder}/{peer}/{peer}_types.h')


def check_rank_place(file, folder, ranks, problems):
    """A rank holds its peers' folders and nothing else; False when the file is misplaced."""
    if folder not in ranks:
        return True
    parts = file.split('/')
    if len(parts) == 3:
        problems.append(f'{file}: a file directly in src/{folder}/; it belongs in one of its peers '
                        f'({", ".join(sorted(ranks[folder]))})')
        return False
    if parts[2] not in ranks[folder]:
        problems.append(f'{file}: src/{folder}/{parts[2]}/ is not a peer of the {folder} rank '
                        f'(KV_PEERS_{folder}: {" ".join(sorted(ranks[folder]))})')
        return False
    return True


def check_system(file, folder, lines, problems):
    if folder == 'platform':
        return
    forbidden = SYSTEM_IN_AUDIO if folder == 'audio' else SYSTEM_OUTSIDE_AUDIO
    for number, line in enumerate(lines, 1):
        if forbidden.match(line):
            problems.append(f'{file}:{number}: system header outside src/platform: {line.lstrip()}')


def check_seams(file, folder, text, rank, ranks, held, problems):
    """A slot's default is the caller's to see: for a callee in the caller's
    folder or below it is the real one, for a later callee a stand-in."""
    for found in SEAM.finditer(text):
        number = text.count('\n', 0, found.start()) + 1
        args = [a.strip() for a in found.group(1).split(',')]
        where = f'{file}:{number}: seam {args[0]}'
        if len(args) != 5:
            problems.append(f'{where}: KV_SEAM takes the seam, accessor, installer, default and called folder')
            continue
        callee = FOLDER.match(args[4])
        if not callee:
            problems.append(f'{where}: the called folder {args[4]} is not a quoted path under src/')
            continue
        callee = callee.group(1)
        top, _, rest = callee.partition('/')
        if top not in rank:
            problems.append(f'{where}: the called folder {callee} is not in KV_FOLDERS')
        elif top in ranks and rest.split('/')[0] not in ranks[top]:
            problems.append(f'{where}: the called folder {callee} is not a peer of the {top} rank (KV_PEERS_{top})')
        elif rank.get(top, len(rank)) > rank[folder] and callee in held:
            problems.append(f'{where} still starts with its stand-in {args[3]} while src/{callee} holds sources: '
                            f'make the slot required and install the real one in src/wiring.cpp')


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    os.chdir(root)
    folders, ranks = kv_folders()
    rank = {f: i for i, f in enumerate(folders)}
    files = source_files()
    held = folders_with_sources(files)
    problems = []
    for file in files:
        parts = file.split('/')
        if len(parts) < 3:
            continue  # src/main.cpp, src/wiring.cpp
        folder = parts[1]
        if folder not in rank:
            problems.append(f"{file}: folder '{folder}' is not in KV_FOLDERS")
            continue
        if not check_rank_place(file, folder, ranks, problems):
            continue
        with open(file, encoding='utf-8', errors='replace') as f:
            text = f.read()
        lines = text.split('\n')
        check_includes(file, folder, lines, rank, ranks, problems)
        check_system(file, folder, lines, problems)
        if 'KV_SEAM' in text:
            check_seams(file, folder, text, rank, ranks, held, problems)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
