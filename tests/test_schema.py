"""The JSON Schema of model files, as Python receives it."""

import re

import pytest

import tarvex
from conftest import EXAMPLES, ORDERS

jsonschema = pytest.importorskip("jsonschema")

DEFINITIONS = [
    "Cardinality", "Classification", "Column", "Deprecation", "JoinColumns", "Metric", "Relationship",
    "Source", "SourceFormat", "Status", "Table", "TimeGrain", "View",
]


@pytest.fixture(scope="module")
def schema():
    return tarvex.model_json_schema()


def test_root(schema):
    assert list(schema) == [
        "$schema", "additionalProperties", "definitions", "description", "properties", "required", "title", "type",
    ]
    assert schema["$schema"] == "http://json-schema.org/draft-07/schema#"
    assert schema["title"] == "Model"
    assert schema["description"] == "One model file: a single table with its semantics."
    assert schema["required"] == ["source", "table", "version"]
    assert schema["additionalProperties"] is False
    assert list(schema["definitions"]) == DEFINITIONS
    assert not any("title" in d for d in schema["definitions"].values())


def test_version_minimum_is_a_float(schema):
    version = schema["properties"]["version"]
    assert version == {"description": "Model file format version.", "format": "uint32", "minimum": 0.0, "type": "integer"}
    assert type(version["minimum"]) is float


def test_sample_definitions(schema):
    definitions = schema["definitions"]
    assert definitions["Relationship"] == {
        "additionalProperties": False,
        "properties": {
            "columns": {
                "anyOf": [{"$ref": "#/definitions/JoinColumns"}, {"type": "null"}],
                "default": None,
                "description": "Explicit column pair when names differ.",
            },
            "on": {
                "default": None,
                "description": "Join column when it has the same name on both sides.",
                "type": ["string", "null"],
            },
            "to": {"description": "Target table name (must exist in the project).", "type": "string"},
            "type": {"$ref": "#/definitions/Cardinality"},
        },
        "required": ["to", "type"],
        "type": "object",
    }
    assert definitions["Table"]["properties"]["status"] == {
        "allOf": [{"$ref": "#/definitions/Status"}],
        "default": "experimental",
    }
    assert definitions["Metric"]["required"] == ["expr", "name"]
    assert definitions["TimeGrain"] == {"enum": ["hour", "day", "week", "month", "quarter", "year"], "type": "string"}


def test_equal_across_calls(schema, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    assert tarvex.model_json_schema() == schema


def test_is_a_valid_draft_07_schema(schema):
    jsonschema.Draft7Validator.check_schema(schema)


def load_yaml(text):
    """Reads YAML with only true/false as booleans, as model files mean them (`on:` is a key)."""
    yaml = pytest.importorskip("yaml")

    class Loader(yaml.SafeLoader):
        pass

    bool_tag = "tag:yaml.org,2002:bool"
    Loader.yaml_implicit_resolvers = {
        first: [(tag, rx) for tag, rx in resolvers if tag != bool_tag]
        for first, resolvers in yaml.SafeLoader.yaml_implicit_resolvers.items()
    }
    Loader.add_implicit_resolver(bool_tag, re.compile(r"^(?:true|false)$"), list("tf"))
    return yaml.load(text, Loader=Loader)


def model_files():
    files = sorted((EXAMPLES / "shop" / "models").glob("*.yml"))
    return [(path.name, load_yaml(path.read_text(encoding="utf-8"))) for path in files] + [
        ("conftest ORDERS", load_yaml(ORDERS))
    ]


def test_model_files_conform(schema):
    validator = jsonschema.Draft7Validator(schema)
    for name, document in model_files():
        errors = [error.message for error in validator.iter_errors(document)]
        assert errors == [], name


@pytest.mark.parametrize(
    "change",
    [
        lambda m: m.update(extra=1),
        lambda m: m.pop("table"),
        lambda m: m["table"].update(status="Certified"),
        lambda m: m["columns"][0].update(primary_key="yes"),
        lambda m: m.update(version=-1),
    ],
)
def test_schema_refuses_broken_models(schema, change):
    document = load_yaml(ORDERS)
    change(document)
    assert not jsonschema.Draft7Validator(schema).is_valid(document)
