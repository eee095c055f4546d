#!/usr/bin/env bash
# Distribution benchmark in test hosts: time and data sends per file packet
# to distribute a file to R receivers at loss p, against the same file to one
# receiver without loss, and against the ideal of repair by resending:
# E[max sends] = sum over k >= 0 of 1 - (1 - p^k)^R. Optionally the same
# transfer with uftp on the same hosts and loss.
# Usage: scripts/netns-run.sh bench/filetransfer/transfer_bench.sh BUILD_DIR
#        [--mb 50] [--receivers 30] [--loss 5] [--interval-us 10000] [--uftp]
set -euo pipefail
[[ "${LX_IN_NETNS:-}" == "1" ]] || { echo "run under scripts/netns-run.sh" >&2; exit 2; }
build=${1:?build folder}; shift
mb=50; receivers=30; loss=5; interval=10000; with_uftp=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --mb) mb=$2; shift 2;;
    --receivers) receivers=$2; shift 2;;
    --loss) loss=$2; shift 2;;
    --interval-us) interval=$2; shift 2;;
    --uftp) with_uftp=1; shift;;
    *) echo "unknown $1" >&2; exit 2;;
  esac
done
tool=$build/bin/lxtransfer
work=$(mktemp -d /tmp/lxbench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for ns in $(ip netns list | awk '/^lxb/ {print $1}'); do ip netns del "$ns"; done
  ip link del lxbbr 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

addr() { echo "10.77.0.$(( $1 + 1 ))"; }
hosts() {  # hosts N: teacher 0 and N receivers on one bridge
  ip link add lxbbr type bridge mcast_snooping 0 && ip link set lxbbr up
  for i in $(seq 0 "$1"); do
    ip netns add lxb$i
    ip link add vb$i type veth peer name vbp$i
    ip link set vb$i master lxbbr && ip link set vb$i up
    ip link set vbp$i netns lxb$i
    ip -n lxb$i link set vbp$i name eth0
    ip -n lxb$i addr add "$(addr $i)/24" dev eth0
    ip -n lxb$i link set lo up && ip -n lxb$i link set eth0 up
    ip -n lxb$i route add 224.0.0.0/4 dev eth0
  done
}
drop() {  # drop HOST PORTSPEC PERCENT: loss on arriving UDP datagrams
  ip netns exec lxb$1 nft add table inet lx
  ip netns exec lxb$1 nft 'add chain inet lx in { type filter hook input priority 0; }'
  ip netns exec lxb$1 nft add rule inet lx in udp dport "$2" numgen random mod 100 '<' "$3" drop
}
teardown() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
  for ns in $(ip netns list | awk '/^lxb/ {print $1}'); do ip netns del "$ns"; done
  ip link del lxbbr 2>/dev/null || true
}

head -c $(( mb << 20 )) /dev/urandom > "$work/file.bin"

# run R LOSS: prints "seconds sends packets datagrams"
run() {
  local r=$1 p=$2
  hosts "$r"
  local to=()
  for i in $(seq 1 "$r"); do
    [[ $p -gt 0 ]] && drop "$i" 2074 "$p"
    mkdir -p "$work/r$i"
    ip netns exec lxb$i "$tool" receive --room 3 --dir "$work/r$i" > "$work/r$i.log" &
    pids+=($!)
    to+=(--to "$(addr $i)")
  done
  for i in $(seq 1 "$r"); do
    until grep -q ready "$work/r$i.log" 2>/dev/null; do sleep 0.1; done
  done
  ip netns exec lxb0 "$tool" send --room 3 --interval-us "$interval" "${to[@]}" "$work/file.bin" > "$work/send.log"
  for i in $(seq 1 "$r"); do cmp -s "$work/file.bin" "$work/r$i/file.bin" || echo "receiver $i differs" >&2; done
  awk '/^stats/ {print $9, $5, $3, $7}' "$work/send.log"
  teardown
}

# uftp R LOSS: seconds for the same file with uftp at the rate lxtransfer paces to
uftp_run() {
  local r=$1 p=$2
  hosts "$r"
  local list=""
  for i in $(seq 1 "$r"); do
    [[ $p -gt 0 ]] && drop "$i" 1044 "$p"
    mkdir -p "$work/u$i"
    ip netns exec lxb$i uftpd -d -D "$work/u$i" -L "$work/u$i.log" -I eth0 &
    pids+=($!)
  done
  sleep 1
  local rate=$(( 8 * 8192 * 2 * 1000000 / interval / 1000 ))  # Kbps: the same pace and copies
  local start end
  start=$(date +%s.%N)
  ip netns exec lxb0 uftp -I eth0 -R "$rate" -Y none -q "$work/file.bin" > "$work/uftp.log" 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
  teardown
}

ideal=$(python3 -c "
p=$loss/100; R=$receivers
print(round(sum(1-(1-p**k)**R for k in range(0,200)),3))")
read -r t1 s1 n1 d1 < <(run 1 0)
read -r tr sr nr dr < <(run "$receivers" "$loss")
python3 - "$t1" "$s1" "$n1" "$d1" "$tr" "$sr" "$nr" "$dr" "$ideal" "$mb" "$receivers" "$loss" <<'PY'
import sys
t1,s1,n1,d1,tr,sr,nr,dr,ideal=map(float,sys.argv[1:10]); mb,r,p=sys.argv[10:]
print(f"file {mb} MB, {int(n1)} packets")
print(f"1 receiver, 0% loss:        {t1:8.2f} s, sends/packet {s1/n1:.3f}, datagrams/packet {d1/n1:.3f}")
print(f"{r} receivers, {p}% loss:    {tr:8.2f} s, sends/packet {sr/nr:.3f}, datagrams/packet {dr/nr:.3f}")
print(f"ideal sends/packet {ideal:.3f}; measured/ideal {sr/nr/ideal:.3f}; time ratio {tr/t1:.3f} (ideal {ideal:.3f})")
PY
if [[ $with_uftp == 1 ]]; then
  u=$(uftp_run "$receivers" "$loss")
  echo "uftp, $receivers receivers, $loss% loss: ${u} s; lxtransfer/uftp time $(python3 -c "print(round($tr/$u,3))")"
fi
