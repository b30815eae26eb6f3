#!/usr/bin/env bash
# farm --slurm on a one-node Slurm of the test's own: munged, slurmctld and slurmd on 127.0.0.1 with
# their own key, config, state folder and ports, stopped at the end whatever happens. The 4-part job
# array's joined film is the film as one run makes it.
HOST=$1 WORK=$2
source "$(dirname "$0")/farm_lib.sh"
for tool in munged slurmctld slurmd sbatch sinfo; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is not installed (Debian packages slurm-wlm and munge)"; exit 77; }
done

S="$WORK/slurm"
mkdir -p "$S/state" "$S/spool" "$S/munge"
chmod 700 "$S" "$S/munge"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do timeout 20 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null || true; done
}
trap stop EXIT
trap "exit 1" TERM INT
logs() { for log in "$S"/*.log; do echo "--- $log"; tail -n 20 "$log"; done; }

# Three free ports on the loopback.
read -r ctld_port node_port <<<"$(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')"

head -c 1024 /dev/urandom >"$S/munge/munge.key"
chmod 400 "$S/munge/munge.key"
user=$(id -un)
munged --foreground --force --key-file="$S/munge/munge.key" --socket="$S/munge/munge.socket" \
  --pid-file="$S/munge/munged.pid" --log-file="$S/munged.log" --seed-file="$S/munge/seed" >"$S/munged.out" 2>&1 &
pids+=($!)

cat >"$S/slurm.conf" <<CONF
ClusterName=farmtest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$S/munge/munge.socket
StateSaveLocation=$S/state
SlurmdSpoolDir=$S/spool
SlurmctldPidFile=$S/slurmctld.pid
SlurmdPidFile=$S/slurmd.pid
SlurmctldLogFile=$S/slurmctld.log
SlurmdLogFile=$S/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
SlurmdTimeout=30
NodeName=farmnode NodeAddr=127.0.0.1 NodeHostname=farmnode CPUs=2 RealMemory=2000 State=UNKNOWN
PartitionName=farm Nodes=farmnode Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$S/slurm.conf"

for _ in $(seq 100); do [ -S "$S/munge/munge.socket" ] && break; sleep 0.1; done
[ -S "$S/munge/munge.socket" ] || { logs; fail "munged did not start"; }
slurmctld -D -i -f "$SLURM_CONF" >"$S/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N farmnode -f "$SLURM_CONF" >"$S/slurmd.out" 2>&1 &
pids+=($!)
up=
for _ in $(seq 120); do
  state=$(timeout 5 sinfo -h -n farmnode -o %t 2>/dev/null || true)
  if [ "$state" = idle ]; then up=1; break; fi
  sleep 0.5
done
[ -n "$up" ] || { logs; cat "$S"/*.out; fail "the one-node Slurm did not come up (node state '$state')"; }

DIR="$WORK/farm dir"
"$HOST" farm "$SCRIPT" --parts 4 --out "$DIR" --slurm "${LOOK[@]}" >/dev/null
timeout 240 sbatch --wait --cpus-per-task=1 "$DIR/job.sh" >/dev/null ||
  { logs; cat "$DIR"/logs/*.log; fail "the job array failed"; }
for k in 0 1 2 3; do
  grep -q '^Rendered 6 frames' "$DIR/logs/part-$k.log" || fail "part $k: $(cat "$DIR/logs/part-$k.log")"
done
check_joined "$DIR" 24
echo "slurm farm: a 4-task job array, 24 frames byte-identical to one run, one video of 24 frames"
