"""What a page built with AddressSanitizer and UndefinedBehaviorSanitizer says when they find something: their
lines on the console of the page or of a Worker, which emscripten's runtime prints there through the page's
printErr. browser.py checks every browser it closes with these when VIMBRA_WEB_SANITIZED=1."""

import re

# ASan's and LSan's "ERROR: AddressSanitizer: ...", "ERROR: LeakSanitizer: ...", every sanitizer's "SUMMARY:",
# and UBSan's "file:line:column: runtime error: ..." (its only line when it carries on).
REPORT = re.compile(r"\b(Address|Leak|UndefinedBehavior)Sanitizer\b|: runtime error: |==\d+==ERROR:")


def reports(console):
    """The lines of console calls (where, level, text) that a sanitizer wrote, each with where it was said."""
    found = []
    for where, _, text in console:
        for line in text.splitlines():
            if REPORT.search(line):
                found.append("%s: %s" % (where, line.strip()))
    return found


def check_console(console):
    """An AssertionError naming the sanitizers' lines, when there are any."""
    found = reports(console)
    if found:
        raise AssertionError("the sanitizers reported, %d lines:\n%s" % (len(found), "\n".join(found[:60])))
