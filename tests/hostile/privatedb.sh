#!/usr/bin/env bash
# A private MariaDB server for one test executable of tests/hostile: the fault tests
# stop, crash and restart it, and the hostile-input tests switch its general query log
# on, neither of which may touch the shared server of scripts/db.
#
#   privatedb.sh start DIR PORT   create DIR from a cached empty data folder (made once
#                                 under .work/hostile-db/template) and start the server
#                                 on 127.0.0.1:PORT; the application user is created
#   privatedb.sh restart DIR PORT start the server again on its existing data
#   privatedb.sh stop DIR         orderly shutdown
#   privatedb.sh crash DIR        SIGKILL the server (as a power cut or a crash would)
#   privatedb.sh load DIR NAME    (re)create database NAME from db/schema.sql + db/demo.sql
#                                 + db/templates.sql (the kitchen's report templates)
#   privatedb.sh sql DIR [NAME]   run stdin as root on database NAME
#   privatedb.sh remove DIR       stop the server and delete DIR
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BASE="$ROOT/.work/hostile-db"
APP_USER="${GALLORAN_DB_USER:-galloran}"
APP_PASS="${GALLORAN_DB_PASSWORD:-galloran}"
ME="$(id -un)"
# Small buffers: the test data is a few megabytes and several instances may run at once.
SERVER_OPTS=(--innodb-buffer-pool-size=32M --innodb-log-file-size=8M)

client() { mariadb --protocol=socket -S "$1/mysqld.sock" -uroot "${@:2}"; }

alive() { [ -f "$1/mysqld.pid" ] && kill -0 "$(cat "$1/mysqld.pid")" 2>/dev/null; }

template() {
  mkdir -p "$BASE"
  (
    flock 9
    if [ ! -d "$BASE/template/mysql" ]; then
      rm -rf "$BASE/template.tmp"
      mariadb-install-db --no-defaults --datadir="$BASE/template.tmp" --user="$ME" \
        --auth-root-authentication-method=socket --skip-test-db "${SERVER_OPTS[@]}" \
        >"$BASE/install.log" 2>&1 || { cat "$BASE/install.log"; exit 1; }
      mv "$BASE/template.tmp" "$BASE/template"
    fi
  ) 9>"$BASE/.template.lock"
}

launch() {
  local dir="$1" port="$2"
  # --no-defaults: never the system server's configuration; no name resolution. Its own
  # temporary folder: the test process may point TMPDIR at folders that come and go.
  mkdir -p "$dir/tmp"
  nohup mariadbd --no-defaults --datadir="$dir/data" --user="$ME" --tmpdir="$dir/tmp" \
    --bind-address=127.0.0.1 --port="$port" --socket="$dir/mysqld.sock" \
    --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --skip-name-resolve --innodb-flush-log-at-trx-commit=2 --max-connections=100 \
    --log-bin-trust-function-creators=1 --general-log=0 \
    --general-log-file="$dir/general.log" "${SERVER_OPTS[@]}" >/dev/null 2>&1 &
  for _ in $(seq 1 200); do
    if alive "$dir" && client "$dir" -e "select 1" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "privatedb: server in $dir did not start"
  tail -20 "$dir/error.log" || true
  exit 1
}

# Folders of instances whose test process is gone (an aborted test): their servers are
# stopped by their own pid files and the folders removed. Folders end in "-<test pid>".
sweep() {
  local d pid
  for d in "$BASE"/*-[0-9]*; do
    [ -d "$d" ] || continue
    pid="${d##*-}"
    kill -0 "$pid" 2>/dev/null && continue
    if alive "$d"; then
      kill -9 "$(cat "$d/mysqld.pid")" 2>/dev/null || true
      sleep 0.5
    fi
    rm -rf "$d"
  done
}

cmd="${1:-}"
dir="${2:-}"
[ -n "$dir" ] || { echo "usage: privatedb.sh start|restart|stop|crash|load|sql|remove DIR ..."; exit 2; }
case "$cmd" in
  start)
    port="${3:?port}"
    template
    sweep
    rm -rf "$dir"
    mkdir -p "$dir"
    cp -a "$BASE/template" "$dir/data"
    launch "$dir" "$port"
    client "$dir" <<SQL
CREATE USER IF NOT EXISTS '$APP_USER'@'127.0.0.1' IDENTIFIED BY '$APP_PASS';
GRANT ALL PRIVILEGES ON *.* TO '$APP_USER'@'127.0.0.1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
    echo "privatedb: started on 127.0.0.1:$port"
    ;;
  restart)
    launch "$dir" "${3:?port}"
    echo "privatedb: restarted"
    ;;
  stop | remove)
    if alive "$dir"; then
      pid="$(cat "$dir/mysqld.pid")"
      kill "$pid"
      for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    [ "$cmd" = remove ] && rm -rf "$dir"
    echo "privatedb: $cmd done"
    ;;
  crash)
    if alive "$dir"; then
      pid="$(cat "$dir/mysqld.pid")"
      kill -9 "$pid"
      for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    echo "privatedb: crashed"
    ;;
  load)
    name="${3:?database name}"
    client "$dir" -e "DROP DATABASE IF EXISTS \`$name\`; CREATE DATABASE \`$name\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;"
    client "$dir" "$name" <"$ROOT/db/schema.sql"
    client "$dir" "$name" <"$ROOT/db/demo.sql"
    [ -f "$ROOT/db/templates.sql" ] && client "$dir" "$name" <"$ROOT/db/templates.sql"
    echo "privatedb: loaded $name"
    ;;
  sql)
    client "$dir" --default-character-set=utf8mb4 "${3:-mysql}"
    ;;
  *)
    echo "usage: privatedb.sh start|restart|stop|crash|load|sql|remove DIR ..."
    exit 2
    ;;
esac
