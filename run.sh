#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the main program.
# Arguments are passed on (a photograph or a .qor document to open).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/ensure-packages.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/qorhuevant" "$@"
