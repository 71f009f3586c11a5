"""The steps of the solve path that can change an answer are listed once, at
the top of solverlib/src/solve/solve_with_engine.cpp; the table of
docs/architecture.md ("The solve path") names the same steps, in the same
order, in the same files, and every file named is one of the library's.
The code marks where each step acts (`// step: name`): every step is marked
in the file the list names, and the marks of each file, and of each of the
driver's two levels (solve_with_engine and the run_engines it calls), come
in the list's order, so that code that runs its steps in another order than
the list says fails here.  Each mark stands right before the code of its
step (ACTS: a name its first code lines hold), so that a call moved away
from its mark, or deleted, fails here too; a step of several parts holds
each of them before the next mark (PARTS)."""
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

# What the first code lines after a mark of each step hold: the call (or
# the definition) of the function that takes the step, or the test that
# decides it.
ACTS = {
    "values refused": r"refuse_unsolvable_values\(",
    "several objectives": r"\blevels\b",
    "route": r"decide_route\(",
    "empty model": r"numvars\(\) == 0",
    "integer rows without integer points": r"row_without_integer_point\(|no integer point",
    "far bounds relaxed": r"has_far_bounds\(|settle_by_relaxation\(",
    "free row": r"add_row\(",
    "MIP values beyond the engine": r"mip_value_beyond_engine\(",
    "status flags": r"map_status\(",
    "points at infinity": r"at_infinity",
    "MIP verdict settling": r"settle_mip_verdict\(",
    "QP ray proof, else hand-over": r"continuous_qp|qp_descent_ray\(",
    "resolution watch": r"ResolutionWatch::look\(",
    "engine failure": r"XRV_NUMERIC|Next::Failed",
    "unchecked UNBOUNDED marked": r"unbounded_unchecked =",
    "Farkas certificate": r"check_farkas\(",
    "objective check": r"engine_obj",
    "lazy constraints and earlier solutions": r"lazy_rows_void_answer\(",
    "point check": r"check_point\(",
    "bound check": r"check_bound\(",
    "single-column check": r"check_columns\(",
    "dual bound check": r"check_dual_bound\(",
    "hand-over to SCIP": r"hand_over_to_scip\(",
    "boxes": r"solve_with_scip\(|solve_open_columns\(",
    "linear rows' certificate": r"certify_by_linear_rows\(",
    "dropped entries": r"settle_over_dropped_entries\(",
    "confirmation with the other presolve setting": r"confirm_verdict\(",
    "large nonlinear scale": r"open_nonlinear_at_large_scale\(",
    "bounded model": r"all_columns_bounded\(",
    "unbounded proof": r"settle_unbounded\(",
    "verdict": r"settle_verdict\(",
    "callback solutions completed": r"settle_solution\(",
    "results completed": r"complete_results\(",
    "large answer": r"warn_large_answer\(",
    "QCP duals": r"qcp_duals\(",
    "cutoff": r"apply_cutoff\(",
}
# Code lines after a mark that the step's code must begin within.
ACT_LINES = 3

# Steps of several parts, the first of which ACTS finds: each part's code
# lies between the step's mark and the next mark of its file.
PARTS = {
    "engine failure": [r"\.dual_tol = opttol", r"needs_other_engine\(", r"presolve_off = true",
                       r"set_no_answer\(XRV_NUMERIC"],
}


def code_after(text, pos, count=ACT_LINES):
    """The first `count` lines of code after position `pos` (comments and
    blank lines skipped)."""
    lines = []
    for line in text[pos:].splitlines()[1:]:
        bare = line.strip()
        if not bare or bare.startswith("//"):
            continue
        lines.append(bare)
        if len(lines) == count:
            break
    return "\n".join(lines)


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


def test_every_mark_stands_before_its_steps_code():
    steps = code_steps()
    assert set(ACTS) == {name for name, _ in steps}
    files = {path for _, path in steps} | {"solve/solve_with_engine.cpp"}
    for path in sorted(files):
        text = (SRC / path).read_text()
        for pos, name in marks(text):
            assert re.search(ACTS[name], code_after(text, pos)), (path, name, code_after(text, pos))


def test_every_part_of_a_step_stands_under_its_mark():
    files = {path for _, path in code_steps()}
    seen = set()
    for path in sorted(files):
        text = (SRC / path).read_text()
        found = marks(text)
        for k, (pos, name) in enumerate(found):
            if name not in PARTS:
                continue
            seen.add(name)
            span = text[pos:found[k + 1][0] if k + 1 < len(found) else len(text)]
            missing = [p for p in PARTS[name] if not re.search(p, span)]
            assert not missing, (path, name, missing)
    assert seen == set(PARTS)
