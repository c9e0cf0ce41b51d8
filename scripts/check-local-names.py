#!/usr/bin/env python3
"""Fails when two sources of one target define the same file-local name (in
an unnamed namespace, or static at file scope). Unity batches put several
sources of a target into one translation unit: such names then clash, or,
worse, two functions of one name become overloads and a call silently takes
the other file's. Which sources share a batch changes as files are added, so
the names must be unique within the whole target.
Usage: check-local-names.py [source root]"""
import collections
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
os.chdir(root)


def target_of(rel):
    parts = rel.split('/')
    if len(parts) < 3 and parts[0] != 'fuzz':
        return None
    if parts[0] in ('src', 'tests'):
        if parts[1] == 'world' and len(parts) > 3:
            return '/'.join(parts[:3])
        return '/'.join(parts[:2])
    if parts[0] == 'tools':
        return '/'.join(parts[:2])
    if parts[0] == 'fuzz':
        return 'fuzz'
    return None


FUNC = re.compile(r'^(?:static\s+)?(?:inline\s+)?(?:constexpr\s+)?(?:template\s*<[^>]*>\s*)?'
                  r'[A-Za-z_][\w:<>,\s*&\[\]]*?[\s*&]([a-z_]\w*)\s*\((?!\*)')
TYPE = re.compile(r'^(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)')
ALIAS = re.compile(r'^using\s+(\w+)\s*=')
VAR = re.compile(r'^(?:static\s+)?(?:(?:constexpr|const|inline|thread_local)\s+)*'
                 r'[A-Za-z_][\w:<>,*&\s]*?[\s*&](\w+)\s*(?:=|\{|\[|;)')
KEYWORDS = {'main', 'operator', 'if', 'for', 'while', 'switch', 'return'}

names = collections.defaultdict(lambda: collections.defaultdict(list))
for top in ('src', 'tests', 'tools', 'fuzz'):
    for dirpath, _, files in os.walk(top):
        for f in sorted(files):
            if not f.endswith(('.cpp', '.c')):
                continue
            rel = os.path.join(dirpath, f)
            target = target_of(rel)
            if not target:
                continue
            scopes = []  # one entry a namespace: True when unnamed
            with open(rel, errors='replace') as src:
                for number, line in enumerate(src, 1):
                    text = line.rstrip('\n')
                    if re.match(r'^namespace\s*\{', text):
                        scopes.append(True)
                        continue
                    if re.match(r'^namespace\s+[\w:]+\s*\{', text):
                        scopes.append(False)
                        continue
                    if re.match(r'^\}\s*//\s*namespace', text) and scopes:
                        scopes.pop()
                        continue
                    if not text or text[0] in ' \t#/}':
                        continue
                    if not (any(scopes) or text.startswith('static ')):
                        continue
                    if text.startswith(('using namespace', 'namespace ')):
                        continue
                    m = FUNC.match(text) or TYPE.match(text) or ALIAS.match(text) or VAR.match(text)
                    if m and m.group(1) not in KEYWORDS:
                        names[target][m.group(1)].append((rel, number))

status = 0
for target in sorted(names):
    for name, places in sorted(names[target].items()):
        files = sorted({p for p, _ in places})
        if len(files) > 1:
            first = min(places)
            for rel, number in sorted(places):
                if rel != first[0]:
                    print(f'{rel}:{number}: file-local name {name} is also defined in {first[0]}:{first[1]};'
                          f' give it a name of its own (sources of {target} share unity batches)', file=sys.stderr)
                    status = 1
sys.exit(status)
