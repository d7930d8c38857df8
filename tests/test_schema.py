"""The JSON Schema of model files, as Python receives it."""

import json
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


# The whole document, written out field by field from the model-file format:
# every description, default, required list and enumeration, byte for byte.
def _ref(name):
    return {"$ref": "#/definitions/" + name}


def _text(description=None):
    return _described({"type": "string"}, description)


def _optional_text(description=None):
    return _described({"type": ["string", "null"], "default": None}, description)


def _text_list(description=None):
    return _described({"type": "array", "items": {"type": "string"}, "default": []}, description)


def _ref_list(name, description=None):
    return _described({"type": "array", "items": _ref(name), "default": []}, description)


def _optional_ref(name, description=None):
    return _described({"anyOf": [_ref(name), {"type": "null"}], "default": None}, description)


def _flag(description=None):
    return _described({"type": "boolean", "default": False}, description)


def _described(schema, description):
    if description is not None:
        schema["description"] = description
    return schema


def _record(required, properties, description=None):
    schema = {"type": "object", "required": required, "properties": properties, "additionalProperties": False}
    return _described(schema, description)


def _enum(*values):
    return {"type": "string", "enum": list(values)}


EXPECTED_SCHEMA = dict(
    _record(
        ["source", "table", "version"],
        {
            "version": {"type": "integer", "format": "uint32", "minimum": 0.0, "description": "Model file format version."},
            "source": _ref("Source"),
            "table": _ref("Table"),
            "columns": _ref_list("Column"),
            "metrics": _ref_list("Metric"),
            "relationships": _ref_list("Relationship"),
            "views": _ref_list("View"),
            "context": _optional_text(
                "Free-text business context aimed at AI agents: caveats, history, what this data is and is not good for."
            ),
        },
        "One model file: a single table with its semantics.",
    ),
    **{
        "$schema": "http://json-schema.org/draft-07/schema#",
        "title": "Model",
        "definitions": {
            "Table": _record(
                ["name"],
                {
                    "name": _text(),
                    "description": _optional_text(),
                    "grain": _optional_text('What one row represents, e.g. "one order line item".'),
                    "owner": _optional_text(),
                    "status": {"allOf": [_ref("Status")], "default": "experimental"},
                    "deprecation": _optional_ref("Deprecation", "Required when status is `deprecated`."),
                    "tags": _text_list(),
                },
            ),
            "Column": _record(
                ["name", "type"],
                {
                    "name": _text(),
                    "type": _text(
                        "Arrow-style type name: int8..int64, uint8..uint64, float32, float64, decimal(p,s), string, "
                        "bool, date, timestamp, time, binary."
                    ),
                    "description": _optional_text(),
                    "classification": {"allOf": [_ref("Classification")], "default": "internal"},
                    "synonyms": _text_list(),
                    "primary_key": _flag(),
                    "time_dimension": _flag("Marks the column agents should treat as the default time axis."),
                    "deprecated": _optional_ref("Deprecation"),
                },
            ),
            "Metric": _record(
                ["expr", "name"],
                {
                    "name": _text(),
                    "expr": _text(
                        "SQL aggregate expression over this table's columns, e.g. `SUM(amount)` or "
                        "`SUM(amount) / COUNT(DISTINCT order_id)` for ratios."
                    ),
                    "description": _optional_text(),
                    "context": _optional_text("Agent-facing context: pitfalls, valid comparisons, what to watch for."),
                    "example_queries": _text_list(
                        "Natural-language questions this metric answers; few-shot fuel for agents."
                    ),
                    "filters": _text_list("SQL boolean expressions always applied when computing this metric."),
                    "time_dimension": _optional_text(
                        "Column to use as the time axis; defaults to the table's time dimension."
                    ),
                    "valid_grains": _ref_list(
                        "TimeGrain", "Grains at which this metric is meaningful. Empty = all grains."
                    ),
                    "deprecated": _optional_ref("Deprecation"),
                },
            ),
            "Source": _record(
                ["format"],
                {
                    "format": _ref("SourceFormat"),
                    "location": _optional_text("URI for file-based formats (s3://, gs://, abfss://, file paths)."),
                    "connection": _optional_text("Name of a connection from the manifest, for database formats."),
                    "schema": _optional_text("Database schema (database formats only)."),
                    "relation": _optional_text("Physical relation name if it differs from `table.name`."),
                },
                "Where and in what physical format the data lives.",
            ),
            "Relationship": _record(
                ["to", "type"],
                {
                    "to": _text("Target table name (must exist in the project)."),
                    "type": _ref("Cardinality"),
                    "on": _optional_text("Join column when it has the same name on both sides."),
                    "columns": _optional_ref("JoinColumns", "Explicit column pair when names differ."),
                },
            ),
            "View": _record(
                ["name", "sql"],
                {"name": _text(), "description": _optional_text(), "sql": _text()},
                "A named, reusable SQL view over the project's tables.",
            ),
            "Deprecation": _record(["note"], {"note": _text(), "replaced_by": _optional_text()}),
            "JoinColumns": _record(["local", "remote"], {"local": _text(), "remote": _text()}),
            "Status": _enum("certified", "experimental", "deprecated"),
            "TimeGrain": _enum("hour", "day", "week", "month", "quarter", "year"),
            "Cardinality": _enum("one_to_one", "one_to_many", "many_to_one", "many_to_many"),
            "SourceFormat": _enum(
                "delta", "iceberg", "parquet", "csv", "txt", "json",
                "postgres", "mysql", "snowflake", "bigquery", "databricks", "sqlserver", "duckdb",
            ),
            "Classification": _enum("public", "internal", "restricted", "pii"),
        },
    },
)


def test_whole_document(schema):
    # json.dumps tells 0.0 from 0 and False from 0, and shows key order.
    assert json.dumps(schema) == json.dumps(EXPECTED_SCHEMA, sort_keys=True)
