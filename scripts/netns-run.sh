#!/usr/bin/env bash
# Runs a command inside a private network and mount namespace: loopback up
# with multicast, a multicast route on it, nothing reaches any real network.
# Usage: scripts/netns-run.sh <command> [args...]
set -euo pipefail
if [[ "${LX_IN_NETNS:-}" == "1" ]]; then
  exec "$@"
fi
exec unshare --net --mount --propagation private -- bash -c '
  set -e
  mount -t tmpfs tmpfs /run/netns 2>/dev/null || { mkdir -p /run/netns && mount -t tmpfs tmpfs /run/netns; }
  ip link set lo up
  ip link set lo multicast on
  ip route add 224.0.0.0/4 dev lo
  export LX_IN_NETNS=1
  exec "$@"
' lx-netns "$@"
