#!/usr/bin/env bash
# The seller's whole road against the sandbox, through velmora-cli: a fresh
# program folder, collect (Taobao and Tmall) -> upload -> download into the
# store's second account -> refresh-status. One summary line per step; the
# exit status is not zero when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VELMORA_BUILD_DIR:-$root/build}
jobs=${VELMORA_JOBS:-2}

if [ ! -x "$build/stage/velmora-cli" ] || [ ! -x "$build/src/sandbox/velmora-sandbox" ] || [ ! -f "$build/stage/data/sys.jpg" ]; then
  cmake -S . -B "$build" -G Ninja -DVELMORA_WERROR=ON >/dev/null
  cmake --build "$build" -j"$jobs" --target velmora-cli velmora-sandbox velmora_stage_data >/dev/null
fi

work=$(mktemp -d)
home=$work/program
sandbox_pid=""
cleanup() {
  if [ -n "$sandbox_pid" ]; then kill "$sandbox_pid" 2>/dev/null || true; wait "$sandbox_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "FAIL $1" >&2; exit 1; }

cp -a "$build/stage" "$home"
# Qt wants a private runtime folder; one of the run's own keeps it quiet.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
chmod -R u+w "$home"

"$build/src/sandbox/velmora-sandbox" --port 0 --root "$home" --configure >"$work/sandbox.out" &
sandbox_pid=$!
for _ in $(seq 100); do
  if [ -s "$work/sandbox.out" ]; then break; fi
  kill -0 "$sandbox_pid" 2>/dev/null || fail "sandbox: did not start"
  sleep 0.1
done
port=$(head -n 1 "$work/sandbox.out")
[ -n "$port" ] || fail "sandbox: no port"
echo "ok   sandbox on 127.0.0.1:$port, program folder $home"

seller=seller@shop.com
staff=staff@shop.com
cli() { QT_QPA_PLATFORM=offscreen "$home/velmora-cli" --home "$home" "$@"; }
count() { cli --account "$1" products | head -n 1 | sed -E 's/^account [^:]*: ([0-9]+) products.*/\1/'; }

# Collected yuan are priced: converted, x1.8 + 1, ending in .99.
cli --account "$seller" pricing set rules 0:1.8:1:.99:0 >"$work/pricing.log" 2>&1 ||
  { cat "$work/pricing.log" >&2; fail "pricing set rules"; }

catalog=$(curl -fsS "http://127.0.0.1:$port/_catalog") || fail "sandbox: no catalog"
# Taobao and Tmall number their items alike, and an item the account holds is
# not collected again: the Tmall sample is another item than the Taobao one.
for site in taobao tmall; do
  pick=0; [ "$site" = tmall ] && pick=1
  url=$(echo "$catalog" | jq -r ".${site}.products[$pick]")
  [ -n "$url" ] && [ "$url" != null ] || fail "collect $site: no sample page"
  cli --account "$seller" --yes collect --site "$site" "$url" >"$work/collect-$site.log" 2>&1 ||
    { cat "$work/collect-$site.log" >&2; fail "collect $site"; }
  echo "ok   collect $site: $(grep -c '^saved ' "$work/collect-$site.log") product(s)"
done
collected=$(count "$seller")
[ "$collected" -ge 2 ] || fail "collect: $collected products in $seller"

# A new rate: the collected products are priced again from their kept yuan prices.
cli --account "$seller" pricing set rate CNY 0.15 >>"$work/pricing.log" 2>&1 ||
  { cat "$work/pricing.log" >&2; fail "pricing set rate"; }
cli --account "$seller" reprice --all >"$work/reprice.log" 2>&1 || { cat "$work/reprice.log" >&2; fail "reprice"; }
grep -q "^[1-9][0-9]* products repriced" "$work/reprice.log" || { cat "$work/reprice.log" >&2; fail "reprice: none"; }
echo "ok   reprice: $(tail -n 1 "$work/reprice.log")"

cli --account "$seller" --yes upload --all >"$work/upload.log" 2>&1 || { cat "$work/upload.log" >&2; fail "upload"; }
grep -q "产品上传完成！成功${collected}个，失败0个。" "$work/upload.log" || { cat "$work/upload.log" >&2; fail "upload: not every product"; }
echo "ok   upload: $(grep '产品上传完成' "$work/upload.log")"

cli --account "$staff" --yes download >"$work/download.log" 2>&1 || { cat "$work/download.log" >&2; fail "download"; }
grep -q "产品下载完成" "$work/download.log" || { cat "$work/download.log" >&2; fail "download: not done"; }
downloaded=$(count "$staff")
[ "$downloaded" -ge "$collected" ] || fail "download: $downloaded products in $staff, uploaded $collected"
echo "ok   download into $staff: $downloaded listing(s)"

cli --account "$seller" --yes refresh-status >"$work/status.log" 2>&1 || { cat "$work/status.log" >&2; fail "refresh-status"; }
grep -q "更新完成！" "$work/status.log" || { cat "$work/status.log" >&2; fail "refresh-status: not done"; }
# Every uploaded product is under audit now.
audited=$(cli --account "$seller" products | awk -F'\t' 'NR > 2 && $4 == "已上传" && $5 == "审核中"' | wc -l)
[ "$audited" -eq "$collected" ] || fail "refresh-status: $audited of $collected products under audit"
echo "ok   refresh-status: $audited product(s) under audit"
echo "e2e passed"
