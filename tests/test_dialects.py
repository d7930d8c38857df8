"""Every dialect row of the SQL engine reaches each place that names the
dialects outside the C++ tables (which are sized from the rows and checked
when they compile): generate_sql takes its name, and it has a fuzz target and
seeds of its own."""

import re
from pathlib import Path

import tarvex

ROOT = Path(__file__).resolve().parent.parent
EXAMPLE = ROOT / "examples" / "shop"


def dialect_rows():
    text = (ROOT / "sql" / "dialect.hpp").read_text(encoding="utf-8")
    names = re.findall(r'\{\.name = "([a-z_]+)"', text)
    assert names, "no dialect rows found in sql/dialect.hpp"
    return names


def test_generate_sql_takes_every_dialect_by_its_name():
    for name in dialect_rows():
        assert tarvex.generate_sql(str(EXAMPLE), {"metrics": ["order_count"]}, dialect=name).startswith("SELECT")


def test_every_dialect_has_its_fuzz_target_and_seeds():
    cmake = (ROOT / "fuzz" / "CMakeLists.txt").read_text(encoding="utf-8")
    (targets,) = re.findall(r"foreach\(dialect ([a-z_ ]+)\)", cmake)
    seeds = (ROOT / "fuzz" / "make_seeds.py").read_text(encoding="utf-8")
    (seeded,) = re.findall(r'SQL_TARGETS = \[f"sql_\{d\}_fuzz" for d in \(([^)]*)\)\]', seeds)
    assert targets.split() == dialect_rows()
    assert re.findall(r'"([a-z_]+)"', seeded) == dialect_rows()


def test_the_guide_lists_every_dialect_by_its_name():
    guide = (ROOT / "docs" / "guide.md").read_text(encoding="utf-8")
    table = guide[guide.index("| dialect | names accepted |"):guide.index('Any other name fails with "unknown dialect"')]
    listed = [re.findall(r"`([a-z_]+)`", row.split("|")[2])[0] for row in table.splitlines()[2:] if row.startswith("|")]
    assert listed == dialect_rows()
