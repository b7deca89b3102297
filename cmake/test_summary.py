#!/usr/bin/env python3
"""What ctest's JUnit reports say of one or more runs of the suites.

Usage: test_summary.py [--output] [--slowest N] LABEL=REPORT...

Prints one line a failed test, "LABEL: NAME", in the reports' order; with
--output, the test's output after it. A test counts as failed when it failed
or timed out, or did not run for another reason than a skip (its fixture
failed, its program is missing). With --slowest, the N tests whose slowest
run took longest, over every report of the same label. Exits with 1 when any
test failed.
"""
import argparse
import sys
import xml.etree.ElementTree as ElementTree


def skipped_on_purpose(case):
    skipped = case.find("skipped")
    message = "" if skipped is None else skipped.get("message", "")
    return message.startswith("SKIP_") or message == "Disabled"


def failed(case):
    status = case.get("status")
    return status == "fail" or (status == "notrun" and not skipped_on_purpose(case))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", action="store_true")
    parser.add_argument("--slowest", type=int, default=0)
    parser.add_argument("reports", nargs="+", metavar="LABEL=REPORT")
    args = parser.parse_args()

    failures = 0
    slowest = {}
    for report in args.reports:
        label, _, path = report.partition("=")
        try:
            cases = ElementTree.parse(path).getroot().iter("testcase")
        except (OSError, ElementTree.ParseError) as error:
            # A half whose tests never ran (its build failed) has none.
            print(f"{label}: no report ({error})")
            failures += 1
            continue
        for case in cases:
            name = case.get("name")
            key = (label.split(" ")[0], name)
            slowest[key] = max(slowest.get(key, 0.0), float(case.get("time", 0)))
            if not failed(case):
                continue
            failures += 1
            print(f"{label}: {name}")
            if args.output:
                output = case.findtext("system-out") or ""
                for line in output.rstrip("\n").split("\n"):
                    print(f"    {line}")
    if args.slowest:
        print(f"The {args.slowest} slowest tests (their slowest run):")
        ranked = sorted(slowest.items(), key=lambda item: -item[1])[: args.slowest]
        for (half, name), seconds in ranked:
            print(f"  {seconds:8.2f} s  {half}: {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
