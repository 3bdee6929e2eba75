#!/usr/bin/env bash
# Installs what is missing, builds Dotfield and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
echo "The Dotfield demo is not built yet." >&2
exit 1
