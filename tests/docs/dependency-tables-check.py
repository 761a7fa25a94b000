#!/usr/bin/env python3
"""Checks the dependency pictures of README.md ("a <- b": b links a) and docs/framework.md (the
table of framework targets) against the link lines of every CMakeLists.txt outside tests/, bench/
and fuzz/. Each finding names the file and line to mend."""
import pathlib
import re
import sys

KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT", "WIN32", "MODULE"}
SKIPPED = {"tests", "bench", "fuzz", "build"}
FRAMEWORK_FOLDERS = {"controls", "text", "output", "facade"}


def calls(path, name):
    """(line, words) of every call of the CMake command name in the file, comments left out."""
    text = path.read_text()
    found = []
    for match in re.finditer(r"^\s*%s\s*\(" % name, text, re.MULTILINE):
        end = text.index(")", match.end())
        body = re.sub(r"#[^\n]*", "", text[match.end():end])
        found.append((text.count("\n", 0, match.start()) + 1, body.split()))
    return found


def read_cmake(root):
    """Targets (name -> (file, line, folder)) and links (name -> {item: (file, line)})."""
    targets, links = {}, {}
    for path in sorted(root.rglob("CMakeLists.txt")):
        relative = path.relative_to(root)
        if relative.parts[0] in SKIPPED:
            continue
        folder = relative.parent.as_posix()
        for command in ("add_library", "add_executable"):
            for line, words in calls(path, command):
                targets.setdefault(words[0], (relative.as_posix(), line, folder))
        for line, words in calls(path, "target_link_libraries"):
            for item in words[1:]:
                if item not in KEYWORDS and not item.startswith("$"):
                    links.setdefault(words[0], {}).setdefault(item, (relative.as_posix(), line))
    return targets, links


def readme_edges(root):
    """{(linked, linker): line} from the code block after "a <- b" in README.md."""
    lines = (root / "README.md").read_text().split("\n")
    start = next(i for i, text in enumerate(lines) if "(`a <- b`" in text)
    start = next(i for i in range(start, len(lines)) if lines[i].startswith("```")) + 1
    edges = {}
    for number in range(start, len(lines)):
        text = lines[number]
        if text.startswith("```"):
            break
        text = re.sub(r"\([^)]*\)", "", text)
        groups = [[name.strip() for name in part.split(",") if name.strip()]
                  for part in text.split("<-")]
        for lower, upper in zip(groups, groups[1:]):
            for linked in lower:
                for linker in upper:
                    edges.setdefault((linked, linker), number + 1)
    return edges


def framework_rows(root):
    """{target: (line, folder text, {linked})} from the table of docs/framework.md whose header
    is "| target | folder | what it links |"."""
    rows, inside = {}, False
    for number, text in enumerate((root / "docs/framework.md").read_text().split("\n"), 1):
        cells = [cell.strip() for cell in text.strip().strip("|").split("|")]
        if cells == ["target", "folder", "what it links"]:
            inside = True
        elif inside and not text.startswith("|"):
            break
        elif inside and re.fullmatch(r"`[\w-]+`", cells[0]):
            linked = {name.strip("` ") for name in cells[2].split(",")}
            rows[cells[0].strip("`")] = (number, cells[1], linked)
    return rows


def test_pictures_agree_with_the_link_lines(args):
    root = pathlib.Path(args.source).resolve()
    targets, links = read_cmake(root)
    edges = readme_edges(root)
    findings = []
    shown = {name for edge in edges for name in edge}
    for name, (path, line, _) in sorted(targets.items()):
        if name not in shown:
            findings.append(f"{path}:{line}: target {name} is missing from README.md's "
                            f"dependency block; add it where its link line puts it")
    for (linked, linker), line in sorted(edges.items(), key=lambda item: item[1]):
        if linker not in targets or linked not in targets:
            unknown = linker if linker not in targets else linked
            findings.append(f"README.md:{line}: {unknown} is no target of any CMakeLists.txt")
        elif linked not in links.get(linker, {}):
            path = targets[linker][0]
            findings.append(f"README.md:{line}: '{linked} <- {linker}' says {linker} links "
                            f"{linked}, but no target_link_libraries({linker} ...) in {path} "
                            f"names it")
    for linker, items in sorted(links.items()):
        for linked, (path, line) in sorted(items.items()):
            if linked in targets and (linked, linker) not in edges:
                findings.append(f"{path}:{line}: {linker} links {linked}, which README.md's "
                                f"dependency block does not show: add '{linked} <- {linker}'")
    rows = framework_rows(root)
    for name, (path, line, folder) in sorted(targets.items()):
        if folder in FRAMEWORK_FOLDERS and name not in rows:
            findings.append(f"{path}:{line}: framework target {name} has no row in the table "
                            f"of docs/framework.md")
    for name, (line, folder, linked) in sorted(rows.items()):
        if name not in targets:
            findings.append(f"docs/framework.md:{line}: {name} is no target of any "
                            f"CMakeLists.txt")
            continue
        if not folder.startswith(targets[name][2] + "/"):
            findings.append(f"docs/framework.md:{line}: {name} is built in "
                            f"{targets[name][2]}/, not in {folder}")
        actual = set(links.get(name, {}))
        if linked != actual:
            findings.append(f"docs/framework.md:{line}: {name} links "
                            f"{', '.join(sorted(actual)) or 'nothing'} "
                            f"({targets[name][0]}), not {', '.join(sorted(linked))}")
    assert not findings, (f"{len(findings)} findings: the dependency pictures and the link lines "
                          "differ\n" + "\n".join(findings))
    print(f"{len(targets)} targets and {len(edges)} links agree with README.md and "
          f"docs/framework.md")


if __name__ == "__main__":
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
    import flightlcdtest
    sys.exit(flightlcdtest.run(__file__, ["source"]))
