# Ctrl-C during velmo.run: KeyboardInterrupt, no temporary file or folder left, an
# earlier output directory as it was.
import os
import re
import signal
import threading
import time

import pytest

import velmo

from conftest import ROOT


def long_scenario(folder):
    """The example with its sites six times over (48 sites, several seconds on one
    thread), no exports and no report, written into `folder`."""
    rows = [l for l in (ROOT / "examples" / "stations.csv").read_text().splitlines()
            if not l.startswith("#")]
    lines = [rows[0]]
    for copy in range(6):
        for row in rows[1:]:
            name, rest = row.split(",", 1)
            lines.append(f"C{copy}{name}," + re.sub(r",S0(\d)$", rf",C{copy}\1", rest))
    (folder / "stations.csv").write_text("\n".join(lines) + "\n")
    for f in ("fort.1", "observed", "stations.xml"):
        os.symlink(ROOT / "examples" / f, folder / f)
    text = (ROOT / "examples" / "scenario.toml").read_text()
    text = re.sub(r"formats = \[.*\]", 'formats = ["velmo"]', text).replace("report = true",
                                                                             "report = false")
    (folder / "scenario.toml").write_text(text)
    return folder / "scenario.toml"


def test_keyboard_interrupt_leaves_nothing(tmp_path, monkeypatch, example):
    out = tmp_path / "run"
    velmo.run(example, out=out, keep="measures")  # an earlier run's directory
    before = {p.name: p.read_bytes() for p in out.iterdir()}
    work = tmp_path / "tmp"
    work.mkdir()
    monkeypatch.setenv("TMPDIR", str(work))
    inputs = tmp_path / "inputs"
    inputs.mkdir()
    scenario = long_scenario(inputs)
    listed = sorted(os.listdir(inputs))
    timer = threading.Timer(1.0, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    started = time.monotonic()
    try:
        with pytest.raises(KeyboardInterrupt):
            velmo.run(scenario, out=out, threads=1)
    finally:
        timer.cancel()
    assert time.monotonic() - started < 30
    assert list(work.iterdir()) == []  # the module's own temporary folder is gone
    assert {p.name: p.read_bytes() for p in out.iterdir()} == before
    assert sorted(os.listdir(tmp_path)) == ["inputs", "run", "tmp"]
    assert sorted(os.listdir(inputs)) == listed
    # the same without out: nothing anywhere
    timer = threading.Timer(1.0, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            velmo.run(scenario, threads=1)
    finally:
        timer.cancel()
    assert list(work.iterdir()) == []
    # and the module runs again after it
    assert velmo.run(example, keep="measures").records is None


def test_sigterm_stops_the_run_cleans_up_and_then_ends_the_process(tmp_path):
    import subprocess
    import sys
    inputs = tmp_path / "inputs"
    inputs.mkdir()
    scenario = long_scenario(inputs)
    work = tmp_path / "tmp"
    work.mkdir()
    out = tmp_path / "run"
    child = subprocess.Popen(
        [sys.executable, "-c", "import sys, velmo; print('started', flush=True); "
         "velmo.run(sys.argv[1], out=sys.argv[2], threads=1); print('finished')",
         str(scenario), str(out)],
        env=dict(os.environ, TMPDIR=str(work)), stdout=subprocess.PIPE, text=True)
    assert child.stdout.readline() == "started\n"
    time.sleep(1.5)
    child.send_signal(signal.SIGTERM)
    rest, _ = child.communicate(timeout=60)
    assert child.returncode == -signal.SIGTERM and rest == ""
    assert list(work.iterdir()) == []
    assert sorted(os.listdir(tmp_path)) == ["inputs", "tmp"]  # no run, no temporary beside it
