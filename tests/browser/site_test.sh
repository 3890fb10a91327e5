#!/bin/sh
# The website test needs node beside Chromium; without it, one line and a skip.
if ! command -v node >/dev/null 2>&1; then
  echo "site: skipped, node is not installed (Debian package nodejs)"
  exit 77
fi
exec node "$(dirname "$0")/site_test.mjs" "$@"
