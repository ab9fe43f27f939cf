#!/usr/bin/python3
"""Checks the built Windows executable as a user's Windows will see it.

    pe_check.py --machine i386|x86_64 --version 1.0.0.0 morvane.exe

- the machine (i386: a PE32 file; x86_64: PE32+) and the GUI subsystem;
- it imports DLLs that ship with Windows only: no run-time DLL of the compiler
  (libstdc++, libgcc, winpthread), nothing of the Universal CRT;
- the version resource: fixed file and product version, a string table for
  Simplified Chinese (0x0804, UTF-16) with ProductName "Morvane" and both
  version texts, and the matching translation entry;
- exactly one icon, holding one 32 x 32 image with 24-bit colour;
- the manifest (common controls 6, system DPI aware, run as invoker) and the
  embedded background picture;
- it is stripped: no debugging section and no symbol table (the linker's
  debugging information would more than double the file's size).

Every violation is reported on its own line; the exit status is 1 if there
was any. Runs on Debian's own python3, which has python3-pefile.
"""
import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree

try:
    import pefile
except ImportError:
    sys.exit("pe_check: the python3-pefile package is missing (scripts/install-deps.sh installs it)")

MACHINES = {"i386": (0x14C, 0x10B, "PE32"), "x86_64": (0x8664, 0x20B, "PE32+")}

# DLLs that every Windows from 7 on has in its system folder.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "gdiplus.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll",
    "version.dll", "windowscodecs.dll",
}
COMPILER_RUNTIME_PREFIXES = ("libstdc++", "libgcc", "libwinpthread", "libssp", "libgomp", "libatomic")

RT_ICON, RT_GROUP_ICON, RT_RCDATA, RT_MANIFEST = 3, 14, 10, 24
BACKGROUND_ID = 101
LANGUAGE_BLOCK = "080404B0"


