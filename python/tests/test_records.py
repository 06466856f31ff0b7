# read_record on files of several formats (the example's exports and observed records,
# and a K-NET file written here from its layout) against velmo import-records, and
# read_records on a run's records.dat.
import datetime

import numpy as np
import pytest

import velmo

from conftest import ROOT, velmo_command


def imported(path, tmp_path, *options):
    """The samples velmo import-records writes for one file (as its text holds them, to
    the 8 decimals of its fields)."""
    out = tmp_path / (path.name + ".dat")
    done = velmo_command("import-records", path, "-o", out, *options)
    assert done.returncode == 0, done.stderr
    records, headers = velmo.read_records(out)
    assert len(records) == 1
    return records[0][: headers[0]["npts"]]


def assert_same_as_text(samples, written):
    """The samples equal those written as (5F15.8), rounded to 8 decimals."""
    assert len(samples) == len(written)
    np.testing.assert_allclose(samples, written, rtol=0, atol=5.0000001e-9)


def knet_text(counts, rate=100):
    """A K-NET ASCII file (the header's fields at column 19, 8 counts a line)."""
    def field(label, value):
        return label.ljust(18) + value + "\n"
    text = (field("Origin Time", "2018/01/24 19:51:00") + field("Lat.", "41.0") +
            field("Long.", "142.5") + field("Depth. (km)", "30") + field("Mag.", "6.2") +
            field("Station Code", "TST001") + field("Station Lat.", "41.5267") +
            field("Station Long.", "140.9244") + field("Station Height(m)", "39") +
            field("Record Time", "2018/01/24 19:51:43") +
            field("Sampling Freq(Hz)", f"{rate}Hz") +
            field("Duration Time(s)", str(len(counts) // rate)) + field("Dir.", "E-W") +
            field("Scale Factor", "3920(gal)/6182761") + field("Max. Acc. (gal)", "1.000") +
            field("Last Correction", "2018/01/24 19:51:43") + field("Memo.", ""))
    for k in range(0, len(counts), 8):
        text += "".join(f"{c:9d}" for c in counts[k:k + 8]) + "\n"
    return text


@pytest.mark.parametrize("name", ["XX.S03..HNN.sac", "XX.S03..HNN.mseed", "XX.S03..HNN.at2",
                                  "XX.S03..HNN.csv"])
def test_exported_formats_read_as_import_records_reads_them(command_run, tmp_path, name):
    path = command_run / "exports" / name
    units = {} if name.endswith((".sac", ".at2")) else {"units": "cm/s2"}
    r = velmo.read_record(path, **units)
    options = [f"--units={units['units']}"] if units else []
    assert_same_as_text(r.on_grid(), imported(path, tmp_path, *options))
    assert r.data.dtype == np.float64 and r.data.ndim == 1
    assert r.delta == pytest.approx(0.01)
    assert r.units == "cm/s2"
    if name.endswith((".sac", ".mseed")):
        assert (r.network, r.station, r.channel) == ("XX", "S03", "HNN")
        assert r.stats["station"] == "S03" and r.stats["npts"] == len(r.data)


def test_observed_miniseed_at_its_own_sampling(tmp_path):
    path = ROOT / "examples" / "observed" / "EX.S01..HNX.mseed"
    inventory = ROOT / "examples" / "stations.xml"
    r = velmo.read_record(path, units="cm/s2", inventory=inventory)
    assert_same_as_text(r.on_grid(),
                        imported(path, tmp_path, "--units=cm/s2", "--inventory", inventory))
    assert r.format == "mseed"
    assert r.latitude is not None and r.longitude is not None
    assert r.azimuth == 0.0
    assert r.datetime == datetime.datetime.fromisoformat(r.starttime.replace("Z", "+00:00"))


def test_knet_counts_to_cm_s2_on_its_own_and_the_grids_sampling(tmp_path):
    counts = [int(1000 * np.sin(0.07 * k)) for k in range(2000)]
    path = tmp_path / "TST0011801241951.EW"
    path.write_text(knet_text(counts, rate=200))
    r = velmo.read_record(path)
    assert r.format == "knet" and r.station == "TST001"
    assert r.delta == pytest.approx(0.005) and len(r.data) == 2000
    gal = np.array(counts) * 3920 / 6182761
    np.testing.assert_allclose(r.data, gal - gal.mean(), rtol=0, atol=1e-12)  # less its mean
    assert r.source_units == "gal"
    assert r.azimuth == 90.0
    assert r.starttime == "2018-01-24T10:51:28.000Z"  # JST less 9 h, less the 15 s delay
    assert r.stats["starttime"] == r.starttime
    assert r.stats["coordinates"]["latitude"] == 41.5267
    assert_same_as_text(r.on_grid(), imported(path, tmp_path))
    assert len(r.on_grid()) == 1000


def test_read_records_of_a_run(command_run):
    records, headers = velmo.read_records(command_run / "records.dat")
    assert records.shape == (8, 32768) and records.flags.c_contiguous
    assert [h["number"] for h in headers] == list(range(1, 9))
    assert headers[0]["delta"] == 0.01
    r = velmo.read_record(command_run / "records.dat", format="velmo", index=3)
    np.testing.assert_array_equal(r.data, records[2])


def test_bad_record_files(tmp_path):
    with pytest.raises(velmo.Error, match="missing.sac"):
        velmo.read_record(tmp_path / "missing.sac")
    garbage = tmp_path / "garbage.txt"
    garbage.write_text("not a record\n")
    with pytest.raises(velmo.Error, match="garbage.txt: not a record in any format tried"):
        velmo.read_record(garbage)
    with pytest.raises(velmo.Error, match=r"garbage.txt:1: "):
        velmo.read_records(garbage)
    with pytest.raises(ValueError, match="index"):
        velmo.read_record(garbage, format="velmo", index=0)
    with pytest.raises(velmo.Error, match="unknown format"):
        velmo.read_record(garbage, format="nonesuch")
