"""The steps of the solve path that can change an answer are listed once, at
the top of solverlib/src/solve/solve_with_engine.cpp; the table of
docs/architecture.md ("The solve path") names the same steps, in the same
order, in the same files, and every file named is one of the library's.
The code marks where each step acts (`// step: name`): every step is marked
in the file the list names, and the marks of each file, and of each of the
driver's two levels (solve_with_engine and the run_engines it calls), come
in the list's order, so that code that runs its steps in another order than
the list says fails here."""
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SRC = ROOT / "solverlib" / "src"


def code_steps():
    text = (SRC / "solve" / "solve_with_engine.cpp").read_text()
    head = text[:text.index("#include")]
    return re.findall(r"^//  ([A-Za-z].*?) \[(\S+)\]$", head, re.M)


def doc_steps():
    text = (ROOT / "docs" / "architecture.md").read_text()
    section = text[text.index("## The solve path"):text.index("\n## ", text.index("## The solve path") + 1)]
    table = section[section.index("| step | where | when |"):]
    rows = re.findall(r"^\| (.+?) \| `(\S+?)`(?:,[^|]*)? \| .* \|$", table, re.M)
    return rows


def test_one_list_of_steps():
    code, doc = code_steps(), doc_steps()
    assert len(code) >= 20
    assert doc == code


def test_every_step_names_a_file_of_the_library():
    for name, path in code_steps():
        assert (SRC / path).is_file(), (name, path)


MARK = re.compile(r"^\s*// step: (.+?)\s*$", re.M)


def marks(text):
    return [(m.start(), m.group(1)) for m in MARK.finditer(text)]


def in_list_order(found, order):
    ranks = [order[name] for _, name in found]
    return ranks == sorted(ranks)


def body(text, signature):
    start = text.index(signature)
    depth, i = 0, text.index("{", start)
    while True:
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return start, text[start:i + 1]
        i += 1


def test_code_runs_the_steps_in_the_listed_order():
    steps = code_steps()
    order = {name: k for k, (name, _) in enumerate(steps)}
    files = {path for _, path in steps}
    for path in sorted(files | {"solve/solve_with_engine.cpp"}):
        found = marks((SRC / path).read_text())
        unknown = [name for _, name in found if name not in order]
        assert not unknown, (path, unknown)
        if path != "solve/solve_with_engine.cpp":
            assert in_list_order(found, order), (path, [n for _, n in found])
    for name, path in steps:
        assert name in [n for _, n in marks((SRC / path).read_text())], (name, path)
    # The driver: its own steps, and those of run_engines where it is called.
    text = (SRC / "solve" / "solve_with_engine.cpp").read_text()
    _, outer = body(text, "int solve_with_engine(const SolveJob &job) {")
    _, inner = body(text, "int run_engines(const SolveJob &job, SolveContext &ctx, Plan &plan) {")
    call = outer.index("run_engines(")
    before = [(p, n) for p, n in marks(outer) if p < call]
    after = [(p, n) for p, n in marks(outer) if p > call]
    flow = before + [(call, n) for _, n in marks(inner)] + after
    assert len(marks(inner)) >= 5
    assert in_list_order(flow, order), [n for _, n in flow]
