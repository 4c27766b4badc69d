"""Lighthouse's mobile profile on the web release as a static host serves it: the zip unpacked and served on
127.0.0.1 with gzip, Lighthouse (npm, the version bench/lighthouse/ pins) driving Debian's Chromium. Prints each
run's four category scores, the metrics behind performance and every audit that kept a category below 1.

    VIMBRA_WEB_ZIP=dist/vimbra-invitation-1.0-web.zip python3 bench/lighthouse_bench.py
    VIMBRA_ROUNDS=n for other than three runs; VIMBRA_LIGHTHOUSE_DIR where Lighthouse is installed (build/lighthouse)
"""

import glob
import gzip
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ROUNDS = int(os.environ.get("VIMBRA_ROUNDS", "3"))
INSTALL = os.environ.get("VIMBRA_LIGHTHOUSE_DIR") or os.path.join(ROOT, "build", "lighthouse")
CHROME = os.environ.get("CHROME_PATH") or shutil.which("chromium") or "/usr/bin/chromium"
CATEGORIES = ("performance", "accessibility", "best-practices", "seo")
METRICS = ("first-contentful-paint", "largest-contentful-paint", "speed-index", "total-blocking-time",
           "cumulative-layout-shift", "interactive", "total-byte-weight")
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".css": "text/css; charset=utf-8", ".wasm": "application/wasm", ".png": "image/png",
         ".flac": "audio/flac", ".txt": "text/plain; charset=utf-8"}
# What static hosts compress: text and wasm; pictures and audio are compressed already.
COMPRESSED = (".html", ".js", ".css", ".wasm", ".txt")


class StaticHost(http.server.BaseHTTPRequestHandler):
    """A folder as a static host serves it: fixed types, gzip when asked for, cacheable for ten minutes."""

    protocol_version = "HTTP/1.1"
    folder = None
    index = None  # index.html's bytes when they are not the folder's

    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def answer(self, body):
        name = self.path.split("?")[0].lstrip("/") or "index.html"
        path = os.path.normpath(os.path.join(self.folder, name))
        if not path.startswith(self.folder + os.sep) or not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            data = f.read()
        if name == "index.html" and self.index is not None:
            data = self.index
        extension = os.path.splitext(path)[1]
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(extension, "application/octet-stream"))
        self.send_header("Cache-Control", "max-age=600")
        if extension in COMPRESSED:
            self.send_header("Vary", "Accept-Encoding")
            if "gzip" in self.headers.get("Accept-Encoding", ""):
                data = gzip.compress(data, 6, mtime=0)
                self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if body:
            self.wfile.write(data)


def static_host(folder, index=None):
    """A StaticHost of folder on a free port of 127.0.0.1, serving in a thread until its shutdown(); index, when
    given, is served as index.html."""

    class Host(StaticHost):
        pass

    Host.folder, Host.index = os.path.abspath(folder), index
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Host)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def lighthouse():
    """The installed Lighthouse's command, installed first when the pinned lock is not what is there."""
    lock = os.path.join(HERE, "lighthouse", "package-lock.json")
    installed = os.path.join(INSTALL, "package-lock.json")
    cli = os.path.join(INSTALL, "node_modules", "lighthouse", "cli", "index.js")
    same = os.path.isfile(installed) and open(lock, "rb").read() == open(installed, "rb").read()
    if not (same and os.path.isfile(cli)):
        os.makedirs(INSTALL, exist_ok=True)
        for name in ("package.json", "package-lock.json"):
            shutil.copyfile(os.path.join(HERE, "lighthouse", name), os.path.join(INSTALL, name))
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--ignore-scripts", "--loglevel=error"],
                       cwd=INSTALL, check=True, stdout=sys.stderr)
    return ["node", cli]


def one_run(command, url, work):
    report = os.path.join(work, "report.json")
    flags = "--headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader"
    subprocess.run(command + [url, "--output=json", "--output-path=" + report, "--quiet",
                              "--only-categories=" + ",".join(CATEGORIES), "--chrome-flags=" + flags],
                   check=True, env=dict(os.environ, CHROME_PATH=CHROME))
    with open(report, encoding="utf-8") as f:
        return json.load(f)


def below_one(result, lost):
    """Adds the audits that cost a category its full score to lost: category -> audit id -> [scores]."""
    for name in CATEGORIES:
        for ref in result["categories"][name]["auditRefs"]:
            audit = result["audits"][ref["id"]]
            if ref["weight"] > 0 and audit["score"] is not None and audit["score"] < 1:
                lost.setdefault(name, {}).setdefault(ref["id"], []).append(audit["score"])


def release_zip():
    given = os.environ.get("VIMBRA_WEB_ZIP")
    if given:
        return given
    found = sorted(glob.glob(os.path.join(ROOT, "dist", "vimbra-invitation-*-web.zip")), key=os.path.getmtime)
    if not found:
        sys.exit("lighthouse_bench.py: no web release zip in dist/ (make web) and VIMBRA_WEB_ZIP not set")
    return found[-1]


def main():
    archive = release_zip()
    command = lighthouse()
    version = subprocess.run(command + ["--version"], capture_output=True, text=True, check=True).stdout.strip()
    chromium = subprocess.run([CHROME, "--version"], capture_output=True, text=True).stdout.strip()
    with tempfile.TemporaryDirectory(prefix="vimbra-lighthouse-") as work:
        with zipfile.ZipFile(archive) as z:
            z.extractall(work)
        tops = os.listdir(work)
        if len(tops) != 1:
            sys.exit("lighthouse_bench.py: %s holds %r, not one folder" % (archive, tops))
        server = static_host(os.path.join(work, tops[0]))
        url = "http://127.0.0.1:%d/" % server.server_address[1]
        print("Lighthouse %s, %s, mobile profile (simulated slow 4G, CPU slowed 4x); %s served with gzip"
              % (version, chromium, os.path.basename(archive)))
        print()
        print("| run | performance | accessibility | best practices | SEO | FCP | LCP | speed index | TBT | CLS "
              "| TTI | bytes |")
        print("|---|---|---|---|---|---|---|---|---|---|---|---|")
        lost = {}
        try:
            for run in range(ROUNDS):
                result = one_run(command, url, work)
                scores = [result["categories"][name]["score"] for name in CATEGORIES]
                audits = result["audits"]
                values = [audits[m]["numericValue"] for m in METRICS]
                print("| %d | %s | %.1f s | %.1f s | %.1f s | %.0f ms | %.3f | %.1f s | %.0f KiB |" % (
                    run + 1, " | ".join("%.2f" % s for s in scores), values[0] / 1000, values[1] / 1000,
                    values[2] / 1000, values[3], values[4], values[5] / 1000, values[6] / 1024), flush=True)
                below_one(result, lost)
        finally:
            server.shutdown()
            server.server_close()
    print()
    for name in CATEGORIES:
        audits = lost.get(name, {})
        print("%s below 1 for: %s" % (name, ", ".join("%s (%.2f-%.2f in %d of %d runs)" % (
            audit, min(scores), max(scores), len(scores), ROUNDS) for audit, scores in sorted(audits.items()))
            or "nothing"))


if __name__ == "__main__":
    main()
