#!/usr/bin/env bash
# A private single-node Slurm cluster on 127.0.0.1, for as long as this runs: munge and the two
# daemons in the foreground, every file under one temporary folder, stopped by their pids at the
# end. It runs the README's recipe (slurm-recipe.sh) as an array over four sources into one
# folder, and checks four finished, checked outputs.
# Usage: run.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/mezzanine-cluster.XXXXXX)
pids=()
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
    rm -rf "$work"
}
trap stop_all EXIT
chmod 700 "$work"
cd "$work"
mkdir -p munge state spool log out sources

# A port nobody listens on, from the kernel.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

dd if=/dev/urandom of=munge/munge.key bs=1024 count=1 status=none
chmod 400 munge/munge.key
munged --foreground --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" --seed-file="$work/munge/seed" \
    2> "$work/log/munged.out" &
pids+=($!)

cpus=$(nproc)
user=$(id -un)
cat > slurm.conf <<CONF
ClusterName=mezzanine-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
KillWait=30
NodeName=node1 NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=main Nodes=node1 Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$work/slurm.conf"
slurmctld -D -i 2> "$work/log/slurmctld.out" &
pids+=($!)
slurmd -D -N node1 2> "$work/log/slurmd.out" &
pids+=($!)

# The node answers once both daemons and munge are up.
for _ in $(seq 1 150); do
    [[ $(sinfo -h -N -o '%T' 2> /dev/null) =~ ^(idle|mixed|allocated) ]] && break
    sleep 0.2
done
[[ $(sinfo -h -N -o '%T') =~ ^(idle|mixed|allocated) ]] || { echo "FAIL: the node did not come up"; tail -n 20 log/*; exit 1; }

# Four sources, each a task of the array, into one folder.
for n in 1 2 3 4; do
    ffmpeg -v error -f lavfi -i "testsrc2=size=640x360:rate=25:duration=1" -f lavfi -i "sine=frequency=$((300 + 100 * n)):duration=1" \
        -c:v libx264 -c:a aac "sources/take$n.mp4"
    echo "$work/sources/take$n.mp4" >> sources.txt
done
job=$(PATH="$bin:$PATH" sbatch --parsable --array=1-4 --output="$work/log/task-%a.txt" \
    "$here/slurm-recipe.sh" "$work/sources.txt" "$work/out")
echo "Array job $job submitted"
for _ in $(seq 1 600); do
    [ -z "$(squeue -h -j "$job" 2> /dev/null)" ] && break
    sleep 0.5
done

failed=0
for n in 1 2 3 4; do
    out="out/take${n}_DR_compatible.mov"
    codec=$(ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 "$out" 2> /dev/null || true)
    if [ "$codec" != dnxhd ]; then
        echo "FAIL: task $n left no checked $out"
        cat "log/task-$n.txt" 2> /dev/null || true
        failed=1
    fi
done
# Nothing half-done is left.
left=$(ls -A out)
if [[ $left =~ \.part|incomplete ]]; then
    echo "FAIL: work files left: $(ls -A out)"
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    tail -n 20 log/*.out log/*.log 2> /dev/null || true
    exit 1
fi
echo "Four sources converted by a Slurm array into one folder."
