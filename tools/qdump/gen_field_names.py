#!/usr/bin/env python3
"""Writes FieldNames.inc, the chunk-id-to-field-name table of the dump tool,
from the record classes' DescribeField: the game files' records in src/data,
which must all be read, and the saved game's in src/main, src/world and
src/script, where a chunk whose form is not recognised keeps its number as
its name. The build runs it whenever a record source changes:
    python3 tools/qdump/gen_field_names.py SOURCE_DIR OUTPUT"""
import glob
import os
import re
import sys

# The game files' records first; a saved game's records after them.
SOURCE_FOLDERS = ('data', 'main', 'world', 'script')

SPECIAL_COUNT = {'UsableByTable': ('UsableByCount', 'UsableBy'),
                 'TerrainFlags': ('TerrainCount', 'TerrainFlags')}


def table_names(table):
    if table in SPECIAL_COUNT:
        return SPECIAL_COUNT[table]
    stem = table[:-1] if table.endswith('s') else table
    return stem + 'Count', table


def from_switch(body, strict=True):
    rows = []
    for cid, stmt in re.findall(r'case (\d+):\s*(.*?)(?:break;|return;)', body, re.S):
        stmt = ' '.join(stmt.split())
        m = re.search(r'(\w+)\.Describe(Count|Bytes)\(', stmt)
        if m:
            count, data = table_names(m.group(1))
            rows.append((int(cid), count if m.group(2) == 'Count' else data))
            continue
        m = re.search(r'DescribeScriptSize\(', stmt)
        if m:
            rows.append((int(cid), 'ScriptSize'))
            continue
        m = re.search(r'DescribeScript\(', stmt)
        if m:
            rows.append((int(cid), 'Script'))
            continue
        m = re.search(r'DescribeLayer\((\w+)', stmt)
        if m:
            rows.append((int(cid), m.group(1)))
            continue
        m = re.search(r'Set\w+\(&?(\w+)', stmt)
        if m:
            name = m.group(1)
            if name == 'InitialEquipmentData':
                name = 'InitialEquipment'
            rows.append((int(cid), name))
            continue
        if strict:
            sys.exit('cannot read case %s: %s' % (cid, stmt))
    return rows


def member_list(src, array):
    m = re.search(array + r'\[\w*\]\s*=\s*\{(.*?)\};', src, re.S)
    return re.findall(r'::(\w+)', m.group(1))


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: gen_field_names.py SOURCE_DIR OUTPUT')
    source_dir, output = sys.argv[1], sys.argv[2]
    classes = {}
    for folder in SOURCE_FOLDERS:
        for f in sorted(glob.glob(os.path.join(source_dir, 'src', folder, '*.cpp'))):
            with open(f) as fh:
                src = fh.read()
            for m in re.finditer(r'void (\w+)::DescribeField\([^)]*\)\s*\{(.*?)\n\}', src, re.S):
                classes[m.group(1)] = (src, m.group(2), folder == 'data')

    out = {}
    for cls, (src, body, strict) in classes.items():
        rows = from_switch(body, strict)
        if cls == 'TQorSystem':
            for i, n in enumerate(member_list(src, 'kMusic')):
                rows.append((31 + i, n))
            for i, n in enumerate(member_list(src, 'kSound')):
                rows.append((41 + i, n))
            for i, n in enumerate(member_list(src, 'kTransition')):
                rows.append((61 + i, n))
        elif cls == 'TQorTestPlayerItem':
            rows += [(11 + i, 'Equipment[%d]' % i) for i in range(5)]
        elif cls == 'TQorMapStartPosition':
            names = ['PartyMapId', 'PartyX', 'PartyY', 'BoatMapId', 'BoatX', 'BoatY', 'ShipMapId',
                     'ShipX', 'ShipY', 'AirshipMapId', 'AirshipX', 'AirshipY']
            rows = [(10 * (i // 3) + i % 3 + 1, n) for i, n in enumerate(names)]
        elif cls == 'TQorVocabulary':
            battle = re.findall(r'&TQorVocabulary::(\w+),', src.split('kBattleFields')[1].split('};')[0])
            rows = [(1 + i, n) for i, n in enumerate(battle)]
            shop = re.findall(r'::(\w+)', src.split('kShopFields')[1].split('};')[0])
            firsts = [int(x) for x in re.search(r'kShopFirstChunk\[[^\]]*\] = \{([^}]*)\}', src).group(1).split(',')]
            for s, first in enumerate(firsts):
                rows += [(first + i, 'Shop%d.%s' % (s + 1, n)) for i, n in enumerate(shop)]
            inn = re.findall(r'::(\w+)', src.split('kInnFields')[1].split('};')[0])
            firsts = [int(x) for x in re.search(r'kInnFirstChunk\[[^\]]*\] = \{([^}]*)\}', src).group(1).split(',')]
            for s, first in enumerate(firsts):
                rows += [(first + i, 'Inn%d.%s' % (s + 1, n)) for i, n in enumerate(inn)]
            rows += [(int(i), n) for i, n in re.findall(r'\{(\d+), &TQorVocabulary::(\w+)\}', src)]
        elif not rows:
            m = re.search(r'if \(id == (\d+)\) v\.Set\w+\(&?(\w+)', body)
            if m:
                rows = [(int(m.group(1)), m.group(2))]
            elif re.search(r'SetString\(&Name', body):
                rows = [(1, 'Name')]
            elif strict:
                sys.exit('no chunks found for ' + cls)
        out[cls] = sorted(set(rows))

    lines = ['// Generated by tools/qdump/gen_field_names.py from the record classes; do not edit.']
    for cls in sorted(out):
        for cid, name in out[cls]:
            lines.append('{"%s", %d, "%s"},' % (cls, cid, name))
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output + '.tmp', 'w') as fh:
        fh.write('\n'.join(lines) + '\n')
    os.replace(output + '.tmp', output)


main()
