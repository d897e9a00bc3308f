#!/bin/sh
# Installs the S7 server peer (npm package node-snap7, built from its bundled sources) into DIR
# from the committed lock file. Several build trees may share DIR: a lock file serialises them
# and a stamp skips the install while the lock file is unchanged.
# When the npm registry cannot be reached, DIR/registry-unreachable says so and the script
# succeeds, so that the S7 tests skip instead of failing; any other failure fails.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:?usage: install-peer.sh DIR}
mkdir -p "$dir"
exec 9>"$dir/.install.lock"
flock 9

if [ -f "$dir/.installed" ] && cmp -s "$here/package-lock.json" "$dir/.installed" \
   && [ -f "$dir/node_modules/node-snap7/build/Release/node_snap7.node" ]; then
    exit 0
fi
rm -f "$dir/registry-unreachable" "$dir/.installed"
cp "$here/package.json" "$here/package-lock.json" "$dir/"
cd "$dir"
# Debian's Node headers instead of a download; compile instead of fetching a prebuilt binary.
export npm_config_nodedir=/usr
export npm_config_build_from_source=true
# Give up soon when the registry is out of reach instead of retrying for minutes.
export npm_config_fetch_retries=2
export npm_config_fetch_retry_mintimeout=2000
export npm_config_fetch_retry_maxtimeout=10000
export npm_config_fetch_timeout=60000
if npm ci --no-audit --no-fund --loglevel=error; then
    cp package-lock.json .installed
    exit 0
fi
if ! npm ping --loglevel=error >/dev/null 2>&1; then
    echo "the npm registry cannot be reached" > registry-unreachable
    echo "install-peer.sh: npm registry unreachable; S7 peer tests will be skipped" >&2
    exit 0
fi
echo "install-peer.sh: npm ci failed although the registry is reachable" >&2
exit 1
