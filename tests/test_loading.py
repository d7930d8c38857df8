"""Loading a project from disk: finding the manifest, the patterns, reading
the model files, and the load errors every path-taking function raises."""

import os

import pytest

import tarvex

from conftest import write_files


def manifest(*patterns, version=1):
    models = "".join(f"\n  - '{p}'" for p in patterns) or " []"
    return f"tarvex: {version}\nproject:\n  name: shop\nmodels:{models}\n"


def model(table):
    return f"version: 1\nsource:\n  format: parquet\n  location: s3://lake/{table}\ntable:\n  name: {table}\n"


def load_error(path):
    with pytest.raises(ValueError) as raised:
        tarvex.validate(path)
    return str(raised.value)


def duplicate_files(path):
    """The files that validation reports a repeated table for, in order."""
    return [d["file"] for d in tarvex.validate(path) if d["message"].startswith("duplicate table name")]


@pytest.mark.parametrize("suffix", ["", "/", "/semantic.yml"])
def test_directory_or_manifest_path(make_project, suffix):
    root = make_project({"semantic.yml": manifest("models/*.yml"), "models/a.yml": model("a")})
    assert tarvex.validate(root + suffix) == []


def test_manifest_of_another_name_sets_the_root(make_project):
    root = make_project({"p/other.yaml": manifest("*.yml"), "p/a.yml": model("t"), "p/b.yml": model("t")})
    assert duplicate_files(os.path.join(root, "p", "other.yaml")) == ["b.yml"]


@pytest.mark.parametrize(
    "pattern, target, shown",
    [
        ("m/*.yml", "semantic.yml", "m/b.yml"),
        # An empty root strips nothing, so the matched path stays as it is.
        ("./m/*.yml", "semantic.yml", "./m/b.yml"),
        # A root of "." is stripped like any other.
        ("./m/*.yml", ".", "m/b.yml"),
    ],
)
def test_bare_manifest_name_resolves_against_working_directory(
    make_project, tmp_path, monkeypatch, pattern, target, shown
):
    make_project({"semantic.yml": manifest(pattern), "m/a.yml": model("t"), "m/b.yml": model("t")})
    monkeypatch.chdir(tmp_path)
    assert duplicate_files(target) == [shown]


@pytest.mark.parametrize(
    "layout, target, shown",
    [
        ({"empty/.keep": ""}, "empty", "empty/semantic.yml"),
        ({}, "missing/x.yml", "missing/x.yml"),
        ({"nested/semantic.yml/.keep": ""}, "nested", "nested/semantic.yml"),
    ],
)
def test_manifest_not_found(make_project, tmp_path, layout, target, shown):
    make_project(layout)
    assert load_error(str(tmp_path / target)) == f"manifest not found at {tmp_path / shown}"


def test_unsupported_spec_version(make_project):
    root = make_project({"semantic.yml": manifest("*.yml", version=2)})
    assert load_error(root) == "unsupported spec version 2 (this build supports version 1)"


def test_broken_manifest_is_a_parse_error_before_the_version(make_project, tmp_path):
    root = make_project({"semantic.yml": manifest("*.yml", version=2) + "extra: 1\n"})
    message = load_error(root)
    assert message.startswith(f"failed to parse {tmp_path / 'semantic.yml'}: ")
    assert "unknown field `extra`" in message


def test_bad_glob_counts_characters_of_the_entry_as_written(make_project, tmp_path):
    make_project({"pr\u00f8ject/semantic.yml": manifest("models/***.yml")})
    assert load_error(str(tmp_path / "pr\u00f8ject")) == (
        "bad model glob `models/***.yml`: Pattern syntax error near position 9: "
        "wildcards are either regular `*` or recursive `**`"
    )


