#!/bin/sh
# Installs a Redis server program for the batch tests from the system's
# packages (Debian's redis-server).  The package's own service is not
# needed: the tests start a private server on a loopback port and stop it.
set -e
if command -v redis-server >/dev/null 2>&1 || command -v valkey-server >/dev/null 2>&1; then
  exit 0
fi
if [ "$(id -u)" = 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo -n"
else
  echo "install_redis: redis-server is missing and this user cannot install packages;" >&2
  echo "install_redis: install the 'redis-server' (or 'valkey-server') package and run again" >&2
  exit 1
fi
if ! command -v apt-get >/dev/null 2>&1; then
  echo "install_redis: no apt-get here; install redis-server (or valkey-server) and run again" >&2
  exit 1
fi
echo "install_redis: installing redis-server from the system's packages" >&2
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends redis-server >&2
command -v redis-server >/dev/null 2>&1
