#!/usr/bin/env python3
"""Checks that the bad-input test covers the whole public header: every function LmLib.h
declares has a row in tests/system/public_bad_input_test.cpp (its name in quotes) or is listed
there under "Nothing to get wrong". A new public operation without either fails this check."""
import json
import re
import subprocess
import sys

header, table = sys.argv[1], sys.argv[2]
dump = subprocess.run(['clang++', '-std=c++17', '-fsyntax-only', '-Xclang', '-ast-dump=json',
                       '-Xclang', '-ast-dump-filter=LmLib', '-x', 'c++', header],
                      capture_output=True, text=True, check=True).stdout
declared = set()
decoder = json.JSONDecoder()
at = 0
while True:
    start = dump.find('{', at)
    if start < 0:
        break
    node, at = decoder.raw_decode(dump, start)
    stack = [node]
    while stack:
        n = stack.pop()
        if n.get('kind') == 'FunctionDecl':
            declared.add(n['name'])
        stack.extend(n.get('inner', []))

source = open(table, encoding='utf-8').read()
covered = set(re.findall(r'\{"(\w+)"', source))
listed = set()
block = re.search(r'// Nothing to get wrong:(.*?)\n\n', source, re.S)
if block:
    listed = set(re.findall(r'\w+', block.group(1)))
missing = sorted(declared - covered - listed)
unknown = sorted((covered | listed) - declared)
if missing:
    print('public operations without a bad-input row:', ' '.join(missing))
if unknown:
    print('rows or list entries that the header does not declare:', ' '.join(unknown))
print(f'{len(declared)} public operations, {len(covered & declared)} with rows, '
      f'{len(listed & declared)} listed as taking nothing to get wrong')
sys.exit(1 if missing or unknown else 0)
