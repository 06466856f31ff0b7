# velmo.source_model: velmo source-model's values and areas, the same files written.
import numpy as np
import pytest

import velmo

from conftest import ROOT, velmo_command

OPTIONS = dict(origin=(135.0, 35.0), strike=40, dip=80, length=24, width=16, top_depth=2,
               mw=6.5, sites=ROOT / "examples" / "stations.csv")


def test_values_and_areas_and_the_files_of_the_command(tmp_path):
    model = velmo.source_model(**OPTIONS)
    assert model["scenario"] is None
    asperities = [a for a in model["areas"] if a["asperity"]]
    assert len(asperities) >= 1 and len(model["areas"]) > len(asperities)
    total = sum(a["moment"] for a in model["areas"])
    assert total == pytest.approx(10 ** (1.5 * 6.5 + 9.1), rel=1e-9)
    assert sum(a["length"] * a["width"] for a in model["areas"]) == pytest.approx(24 * 16)
    rows = model["derived"]
    assert {"quantity", "symbol", "value", "unit", "relation"} <= set(rows[0])

    (tmp_path / "py").mkdir()
    written = velmo.source_model(out=tmp_path / "py" / "m.toml", **OPTIONS)
    assert written["scenario"] == str(tmp_path / "py" / "m.toml")
    args = ["source-model", "--origin", "135.0,35.0", "--strike", 40, "--dip", 80, "--length", 24,
            "--width", 16, "--top-depth", 2, "--mw", 6.5, "--sites", OPTIONS["sites"],
            "-o", tmp_path / "cli" / "m.toml"]
    (tmp_path / "cli").mkdir()
    done = velmo_command(*args)
    assert done.returncode == 0, done.stderr
    for name in ("m.toml", "m.source-model.csv", "m-sites.csv"):
        assert (tmp_path / "py" / name).read_text() == (tmp_path / "cli" / name).read_text()
    # an existing file is refused as the command refuses it
    with pytest.raises(velmo.Error, match="exists; give --force"):
        velmo.source_model(out=tmp_path / "py" / "m.toml", **OPTIONS)
    velmo.source_model(out=tmp_path / "py" / "m.toml", force=True, **OPTIONS)


def test_bad_source_model_options():
    with pytest.raises(ValueError, match="--dip"):
        velmo.source_model(**dict(OPTIONS, dip=120))
    with pytest.raises(TypeError, match="--nonsense"):
        velmo.source_model(**dict(OPTIONS, nonsense=3))
    with pytest.raises(TypeError, match="--origin"):
        velmo.source_model(**dict(OPTIONS, origin=(135.0, None)))
    with pytest.raises(ValueError, match='--strike: "north" is not a number'):
        velmo.source_model(**dict(OPTIONS, strike="north"))
