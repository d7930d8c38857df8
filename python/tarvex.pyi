# The extension module's face for editors and type checkers, which cannot
# look inside a compiled module. Installed beside it; tests/test_stub.py holds
# every signature and doc string here to the module's own.

from typing import Any

__all__ = [
    "validate",
    "lint",
    "compile_bundle",
    "generate_sql",
    "model_json_schema",
    "context_markdown",
]

def validate(path: str) -> list[dict[str, str]]:
    """Validate a project. Returns a list of {file, message} dicts; empty = valid."""

def lint(path: str) -> list[dict[str, str]]:
    """Lint a project. Returns a list of {file, message} warning dicts."""

def compile_bundle(path: str) -> dict[str, Any]:
    """Compile a project into a context bundle, returned as a dict."""

def generate_sql(
    path: str, query: dict[str, Any] | list[Any] | tuple[Any, ...], dialect: str = "duckdb"
) -> str:
    """Generate SQL for a semantic query.

    `query` is a dict: {"metrics": [...], "dimensions": [...], "filters":
    [...], "grain": "day", "limit": 100}. Raises ValueError whose message is
    a JSON object with a `code` field agents can branch on.

    The query may also be a list of the six values in key order (metrics,
    dimensions, filters, grain, order_by, limit). Only a query that cannot be
    planned gives a JSON object; a query of the wrong shape ("bad query: ..."),
    an unknown dialect and a project that cannot be loaded raise ValueError
    with a plain-text message.
    """

def model_json_schema() -> dict[str, Any]:
    """JSON Schema for model files, as a dict."""

def context_markdown(path: str) -> str:
    """Render the project as agent-ready markdown."""
