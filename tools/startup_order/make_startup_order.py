#!/usr/bin/env python3
"""Writes app/startup_code.ld: the code sections of app.so that run while kelvora starts, for the
linker to lay out side by side at the front of the library's code (and the read-only data the
start reads, at the front of the library's read-only data).

Started, kelvora runs about 2 500 of the library's functions, some 700 KB of code, spread over all
of its 15 MB of code. The kernel maps the pages around each page a process touches, so the start
left 8.5-9 MB of the library's code resident. Laid out together, the sections that hold those
functions fill 2.1-2.3 MB where each object's code is one section (the tests' build), and about
0.6 MB in the Release build, which gives each function a section of its own (app/CMakeLists.txt);
there the start leaves about 2.2 MB of the code resident.

Inputs, for each build recorded (the list in the repository holds what ran in the tests' build,
build/, and in a Release build):
  callgrind output of a start, under Xvfb, some six seconds from the exec:
    valgrind --tool=callgrind --demangle=no --compress-strings=no --compress-pos=no \\
        --callgrind-out-file=cg.out build/out/kelvora
  the link map of that app.so: its link command (ninja -C build -t commands out/data/app.so)
    run again with -Wl,-Map,app.map added;
  nm of that app.so: nm build/out/data/app.so > app.nm
usage: make_startup_order.py cg.out app.map app.nm [cg.out app.map app.nm ...] > app/startup_code.ld
  (several builds, say RelWithDebInfo and Release, or several starts, say a first start and a
  signed-in user's: the script lists what ran in any of them)

The sections come in the order of the starts given: first what the first one ran, then what
each later one added. A first start and a signed-in start share most of their code, so given in
that order the first start touches only the front of the layout, and the signed-in start the
front and what follows it.

The callgrind list misses functions that several objects define under one name, the compiler's
local copies (".isra", ".constprop", "_M_erase" of one map type in many objects): the script
keeps those only for the object built from the file they ran in, and a copy made from a header
names the header. Each start's page faults name them exactly, by address:
    perf record -e minor-faults -c 1 -d -o faults.data build-bench/out/kelvora
    perf script -i faults.data --show-mmap-events -F ip,addr,dso > faults.txt
given with the link map of the same app.so as "--faults faults.txt app.map". Each round of that
finds the first function touched in each stretch of the library the kernel maps at once; lay them
out, link, and record again until a round adds nothing (four or five rounds).
The same faults name the read-only data a start reads, which is laid out the same way.
"--extend app/startup_code.ld" keeps what the present layout lists, before what is added.

A function added later and not listed stays where it always was; a listed section that no longer
exists matches nothing. Either way the library links and runs the same.
"""
import bisect
import re
import sys

# Sections the default linker script already groups at the front of the code. Cold parts
# (.text.unlikely) are not among them: the default script gathers every function's cold part
# there, so one that a start runs is laid out with the rest of the start.
GROUPED = (".text.startup", ".text.hot", ".text.exit")


def executed_functions(callgrind_out):
    """{mangled name: source file names} of the functions that ran.

    Every function callgrind names counts, whatever object it gives: it names the object of
    many of app.so's functions "???" (and a recursive call's context "name'2"), and the
    library's own symbol table (nm) decides which names are its functions."""
    names, fl = {}, ""
    with open(callgrind_out, errors="replace") as f:
        for line in f:
            if line.startswith("fl="):
                fl = line[3:].strip().rsplit("/", 1)[-1]
            elif line.startswith("fn="):
                names.setdefault(line[3:].strip().split("'")[0], set()).add(fl)
    return names


def text_input_sections(link_map, kind=".text"):
    """(address, size, section, input file) of every code input section of the link (with
    kind ".rodata", of every read-only data input section)."""
    out, pending, inside = [], None, False
    with open(link_map, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if re.match(r"^\.\S", line):
                inside = line.startswith(kind)
                continue
            if not inside:
                continue
            m = re.match(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)$", line)
            if m:
                out.append((int(m[2], 16), int(m[3], 16), m[1], m[4]))
                pending = None
                continue
            m = re.match(r"^ (\.\S+)$", line)
            if m:
                pending = m[1]
                continue
            m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)$", line)
            if m and pending:
                out.append((int(m[1], 16), int(m[2], 16), pending, m[3]))
                pending = None
    return sorted(s for s in out if s[1] > 0 and s[2].startswith(kind))