# Each folder has a sibling that its name would match as a pattern.
@pytest.mark.parametrize("folder, sibling", [
    ("proj[1]", "proj1"), ("p?q", "pxq"), ("c[ab]", "ca"), ("a**b", "a*b"), ("a[b", "ab"),
])
def test_project_folder_name_is_not_a_pattern(tmp_path, folder, sibling):
    for name in (folder, sibling):
        write_files(tmp_path / "data" / name, {"semantic.yml": manifest("models/*.yml"), "models/t.yml": model(name)})
    bundle = tarvex.compile_bundle(str(tmp_path / "data" / folder))
    assert list(bundle["tables"]) == [folder]
    assert tarvex.validate(str(tmp_path / "data" / folder / "semantic.yml")) == []


def test_matched_directory_is_a_read_error(make_project, tmp_path):
    root = make_project({"semantic.yml": manifest("models/*"), "models/a.yml": model("a")})
    (tmp_path / "models" / "sub").mkdir()
    assert load_error(root) == f"failed to read {tmp_path / 'models/sub'}: Is a directory (os error 21)"


def test_model_that_is_not_utf8_is_a_read_error(make_project, tmp_path):
    root = make_project({"semantic.yml": manifest("models/*.yml")})
    (tmp_path / "models").mkdir()
    (tmp_path / "models" / "bad.yml").write_bytes(b"version: 1\n# caf\xe9\n")
    assert load_error(root) == f"failed to read {tmp_path / 'models/bad.yml'}: stream did not contain valid UTF-8"


def test_fifo_is_refused_without_blocking(make_project, tmp_path):
    root = make_project({"semantic.yml": manifest("models/*.yml"), "models/a.yml": model("a")})
    os.mkfifo(tmp_path / "models" / "pipe.yml")
    assert load_error(root) == f"failed to read {tmp_path / 'models/pipe.yml'}: not a regular file"


def test_paths_sort_by_component(make_project):
    root = make_project(
        {"semantic.yml": manifest("a*/*.yml"), "a-b/c.yml": model("t"), "a/b.yml": model("t"), "a/z.yml": model("t")},
    )
    # "a/b.yml" comes first and keeps the name; "a-b" sorts after the directory "a".
    assert duplicate_files(root) == ["a/z.yml", "a-b/c.yml"]


def test_file_matched_by_two_patterns_loads_twice(make_project):
    root = make_project({"semantic.yml": manifest("m/*.yml", "m/a.yml"), "m/a.yml": model("a")})
    assert tarvex.validate(root) == [{"file": "m/a.yml", "message": "duplicate table name `a`"}]


def test_symlink_loop_under_recursive_pattern(make_project, tmp_path):
    root = make_project({"semantic.yml": manifest("m/**/*.yml"), "m/a.yml": model("a")})
    os.symlink("../m", tmp_path / "m" / "back")
    os.symlink(".", tmp_path / "m" / "self")
    assert tarvex.validate(root) == []


def test_directory_is_entered_once_but_every_matching_name_is_a_match(make_project, tmp_path):
    # Two links to one directory: its file is matched once, by the route
    # that sorts first. A link to a file beside it is a second name: it loads.
    root = make_project({"semantic.yml": manifest("models/**/*.yml"), "models/orders.yml": model("orders"),
                         "shared/s.yml": model("s")})
    os.symlink("../shared", tmp_path / "models" / "a")
    os.symlink("../shared", tmp_path / "models" / "b")
    assert tarvex.validate(root) == []
    os.symlink("orders.yml", tmp_path / "models" / "zz_link.yml")
    assert duplicate_files(root) == ["models/zz_link.yml"]


def test_non_utf8_file_name_shows_replacement_character(make_project):
    root = make_project({"semantic.yml": manifest("m/*.yml"), "m/a.yml": model("t")})
    with open(os.path.join(os.fsencode(root), b"m", b"caf\xe9.yml"), "w", encoding="utf-8") as out:
        out.write(model("t"))
    assert duplicate_files(root) == ["m/caf\ufffd.yml"]


def test_empty_models_list_loads(make_project):
    root = make_project({"semantic.yml": manifest()})
    assert tarvex.validate(root) == []
