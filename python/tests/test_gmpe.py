# velmo.gmpe against the shared verification values (skipped where ../shared is absent)
# and against velmo gmpe on the same cases; broadcasting; bad calls.
import csv
import io
import pathlib

import numpy as np
import pytest

import velmo

from conftest import ROOT, velmo_command

SHARED = ROOT.parent / "shared" / "gmpe" / "README.md"


def bssa14_verification_rows():
    """The BSSA14 verification table: M, rake, Rjb, Vs30, PGA, PGV, PSA 0.2, 1, 3 s, sigmas."""
    lines = SHARED.read_text().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("**Verification values (OpenQuake tables; global"))
    rows = []
    for line in lines[start:]:
        cells = [c.strip() for c in line.strip("|").split("|")]
        if len(cells) == 12 and cells[0][0].isdigit():
            rows.append([float(c.replace("−", "-")) for c in cells])
        elif rows:
            break
    return np.array(rows)


@pytest.mark.skipif(not SHARED.exists(), reason="../shared/gmpe is not beside this repository")
def test_bssa14_verification_values_as_arrays():
    t = bssa14_verification_rows()
    assert len(t) == 8
    g = velmo.gmpe("bssa14", mw=t[:, 0], rake=t[:, 1], rjb=t[:, 2], vs30=t[:, 3],
                   periods=[0.2, 1.0, 3.0])
    np.testing.assert_allclose(g["pga"]["median"], t[:, 4], rtol=1e-4)
    np.testing.assert_allclose(g["pgv"]["median"], t[:, 5], rtol=1e-4)
    np.testing.assert_allclose(g["psa"]["median"], t[:, 6:9], rtol=1e-4)
    np.testing.assert_allclose(g["pga"]["sigma"], t[:, 9], atol=1e-4)
    np.testing.assert_allclose(g["psa"]["sigma"][:, 1], t[:, 11], atol=1e-4)
    assert g["component"] == "rotd50" and g["psa"]["units"] == "g"


def command_rows(*options):
    done = velmo_command("gmpe", *options)
    assert done.returncode == 0, done.stderr
    return list(csv.DictReader(io.StringIO(done.stdout)))


def test_zhao2006_broadcast_as_velmo_gmpe_gives_it_case_by_case():
    rrup = np.array([[5.0], [20.0], [60.0]])  # (3, 1) against (2,): a (3, 2) grid
    mw = np.array([6.0, 7.0])
    g = velmo.gmpe("zhao2006", mw=mw, rrup=rrup, vs30=400, depth=10, rake=90,
                   periods=[0.1, 1.0])
    assert g["pga"]["median"].shape == (3, 2) and g["psa"]["median"].shape == (3, 2, 2)
    for i in range(3):
        for j in range(2):
            rows = command_rows("--model", "zhao2006", "--mw", mw[j], "--rrup", rrup[i, 0],
                                "--vs30", 400, "--depth", 10, "--rake", 90, "--periods", "0.1,1")
            pga, psa01, psa1 = (float(r["median"]) for r in rows)
            assert g["pga"]["median"][i, j] == pytest.approx(pga, rel=1e-5)
            assert g["psa"]["median"][i, j] == pytest.approx([psa01, psa1], rel=1e-5)
            assert g["psa"]["sigma"][i, j, 1] == pytest.approx(float(rows[2]["sigma"]), rel=1e-5)


def test_scalars_give_0_d_arrays_and_the_models_periods_by_default():
    g = velmo.gmpe("bssa14", mw=6.5, rjb=10, vs30=400)
    assert g["pga"]["median"].shape == ()
    assert len(g["periods"]) == g["psa"]["median"].shape[-1] > 100
    sm = velmo.gmpe("sm99", mw=7, rrup=25, depth=10, vs30=400)
    assert "psa" not in sm and sm["pgv"]["units"] == "cm/s"


@pytest.mark.parametrize("kwargs, error, text", [
    (dict(model="nga"), ValueError, 'unknown model "nga"'),
    (dict(model="bssa14", region="mars"), ValueError, "region"),
    (dict(model="bssa14", vs30=None), ValueError, "vs30: needed"),
    (dict(model="bssa14", vs30=-5), ValueError, "vs30 -5"),
    (dict(model="bssa14", rjb=[1, 2, 3], mw=[6, 7]), ValueError, "broadcast"),
    (dict(model="bssa14", rjb="far"), TypeError, "rjb"),
    (dict(model="bssa14", rjb=[10, float("nan")]), ValueError, "rjb: expected finite values"),
    (dict(model="bssa14", periods=[20.0]), ValueError, "period"),
    (dict(model="sm99", rrup=10, depth=10, periods=[1.0]), ValueError, "no PSA"),
])
def test_bad_gmpe_calls(kwargs, error, text):
    call = dict(mw=6.5, rjb=10, vs30=400)
    call.update(kwargs)
    with pytest.raises(error, match=text):
        velmo.gmpe(call.pop("model"), **call)
