#!/usr/bin/env python3
"""Doxygen input filter for the public header: its contracts are plain // comments, one block
right above each declaration, so the header reads well without tool markup. This turns such a
block into a /// comment and a trailing // comment into ///<, for Doxygen alone; section banners
("// ==== ...") and blocks followed by a blank line stay ordinary comments."""
import re
import sys

TRAILING = re.compile(r'^(\s*[^/\s].*?[,;{])(\s*)//\s?(.*)$')


def convert(lines):
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if re.match(r'^\s*//', line) and not re.match(r'^\s*// ====', line):
            j = i
            while j < len(lines) and re.match(r'^\s*//', lines[j]) \
                    and not re.match(r'^\s*// ====', lines[j]):
                j += 1
            attached = j < len(lines) and lines[j].strip() != '' \
                and not re.match(r'^\s*#\s*(include|pragma|if|endif|else)', lines[j])
            for k in range(i, j):
                out.append(re.sub(r'^(\s*)//', r'\1///', lines[k]) if attached else lines[k])
            i = j
            continue
        m = TRAILING.match(line)
        if m and '"' not in m.group(1):
            line = f'{m.group(1)}{m.group(2)}///< {m.group(3)}\n'
        out.append(line)
        i += 1
    return out


def document_file_and_namespace(lines):
    # Doxygen warns about undocumented declarations only inside a documented file and namespace.
    out = ['/** @file */\n']
    for line in lines:
        if line.startswith('namespace LmLib {'):
            out.append('/// Everything of the library.\n')
        out.append(line)
    return out


with open(sys.argv[1], encoding='utf-8') as f:
    sys.stdout.write(''.join(document_file_and_namespace(convert(f.readlines()))))
