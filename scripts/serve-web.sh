#!/bin/sh
# Serves the web release on http://127.0.0.1:PORT/ (this machine only) until Ctrl-C:
#   scripts/serve-web.sh [ZIP-or-folder] [port]     (an empty first argument: the default)
# By default the newest dist/*-web.zip, unpacked into a temporary folder; port 0 or none picks a free one.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
release=${1:-}
if [ -z "$release" ]; then
  # shellcheck disable=SC2012 # release names have no odd characters
  release=$(ls -t "$here"/../dist/*-web.zip 2>/dev/null | head -n1)
  [ -n "$release" ] || { echo "serve-web: no dist/*-web.zip: make one with 'make web', or name a zip or folder" >&2; exit 1; }
fi
exec python3 "$here/serve-web.py" "$release" ${2:+"$2"}
