#!/usr/bin/env python3
"""Checks the include lines of every room against the rooms' levels.

Reads the table of rooms and levels (rooms.txt at the top of the tree), then
each C and C++ file below the rooms that have a level, and fails on every
  #include "room/..."
that names a room of the same or a higher level than the file's own, a room
the table does not know, or the other system's folder of a room (linux/ and
win32/ never include each other). Each fault is printed as file:line. An
include without a folder ("name.h") is the file's own folder and always
allowed; <...> includes are the system's.

  check_includes.py [--root DIR] [--rooms FILE]
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = ('.c', '.cc', '.cpp', '.h', '.hpp', '.inc')
SYSTEMS = ('linux', 'win32', 'web')


def read_rooms(path):
    levels = {}
    with open(path, encoding='utf-8') as table:
        for number, line in enumerate(table, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            if len(words) != 2:
                sys.exit(f'{path}:{number}: expected "room level", got {line.strip()!r}')
            room, level = words
            levels[room] = None if level == 'any' else int(level)
    return levels


def system_of(parts):
    return parts[1] if len(parts) > 2 and parts[1] in SYSTEMS else None


def faults_of(root, relative, levels):
    parts = relative.split('/')
    room, level = parts[0], levels[parts[0]]
    own_system = system_of(parts)
    with open(os.path.join(root, relative), encoding='utf-8', errors='replace') as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match or '/' not in match.group(1):
                continue
            target = match.group(1).split('/')
            where = f'{relative}:{number}: includes "{match.group(1)}"'
            if target[0] not in levels:
                yield f'{where}: {target[0]}/ is no room of the table'
                continue
            if target[0] == room:
                other = system_of(target)
                if own_system and other and other != own_system:
                    yield f'{where}: {own_system}/ code never includes {other}/ code'
                continue
            other_level = levels[target[0]]
            if other_level is None:
                yield f'{where}: {target[0]}/ may use the rooms, not be used by them'
            elif other_level == level:
                yield f'{where}: {target[0]}/ stands beside {room}/ (level {level}); rooms of one level never include each other'
            elif other_level > level:
                yield f'{where}: {target[0]}/ (level {other_level}) stands above {room}/ (level {level})'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument('--root', default=os.path.normpath(os.path.join(here, '..', '..')))
    parser.add_argument('--rooms', default=None)
    args = parser.parse_args()
    levels = read_rooms(args.rooms or os.path.join(args.root, 'rooms.txt'))

    faults, files = [], 0
    for room in sorted(r for r, level in levels.items() if level is not None):
        top = os.path.join(args.root, room)
        for folder, _, names in os.walk(top):
            for name in sorted(names):
                if name.endswith(SOURCES):
                    relative = os.path.relpath(os.path.join(folder, name), args.root).replace(os.sep, '/')
                    files += 1
                    faults.extend(faults_of(args.root, relative, levels))
    # A source folder at the top that the table does not know has no level
    # (the build folders and node_modules/, where npm installs the browser
    # tests' packages, hold no source of ours).
    for entry in sorted(os.listdir(args.root)):
        path = os.path.join(args.root, entry)
        if entry in levels or entry.startswith(('.', 'build')) or entry == 'node_modules' or not os.path.isdir(path):
            continue
        if any(n.endswith(SOURCES) for _, _, names in os.walk(path) for n in names):
            faults.append(f'{entry}/: holds sources but is no room of the table')

    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include(s) break the rooms\' levels')
        return 1
    print(f'{files} files of {sum(1 for l in levels.values() if l is not None)} rooms include only their own room and lower ones')
    return 0


if __name__ == '__main__':
    sys.exit(main())
