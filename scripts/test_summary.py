#!/usr/bin/env python3
"""The closing lines of scripts/test, from the JUnit files of its test runs.

    test_summary.py NAME=RESULTS.xml [NAME=RESULTS.xml ...]

NAME is a build (release, asan, tsan) or another test run (python); RESULTS.xml its
JUnit results (ctest --output-junit, pytest --junitxml). Prints one line per run
("asan: 850 passed, 0 failed, 4 skipped"), then each skipped test with its reason (the
message after GoogleTest's "Skipped" line, or pytest's skip message), then the total
("total: 1290 passed, 0 failed, 4 skipped"). A missing or unreadable results file
counts as a failed run. Exits 1 when any test failed, else 0.
"""
import sys
import xml.etree.ElementTree as ET


def skip_reason(case):
    """The reason a test gives for skipping itself, on one line."""
    skipped = case.find("skipped")
    message = skipped.get("message", "") if skipped is not None else ""
    output = case.findtext("system-out") or ""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1].strip():
            return lines[i + 1].strip()
    if message and message != "SKIP_REGULAR_EXPRESSION_MATCHED":
        return message.splitlines()[0]
    return "no reason given"


def counts(path):
    """(passed, failed, [(test, reason)]) of one JUnit file."""
    root = ET.parse(path).getroot()
    passed, failed, skipped = 0, 0, []
    for case in root.iter("testcase"):
        name = case.get("name", "?")
        if case.get("classname") and case.get("classname") != name:
            name = f"{case.get('classname')}::{name}"
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif case.find("skipped") is not None or case.get("status") == "notrun":
            skipped.append((name, skip_reason(case)))
        else:
            passed += 1
    return passed, failed, skipped


def main(args):
    if not args:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    total = [0, 0, 0]
    reasons = []
    for arg in args:
        name, _, path = arg.partition("=")
        try:
            passed, failed, skipped = counts(path)
        except (OSError, ET.ParseError) as error:
            print(f"{name}: no results ({error})")
            total[1] += 1
            continue
        print(f"{name}: {passed} passed, {failed} failed, {len(skipped)} skipped")
        total[0] += passed
        total[1] += failed
        total[2] += len(skipped)
        reasons += [(name, test, why) for test, why in skipped]
    for name, test, why in reasons:
        print(f"  skipped in {name}: {test}: {why}")
    print(f"total: {total[0]} passed, {total[1]} failed, {total[2]} skipped")
    return 1 if total[1] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