def resources(pe, type_id):
    """(name, language, bytes) of every resource of a type."""
    found = []
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in root.entries if root else []:
        if kind.id != type_id:
            continue
        for name in kind.directory.entries:
            key = name.id if name.name is None else str(name.name)
            for language in name.directory.entries:
                data = language.data.struct
                found.append((key, language.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


def check_header(pe, machine, problems):
    want_machine, want_magic, kind = MACHINES[machine]
    if pe.FILE_HEADER.Machine != want_machine:
        problems.append(f"machine is 0x{pe.FILE_HEADER.Machine:x}, expected 0x{want_machine:x} ({machine})")
    if pe.OPTIONAL_HEADER.Magic != want_magic:
        problems.append(f"optional header magic is 0x{pe.OPTIONAL_HEADER.Magic:x}, expected a {kind} file")
    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        problems.append(f"subsystem is {pe.OPTIONAL_HEADER.Subsystem}, expected 2 (Windows GUI): "
                        "a console window would open with the program")


def check_imports(pe, problems):
    names = [entry.dll.decode("ascii", "replace")
             for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []) + getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
    for name in names:
        lower = name.lower()
        if lower.startswith(COMPILER_RUNTIME_PREFIXES):
            problems.append(f"imports {name}, a run-time DLL of the compiler: link it statically (-static)")
        elif lower.startswith(("api-ms-win-crt-", "ucrtbase")):
            problems.append(f"imports {name}, the Universal CRT: this build links msvcrt.dll")
        elif lower not in SYSTEM_DLLS:
            problems.append(f"imports {name}, which is not among the DLLs that ship with Windows "
                            f"({', '.join(sorted(SYSTEM_DLLS))})")
    return names


def version_words(text):
    parts = [int(p) for p in text.split(".")]
    parts += [0] * (4 - len(parts))
    return (parts[0] << 16 | parts[1], parts[2] << 16 | parts[3])


def check_version(pe, version, problems):
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not fixed:
        problems.append("no version resource")
        return
    want = version_words(version)
    info = fixed[0]
    for label, got in (("file", (info.FileVersionMS, info.FileVersionLS)),
                       ("product", (info.ProductVersionMS, info.ProductVersionLS))):
        if got != want:
            shown = f"{got[0] >> 16}.{got[0] & 0xFFFF}.{got[1] >> 16}.{got[1] & 0xFFFF}"
            problems.append(f"fixed {label} version is {shown}, expected {version}")

    tables, translations = {}, []
    for file_info in getattr(pe, "FileInfo", []):
        for entry in file_info:
            if entry.Key == b"StringFileInfo":
                for table in entry.StringTable:
                    tables[table.LangID.decode("ascii", "replace").upper()] = {
                        k.decode("utf-8", "replace"): v.decode("utf-8", "replace") for k, v in table.entries.items()}
            elif entry.Key == b"VarFileInfo":
                for var in entry.Var:
                    translations += [t.lower() for t in var.entry.values()]
    strings = tables.get(LANGUAGE_BLOCK)
    if strings is None:
        problems.append(f"no string table {LANGUAGE_BLOCK} (Simplified Chinese, UTF-16); found: "
                        f"{', '.join(tables) or 'none'}")
    else:
        expected = {"ProductName": "Morvane", "FileVersion": version, "ProductVersion": version}
        for key, value in expected.items():
            if strings.get(key) != value:
                problems.append(f"string table {LANGUAGE_BLOCK}: {key} is {strings.get(key)!r}, expected {value!r}")
        if not strings.get("FileDescription"):
            problems.append(f"string table {LANGUAGE_BLOCK}: no FileDescription")
    if "0x0804 0x04b0" not in translations:
        problems.append(f"no translation entry 0x0804, 1200 (found: {', '.join(translations) or 'none'})")


def check_icon(pe, problems):
    groups = resources(pe, RT_GROUP_ICON)
    if len(groups) != 1:
        problems.append(f"{len(groups)} icon groups, expected exactly one")
        return
    data = groups[0][2]
    _, kind, count = struct.unpack_from("<HHH", data)
    if kind != 1 or count != 1:
        problems.append(f"the icon group holds {count} images, expected one")
        return
    width, height, colours, _, planes, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", data, 6)
    width, height = width or 256, height or 256
    if (width, height, bits) != (32, 32, 24):
        problems.append(f"the icon is {width} x {height} with {bits}-bit colour, expected 32 x 32 with 24-bit colour")
    images = [d for name, _, d in resources(pe, RT_ICON) if name == icon_id]
    if len(images) != 1:
        problems.append(f"the icon group names image {icon_id}, found {len(images)} such images")
        return
    image = images[0]
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        problems.append("the icon image is PNG-compressed, expected a plain bitmap")
        return
    size, bmp_width, bmp_height, _, bmp_bits, compression = struct.unpack_from("<IiiHHI", image)
    if (size, bmp_width, bmp_height, bmp_bits, compression) != (40, 32, 64, 24, 0):
        problems.append(f"the icon bitmap is {bmp_width} x {bmp_height // 2}, {bmp_bits} bits, compression "
                        f"{compression}, expected 32 x 32, 24 bits, BI_RGB")
    expected_size = 40 + 32 * 32 * 3 + 32 * 4
    if len(image) != expected_size:
        problems.append(f"the icon image has {len(image)} bytes, expected {expected_size} (bitmap and mask)")


def check_manifest(pe, problems):
    manifests = resources(pe, RT_MANIFEST)
    if [name for name, _, _ in manifests] != [1]:
        problems.append(f"manifest resources {[name for name, _, _ in manifests]}, expected exactly one, number 1")
        return
    try:
        root = ElementTree.fromstring(manifests[0][2])
    except ElementTree.ParseError as error:
        problems.append(f"the manifest is not well-formed XML: {error}")
        return
    identities = [e.attrib for e in root.iter() if e.tag.endswith("assemblyIdentity")]
    if not any(i.get("name") == "Microsoft.Windows.Common-Controls" and i.get("version", "").startswith("6.")
               for i in identities):
        problems.append("the manifest does not ask for common controls version 6")
    if not any(e.tag.endswith("}dpiAware") and (e.text or "").strip().lower() == "true" for e in root.iter()):
        problems.append("the manifest does not declare the program DPI aware (dpiAware true)")
    levels = [e.get("level") for e in root.iter() if e.tag.endswith("requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        problems.append(f"requested execution level {levels}, expected asInvoker")


def section_names(pe, data):
    """The sections' full names. A name longer than eight characters stands in
    the COFF string table, which follows the symbol table, as "/offset"."""
    header = pe.FILE_HEADER
    strings = header.PointerToSymbolTable + 18 * header.NumberOfSymbols
    names = []
    for section in pe.sections:
        name = section.Name.rstrip(b"\0")
        if name.startswith(b"/") and name[1:].isdigit() and header.PointerToSymbolTable:
            start = strings + int(name[1:])
            name = data[start:data.find(b"\0", start)]
        names.append(name.decode("ascii", "replace"))
    return names


def check_stripped(pe, data, problems):
    debugging = [name for name in section_names(pe, data) if name.startswith((".debug", ".zdebug"))]
    if debugging:
        problems.append(f"carries {len(debugging)} debugging sections ({', '.join(debugging)}): "
                        "the shipped file is stripped")
    # A stripped file may keep the string table alone, for a long section name (".eh_frame").
    if pe.FILE_HEADER.NumberOfSymbols:
        problems.append(f"carries a symbol table of {pe.FILE_HEADER.NumberOfSymbols} symbols: "
                        "the shipped file is stripped")


def check_background(pe, problems):
    pictures = [d for name, _, d in resources(pe, RT_RCDATA) if name == BACKGROUND_ID]
    if len(pictures) != 1 or pictures[0][:3] != b"\xff\xd8\xff":
        problems.append(f"no JPEG background picture as data resource {BACKGROUND_ID}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--machine", choices=sorted(MACHINES), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("program")
    args = parser.parse_args()

    try:
        with open(args.program, "rb") as file:
            data = file.read()
        pe = pefile.PE(data=data)
    except (OSError, pefile.PEFormatError) as error:
        sys.exit(f"pe_check: {args.program}: {error}")
    problems = []
    check_header(pe, args.machine, problems)
    imports = check_imports(pe, problems)
    check_version(pe, args.version, problems)
    check_icon(pe, problems)
    check_manifest(pe, problems)
    check_background(pe, problems)
    check_stripped(pe, data, problems)

    for problem in problems:
        print(f"pe_check: {args.program}: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"pe_check: {args.program}: {MACHINES[args.machine][2]} {args.machine}, GUI subsystem, "
          f"imports {', '.join(imports)}; version {args.version} ({LANGUAGE_BLOCK}), one 32 x 32 24-bit icon, "
          "manifest and background present, stripped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
