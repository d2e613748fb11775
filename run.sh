#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the main program.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/ensure-packages.sh"
"$root/scripts/build.sh" "$root/build"
if [ -x "$root/build/bin/qorhuevant" ]; then
  exec "$root/build/bin/qorhuevant" "$@"
fi
echo "Built deliverables:"
for f in qorhuevant qoruclsrvr liblumetra.so tonaret libvnxcal.so qorshellview-thumbnailer; do
  [ -e "$root/build/bin/$f" ] && echo "  build/bin/$f"
done
echo "The main program (qorhuevant) is not part of this build yet."
