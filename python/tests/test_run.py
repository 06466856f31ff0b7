# velmo.run against velmo run: the same records to the bit, the same measures, the same
# directory when out is given; a dict scenario as its file; the check's problems.
import csv
import tomllib

import numpy as np
import pytest

import velmo

from conftest import ROOT


def read_measures_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    return rows


def test_records_are_those_of_velmo_run_bit_for_bit(example, command_run):
    run = velmo.run(example)
    expected, headers = velmo.read_records(command_run / "records.dat")
    assert run.records.shape == (8, 32768)
    assert run.records.dtype == np.float64
    np.testing.assert_array_equal(run.records, expected)
    assert [h["title"] for h in run.headers] == [h["title"] for h in headers]
    assert run.sites == [f"SITE0{i}" for i in range(1, 9)]
    assert run.directory is None


def test_measures_equal_the_runs_measures_csv(example, command_measures):
    run = velmo.run(example)
    rows = read_measures_csv(command_measures)
    m = run.measures
    assert list(m["site"]) == [r["site"] for r in rows]
    assert list(m["kind"]) == [r["kind"] for r in rows]
    assert list(m["record"]) == [int(r["record"]) for r in rows]
    for key in ("pga", "pgv", "pgd", "arias", "d5_95"):
        np.testing.assert_array_equal(m[key], [float(r[key]) for r in rows], err_msg=key)
    psa_columns = [k for k in rows[0] if k.startswith("psa(")]
    np.testing.assert_array_equal(m["periods"], [float(k[4:-1]) for k in psa_columns])
    np.testing.assert_array_equal(m["psa"], [[float(r[k]) for k in psa_columns] for r in rows])
    kept = velmo.run(example, keep="measures")
    assert kept.records is None
    for key in ("pga", "pgv", "psa"):
        np.testing.assert_array_equal(kept.measures[key], m[key])


def test_fast_arithmetic_is_within_its_bounds_of_the_exact_run(example, command_run):
    exact = velmo.run(example, arithmetic="exact")
    fast = velmo.run(example, arithmetic="fast")
    np.testing.assert_array_equal(exact.records, velmo.read_records(command_run / "records.dat")[0])
    assert not np.array_equal(fast.records, exact.records)
    peaks = np.abs(exact.records).max(axis=1)
    assert (np.abs(fast.records - exact.records).max(axis=1) <= 1e-9 * peaks).all()
    for key in ("pga", "pgv", "psa"):
        np.testing.assert_allclose(fast.measures[key], exact.measures[key], rtol=1e-7, atol=0,
                                   err_msg=key)


def test_distances_are_those_of_run_json(example, command_run):
    import json
    sites = json.loads((command_run / "run.json").read_text())["sites"]
    run = velmo.run(example, keep="measures")
    np.testing.assert_array_equal(run.distances, [s["distance_km"] for s in sites])


def test_out_is_written_as_velmo_run_writes_it(example, command_run, tmp_path):
    out = tmp_path / "run"
    run = velmo.run(example, out=out, threads=2)
    assert run.directory == str(out)
    assert (out / "report" / "index.html").exists()
    for name in ("records.dat", "legacy/fort.2", "exports/XX.S01..HNN.sac", "report/summary.csv"):
        assert (out / name).read_bytes() == (command_run / name).read_bytes(), name
    assert (out / ".velmo-run").exists()
    # An earlier run's directory is replaced as velmo run replaces it; a user's file is not.
    velmo.run(example, out=out, keep="measures")
    assert (out / "measures.csv").exists() and not (out / "records.dat").exists()
    # a name read as velmo run reads it: "{}/.." is no folder, "$(x)" no command
    odd = velmo.run(example, out=tmp_path / "a{}" / ".." / "$(x)", keep="measures")
    assert odd.directory == str(tmp_path / "$(x)")
    assert (tmp_path / "$(x)" / "measures.csv").exists() and not (tmp_path / "a{}").exists()
    mine = tmp_path / "mine"
    mine.mkdir()
    (mine / "notes.txt").write_text("mine")
    with pytest.raises(velmo.ScenarioError) as refused:
        velmo.run(example, out=mine)
    assert "is not an output of velmo run" in refused.value.problems[0]
    assert (mine / "notes.txt").read_text() == "mine"


def example_dict():
    """The example as a dict (its relative paths are those of examples/)."""
    with open(ROOT / "examples" / "scenario.toml", "rb") as f:
        return tomllib.load(f)


def test_a_dict_runs_as_its_file(command_run, monkeypatch):
    monkeypatch.chdir(ROOT / "examples")  # a dict's relative paths are the current directory's
    scenario = example_dict()
    scenario["output"]["report"] = False
    run = velmo.run(scenario)
    expected, _ = velmo.read_records(command_run / "records.dat")
    np.testing.assert_array_equal(run.records, expected)


def test_a_dict_with_a_typo_gives_the_problem_list(monkeypatch):
    monkeypatch.chdir(ROOT / "examples")
    scenario = example_dict()
    scenario["medium"]["shear_velocty"] = scenario["medium"].pop("shear_velocity")
    scenario["area"][1]["length"] = -1.0
    with pytest.raises(velmo.ScenarioError) as refused:
        velmo.run(scenario)
    problems = refused.value.problems
    assert len(problems) == 3, problems
    assert any("medium.shear_velocty: unknown key; did you mean \"shear_velocity\"?" in p
               for p in problems)
    assert any("medium.shear_velocity: missing" in p for p in problems)
    assert any("area[2].length" in p for p in problems)
    assert all(p.startswith("<dict>:") for p in problems)
    assert isinstance(refused.value, velmo.Error)
    # The lines named are those of the dict's TOML text.
    lines = velmo.scenario_toml(scenario).splitlines()
    line = int(next(p for p in problems if "shear_velocty" in p).split(":")[1])
    assert lines[line - 1].startswith("shear_velocty")


def test_a_scenario_file_with_problems_is_refused_with_file_and_line(tmp_path, example):
    text = example.read_text().replace("q0 = 100.0", "q0 = -1.0")
    bad = tmp_path / "bad.toml"
    bad.write_text(text.replace('sites = "stations.csv"', f'sites = "{ROOT}/examples/stations.csv"'))
    with pytest.raises(velmo.ScenarioError) as refused:
        velmo.run(bad, out=tmp_path / "out")
    line = text.splitlines().index(next(l for l in text.splitlines() if l.startswith("q0 ="))) + 1
    assert refused.value.problems[0].startswith(f"{bad}:{line}: medium.q0:")
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("call, error, text", [
    (lambda e: velmo.run(e, keep="everything"), ValueError, "keep"),
    (lambda e: velmo.run(e, threads=-1), ValueError, "threads"),
    (lambda e: velmo.run(e, arithmetic="quick"), ValueError, "arithmetic"),
    (lambda e: velmo.run(42), TypeError, "scenario"),
    (lambda e: velmo.run({"title": object()}), TypeError, "title"),
    (lambda e: velmo.run(e.parent / "missing.toml"), velmo.ScenarioError, "missing.toml"),
])
def test_bad_run_calls(example, call, error, text):
    with pytest.raises(error, match=text):
        call(example)