def object_name(input_file):
    m = re.match(r"^.*\(([^)]+)\)$", input_file)
    return m[1] if m else input_file.rsplit("/", 1)[-1]


def file_pattern(input_file):
    # "app/libkl_cloud.a(firebase_controller.cpp.o)" -> "*libkl_cloud.a:firebase_controller.cpp.o"
    m = re.match(r"^(?:.*/)?([^/(]+\.a)\(([^)]+)\)$", input_file)
    if m:
        return f"*{m[1]}:{m[2]}"
    return "*" + input_file.rsplit("/", 1)[-1]


def startup_sections(callgrind_out, link_map, nm_output):
    """The code input sections that held a function the recorded start ran."""
    names = executed_functions(callgrind_out)
    sections = text_input_sections(link_map)
    starts = [s[0] for s in sections]
    with open(nm_output) as f:
        symbols = [p for p in (line.split() for line in f) if len(p) == 3 and p[1] in "tTwW"]
    count = {}
    for parts in symbols:
        count[parts[2]] = count.get(parts[2], 0) + 1
    used = {}
    for parts in symbols:
        if parts[2] not in names:
            continue
        address = int(parts[0], 16)
        k = bisect.bisect_right(starts, address) - 1
        if k < 0 or not sections[k][0] <= address < sections[k][0] + sections[k][1]:
            continue
        # A name that several objects define (a static function, an atexit destructor) counts
        # only in the object built from the source file the function ran in.
        if count[parts[2]] > 1 and not any(
            object_name(sections[k][3]).startswith(fl + ".") for fl in names[parts[2]]
        ):
            continue
        used[k] = sections[k]
    return used.values()


def faulted_sections(perf_script, link_map, kind=".text"):
    """The code input sections that a recorded start's page faults landed in (with kind
    ".rodata", the read-only data ones).

    perf prints each fault's data address, then its instruction's: where both are the same
    address in app.so's code, the fault was the fetch of that code."""
    sections = text_input_sections(link_map, kind)
    starts = [s[0] for s in sections]
    maps, used = [], {}
    with open(perf_script, errors="replace") as f:
        for line in f:
            if "PERF_RECORD_MMAP" in line:
                m = re.search(
                    r"\[(0x[0-9a-f]+)\((0x[0-9a-f]+)\) @ (0x[0-9a-f]+|\d+) .*\]: (r-xp|r--p) \S*app\.so$",
                    line.strip(),
                )
                if m and (m[4] == "r-xp") == (kind == ".text"):
                    maps.append((int(m[1], 16), int(m[2], 16), int(m[3], 0)))
                continue
            fields = re.findall(r"(?:^|\s)([0-9a-f]{6,16})(?=\s)", line)
            if len(fields) < 2 or (kind == ".text" and fields[0] != fields[1]):
                continue
            address = int(fields[0], 16)
            for start, size, file_offset in maps:
                if not start <= address < start + size:
                    continue
                offset = address - start + file_offset
                k = bisect.bisect_right(starts, offset) - 1
                if k >= 0 and sections[k][0] <= offset < sections[k][0] + sections[k][1]:
                    used[k] = sections[k]
    return used.values()


def listed(layout):
    """What a layout this script wrote lists: (its name statements as written, the section
    names in them, object patterns, object sections)."""
    kept, names, by_file, by_object, data_objects = [], set(), set(), set(), set()
    in_data = False
    with open(layout) as f:
        for line in f:
            line = line.strip()
            if line.startswith("INSERT BEFORE .text"):
                in_data = True
                continue
            if in_data:
                m = re.match(r"^(\*\S+\.o)\((\.rodata\S*)\)$", line)
                if m:
                    data_objects.add(f"{m[1]}({m[2]})")
                continue
            m = re.match(r"^(\*\S+)\(\.text\)$", line)
            if m:
                by_file.add(m[1])
                continue
            m = re.match(r"^(\*\S+)\((\.text\S+)\)$", line)
            if m:
                by_object.add(f"{m[1]}({m[2]})")
                continue
            m = re.match(r"^\*\((.*)\)$", line)
            if m:
                kept.append(line)
                names.update(m[1].split())
    return kept, names, by_file, by_object, data_objects


