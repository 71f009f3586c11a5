"""The table of constraint-kind units holds every unit once.

A unit that is defined but missing from the list would never be asked:
routing would send its elements to an engine that ignores them.  The list
(solve/units/kind_unit_list.inc) is the one place a unit is registered.
"""
import pathlib
import re

UNITS = pathlib.Path(__file__).resolve().parents[2] / "solverlib" / "src" / "solve" / "units"


def _defined_units():
    names = []
    for path in sorted(UNITS.glob("*.cpp")):
        text = path.read_text()
        names += re.findall(r"^extern const KindUnit (\w+)\s*=", text, re.M)
        names += re.findall(r"^XRV_GEN_UNIT\((\w+),", text, re.M)
    return names


def _listed_units():
    text = (UNITS / "kind_unit_list.inc").read_text()
    return re.findall(r"^XRV_KIND_UNIT\((\w+)\)", text, re.M)


def test_every_defined_unit_is_listed_once():
    defined, listed = _defined_units(), _listed_units()
    assert len(defined) >= 20                      # the scan found the units
    assert sorted(listed) == sorted(defined)
    assert len(set(listed)) == len(listed)
    # Units hand over in list order: semicontinuous variables and SOS first.
    assert listed[:2] == ["kSemicontUnit", "kSOSUnit"]
