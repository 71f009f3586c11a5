"""The steps of the solve path that can change an answer are listed once, at
the top of solverlib/src/solve/solve_with_engine.cpp; the table of
docs/architecture.md ("The solve path") names the same steps, in the same
order, in the same files, and every file named is one of the library's."""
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