def main():
    args = sys.argv[1:]
    groups, by_file, by_object, by_data, faults, kept = [], set(), set(), set(), [], []
    while args and args[0].startswith("--"):
        if args[0] == "--extend" and len(args) > 1:
            kept, names, files, objects, data = listed(args[1])
            by_data |= data
            groups.append(names)
            by_file |= files
            by_object |= objects
            args = args[2:]
        elif args[0] == "--faults" and len(args) > 2:
            faults.append((args[1], args[2]))
            args = args[3:]
        else:
            sys.exit(__doc__)
    if (not args and not faults and not kept) or len(args) % 3:
        sys.exit(__doc__)
    for i in range(0, len(args), 3):
        by_name = set()
        collect(startup_sections(*args[i : i + 3]), by_name, by_file)
        groups.append(by_name - set().union(*groups))
    listed_names = set().union(*groups)
    for perf_script, link_map in faults:
        for _, _, name, input_file in faulted_sections(perf_script, link_map):
            if not (input_file.startswith("app/") or "/app/" in input_file):
                continue
            if name.startswith(GROUPED) or name == ".text" or name in listed_names:
                continue
            by_object.add(f"{file_pattern(input_file)}({name})")
        for _, _, name, input_file in faulted_sections(perf_script, link_map, ".rodata"):
            if not (input_file.startswith("app/") or "/app/" in input_file):
                continue
            if name.startswith((".rodata._ZTS", ".rodata._ZN9QtPrivate16QMetaTypeForType")):
                continue
            by_data.add(f"{file_pattern(input_file)}({name})")
    # What the present layout holds keeps its order; what is new follows it.
    write(groups[1:] if kept else groups, by_file, by_object, kept, by_data)


def collect(sections, by_name, by_file):
    for _, _, name, input_file in sections:
        if not (input_file.startswith("app/") or "/app/" in input_file):
            continue
        if name.startswith(GROUPED):
            continue
        if name == ".text":
            by_file.add(file_pattern(input_file))
        else:
            by_name.add(name)


def write(groups, by_file, by_object=(), kept=(), by_data=()):
    """groups: the function sections of each start, in the order they are laid out; by_object:
    sections named with the object that holds them, after the rest; kept: statements of the
    present layout, laid out first as they are."""
    print("/* Generated by tools/startup_order/make_startup_order.py: the code that runs while")
    print("   kelvora starts, and the read-only data it reads, laid out together at the front of")
    print("   app.so's code and of its read-only data. */")
    print("SECTIONS\n{\n  .text.kl_startup :\n  {")
    for pattern in sorted(by_file):
        print(f"    {pattern}(.text)")
    for statement in kept:
        print(f"    {statement}")
    for by_name in groups:
        names_sorted = sorted(by_name)
        for i in range(0, len(names_sorted), 8):
            print("    *(" + " ".join(names_sorted[i : i + 8]) + ")")
    for pattern in sorted(by_object):
        print(f"    {pattern}")
    print("  }\n}\nINSERT BEFORE .text;")
    # The read-only data a start reads (its string literals, constants, the compiled QML of its
    # pages, the resource trees that every resource lookup walks), by the object that holds
    # it, and the names of types (each a section of its own), which a start compares and
    # registers from all over the library: laid out together, as the code is.
    print("SECTIONS\n{\n  .rodata.kl_startup :\n  {")
    for pattern in sorted(by_data):
        print(f"    {pattern}")
    print("    *(.rodata._ZTS*)")
    print("    *(.rodata._ZN9QtPrivate16QMetaTypeForType*)")
    print("  }\n}\nINSERT BEFORE .rodata;")


if __name__ == "__main__":
    main()
