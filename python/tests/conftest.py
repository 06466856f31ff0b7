# Shared fixtures of the module's tests: the build's programs, the repository's example
# and one run of it by the command line (velmo run), made once for the session.
#
# VELMO_BUILD names the build folder (default build/release beside this repository);
# the module itself comes from PYTHONPATH (scripts/test: build/release/python).
import os
import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("VELMO_BUILD", ROOT / "build" / "release"))


def velmo_command(*args, cwd=None):
    """Runs the build's velmo; its completed process (text, both streams)."""
    return subprocess.run([str(BUILD / "velmo"), *map(str, args)], cwd=cwd,
                          capture_output=True, text=True)


@pytest.fixture(scope="session")
def example():
    return ROOT / "examples" / "scenario.toml"


@pytest.fixture(scope="session")
def command_run(tmp_path_factory, example):
    """velmo run on the example: its directory (records.dat, exports/, report/)."""
    out = tmp_path_factory.mktemp("command") / "run"
    done = velmo_command("run", example, "--out", out)
    assert done.returncode == 0, done.stderr
    return out


@pytest.fixture(scope="session")
def command_measures(tmp_path_factory, example):
    """velmo run --keep measures on the example: its measures.csv."""
    out = tmp_path_factory.mktemp("command") / "measures"
    done = velmo_command("run", example, "--out", out, "--keep", "measures")
    assert done.returncode == 0, done.stderr
    return out / "measures.csv"
