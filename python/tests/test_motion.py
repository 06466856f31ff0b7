# The report's computations on arrays against the report's own results (summary.csv
# of velmo run's report) and against the measures of a run; bad arrays refused.
import csv

import numpy as np
import pytest

import velmo


def summary_rows(command_run):
    with open(command_run / "report" / "summary.csv", newline="") as f:
        return list(csv.DictReader(f))


def test_response_spectrum_is_the_reports(command_run):
    records, _ = velmo.read_records(command_run / "records.dat")
    rows = summary_rows(command_run)
    columns = [k for k in rows[0] if k.startswith("psa_")]
    periods = [float(k[4:].split("s_")[0]) for k in columns]
    for record, row in zip(records, rows):
        psa = velmo.response_spectrum(record, 0.01, periods)
        # summary.csv holds 6 significant digits
        np.testing.assert_allclose(psa, [float(row[k]) for k in columns], rtol=5e-6)
        assert velmo.arias(record, 0.01) == pytest.approx(float(row["arias_m_s"]), rel=5e-5)
        assert velmo.significant_duration(record, 0.01) == pytest.approx(
            float(row["d5_95_s"]), abs=5e-4)


def test_spectra_and_rotd_equal_a_runs_measures_to_the_bit(example):
    run = velmo.run(example, keep="measures")
    periods = run.measures["periods"]
    full = velmo.run(example)
    for i, record in enumerate(full.records):
        np.testing.assert_array_equal(velmo.response_spectrum(record, 0.01, periods),
                                      run.measures["psa"][i])
        assert velmo.arias(record, 0.01) == run.measures["arias"][i]
        assert velmo.significant_duration(record, 0.01) == run.measures["d5_95"][i]


def test_rotd_of_a_pair_as_velmo_run_measures_it(tmp_path):
    from conftest import ROOT
    run = velmo.run(ROOT / "examples" / "scenario-2c.toml", keep="records")
    m = run.measures
    periods = m["periods"]
    r50 = np.flatnonzero(m["kind"] == "rotd50")
    assert len(r50) == 8
    for row in r50:
        first = m["record"][row] - 1
        pair = velmo.rotd(run.records[first], run.records[first + 1], 0.01, periods)
        np.testing.assert_array_equal(pair[50], m["psa"][row])
        np.testing.assert_array_equal(pair[100], m["psa"][row + 1])
        assert np.all(pair[100] >= pair[50])
    assert list(m["component"][:2]) == ["h1", "h2"]


def test_oscillator_and_fourier_on_a_sine():
    dt = 0.01
    t = np.arange(4096) * dt
    acc = 100.0 * np.sin(2 * np.pi * 2.0 * t)  # 2 Hz, cm/s2
    psa = velmo.response_spectrum(acc, dt, [0.05, 0.5, 5.0], damping=0.05)
    assert psa[1] > 5 * psa[0] > psa[2]  # resonance at 0.5 s
    f, a = velmo.fourier_amplitude(acc, dt, smoothing=None)
    assert f[np.argmax(a)] == pytest.approx(2.0, abs=f[1])
    fs, smoothed = velmo.fourier_amplitude(acc, dt)
    assert fs[0] == pytest.approx(0.01) and np.isnan(smoothed[0])
    assert fs[np.nanargmax(smoothed)] == pytest.approx(2.0, rel=0.1)
    assert velmo.arias(acc, dt) == pytest.approx(np.pi / (2 * 9.80665) * np.sum(acc[:-1] ** 2 + acc[1:] ** 2) / 2 * dt / 1e4, rel=1e-12)
    # a strided view is taken as it is, its values the same as a copy's
    np.testing.assert_array_equal(velmo.response_spectrum(acc[::2], 2 * dt, [1.0]),
                                  velmo.response_spectrum(acc[::2].copy(), 2 * dt, [1.0]))


@pytest.mark.parametrize("call, error, text", [
    (lambda a: velmo.response_spectrum(a.reshape(2, -1), 0.01, [1.0]), ValueError, "1-D"),
    (lambda a: velmo.response_spectrum(a.astype(np.int64), 0.01, [1.0]), TypeError, "float64"),
    (lambda a: velmo.response_spectrum(a.astype(np.float32), 0.01, [1.0]), TypeError, "float64"),
    (lambda a: velmo.response_spectrum(a, -0.01, [1.0]), ValueError, "dt"),
    (lambda a: velmo.response_spectrum(a, float("nan"), [1.0]), ValueError, "dt"),
    (lambda a: velmo.response_spectrum(a, 0.01, [0.0]), ValueError, "periods"),
    (lambda a: velmo.response_spectrum(a, 0.01, [1.0], damping=1.0), ValueError, "damping"),
    (lambda a: velmo.response_spectrum(a[:0], 0.01, [1.0]), ValueError, "empty"),
    (lambda a: velmo.response_spectrum(np.append(a, np.nan), 0.01, [1.0]), ValueError, "sample 100 is nan"),
    (lambda a: velmo.response_spectrum("abc", 0.01, [1.0]), TypeError, "acc"),
    (lambda a: velmo.rotd(a, a[:-1], 0.01, [1.0]), ValueError, "as many samples"),
    (lambda a: velmo.rotd(a, a, 0.01, [1.0], percentiles=(84,)), ValueError, "RotD84"),
    (lambda a: velmo.fourier_amplitude(a, 0.01, smoothing=("parzen", 1)), ValueError, "smoothing"),
    (lambda a: velmo.arias(a, 0.0), ValueError, "dt"),
    (lambda a: velmo.significant_duration(a, 0.01, 95, 5), ValueError, "low"),
])
def test_bad_arrays_are_refused(call, error, text):
    with pytest.raises(error, match=text):
        call(np.ones(100))
