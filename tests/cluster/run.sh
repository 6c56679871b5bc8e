#!/usr/bin/env bash
# A private Slurm farm for as long as this runs: a controller and three nodes, each in a
# network namespace of its own (and a host name, and for the nodes a process namespace, so
# that each is a host of its own), joined by a bridge in a namespace of the test's own, with
# addresses only inside them, over one shared folder. It runs the array recipe of
# docs/many-hosts-and-slurm.md (slurm-recipe.sh) through a table of cases and checks what each
# leaves in the folder:
#   array         an array over four sources: four finished, checked files
#   node killed   a node dies mid-array: its task is requeued, once, and converted once
#   resubmitted   scancel, then the same array again: only the rest is converted
#   time limit    a task's time runs out mid-encode: a clear state, the rerun finishes
#   same source   one source on two nodes at once: one copy
#   small disk    three tasks into a disk with room for two: none is stopped half-way
# Everything it starts is stopped by its pids, and the namespaces are deleted, however it ends.
# Needs root (network namespaces; it asks sudo when run by a user) and Debian's slurm-wlm and munge; the daemons are called by
# their full paths. Usage: run.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo > /dev/null; then
        echo "The cluster test needs root (its nodes are network namespaces, which only root may make); asking sudo."
        exec sudo --preserve-env=CLUSTER_CASES "$0" "$@"
    fi
    echo "The cluster test needs root: its nodes are network namespaces, which only root may make; run it as root." >&2
    exit 1
fi
for program in /usr/sbin/munged /usr/sbin/slurmctld /usr/sbin/slurmd /usr/bin/sbatch /usr/bin/nsenter /usr/bin/unshare /usr/bin/ip; do
    [ -x "$program" ] || { echo "The cluster test needs $program (scripts/bootstrap cluster installs it)." >&2; exit 1; }
done
if ! ip netns add "mzprobe-$$" 2> /dev/null; then
    echo "The cluster test cannot make network namespaces here (ip netns add was refused)." >&2
    exit 1
fi
ip netns delete "mzprobe-$$"

work=$(mktemp -d /tmp/mezzanine-cluster.XXXXXX)
tag=mz$$
bridge=$tag-br
pids=()
declare -A node_pid
# A node is its process namespace: its first process (unshare's child) takes the rest with it.
kill_node() {
    pkill -9 -P "${node_pid[$1]}" 2> /dev/null || true
    kill -9 "${node_pid[$1]}" 2> /dev/null || true
    wait "${node_pid[$1]}" 2> /dev/null || true
}
stop_all() {
    for node in "${!node_pid[@]}"; do kill_node "$node"; done
    for pid in "${pids[@]}"; do kill -9 "$pid" 2> /dev/null || true; done
    for pid in "${node_pid[@]}" "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
    umount "$work/small" 2> /dev/null || true
    for ns in $(ip netns list | awk '{print $1}' | grep "^$tag-" || true); do ip netns delete "$ns" || true; done
    rm -rf "$work"
}
trap stop_all EXIT
chmod 700 "$work"
cd "$work"
mkdir -p munge state spool log sources small

# The network: a bridge in a namespace of its own, a veth pair to each host.
ip netns add "$bridge"
ip -n "$bridge" link add br0 type bridge
ip -n "$bridge" link set br0 up
host_addr() { case $1 in ctl) echo 10.231.0.1 ;; node*) echo "10.231.0.1${1#node}" ;; esac; }
for host in ctl node1 node2 node3; do
    ip netns add "$tag-$host"
    ip -n "$bridge" link add "v-$host" type veth peer name eth0 netns "$tag-$host"
    ip -n "$bridge" link set "v-$host" master br0 up
    ip -n "$tag-$host" addr add "$(host_addr "$host")/24" dev eth0
    ip -n "$tag-$host" link set eth0 up
    ip -n "$tag-$host" link set lo up
done

dd if=/dev/urandom of=munge/munge.key bs=1024 count=1 status=none
chmod 400 munge/munge.key
/usr/sbin/munged --foreground --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" --seed-file="$work/munge/seed" \
    > "$work/log/munged.out" 2>&1 &
pids+=($!)

# A small disk for the last case, mounted before the nodes start so that they all see it.
mount -t tmpfs -o size=55m tmpfs "$work/small"

cat > slurm.conf <<CONF
ClusterName=mezzanine-test
SlurmctldHost=ctl($(host_addr ctl))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool/%n
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd-%n.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd-%n.log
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
SlurmdTimeout=10
KillWait=15
MinJobAge=3600
NodeName=node1 NodeAddr=$(host_addr node1) CPUs=2 State=UNKNOWN
NodeName=node2 NodeAddr=$(host_addr node2) CPUs=2 State=UNKNOWN
NodeName=node3 NodeAddr=$(host_addr node3) CPUs=2 State=UNKNOWN
PartitionName=main Nodes=node1,node2,node3 Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$work/slurm.conf"

# nsenter keeps the machine's /sys (ip netns exec would remount it, and slurmd wants its
# cgroup folder there); unshare gives the host its name, and a node its own processes.
/usr/bin/nsenter --net="/run/netns/$tag-ctl" /usr/bin/unshare --uts \
    sh -c 'hostname ctl && exec /usr/sbin/slurmctld -D -i' > "$work/log/slurmctld.out" 2>&1 &
pids+=($!)
start_node() {
    /usr/bin/nsenter --net="/run/netns/$tag-$1" /usr/bin/unshare --uts --pid --fork --mount-proc \
        sh -c "hostname $1 && exec /usr/sbin/slurmd -D -N $1" >> "$work/log/slurmd-$1.out" 2>&1 &
    node_pid[$1]=$!
}
for node in node1 node2 node3; do start_node "$node"; done
# The clients talk to the controller from its own namespace.
on_ctl() { /usr/bin/nsenter --net="/run/netns/$tag-ctl" "$@"; }

nodes_up() {
    local states
    states=$(on_ctl sinfo -h -N -o '%T' 2> /dev/null | grep -cE '^(idle|mixed|allocated)$' || true)
    [ "$states" -eq "${1:-3}" ]
}
for _ in $(seq 1 300); do nodes_up && break; sleep 0.2; done
nodes_up || { echo "FAIL: the nodes did not come up"; tail -n 20 log/*; exit 1; }
echo "A controller and three nodes are up."

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
# Submits the recipe with a log per task: LIST OUT [sbatch options] [-- mezzanine-cli options];
# prints the job's id.
submit() {
    local list=$1 out=$2
    shift 2
    local options=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    PATH="$bin:$PATH" on_ctl sbatch --parsable --output="$work/log/%A_%a.txt" "${options[@]}" \
        "$here/slurm-recipe.sh" "$list" "$out" "$@"
}
wait_for_job() {
    for _ in $(seq 1 1800); do
        [ -z "$(on_ctl squeue -h -j "$1" 2> /dev/null)" ] && return 0
        sleep 1
    done
    fail "job $1 did not end"
    on_ctl squeue
    return 1
}
running_tasks() { on_ctl squeue -h -j "$1" -t R -o '%i' 2> /dev/null | wc -l; }
# A list of sources made with ffmpeg: NAME COUNT SIZE SECONDS
make_sources() {
    local name=$1 count=$2 size=$3 seconds=$4
    : > "$name.txt"
    for n in $(seq 1 "$count"); do
        ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=$size:rate=25:duration=$seconds" \
            -f lavfi -i "sine=frequency=$((300 + 100 * n)):duration=$seconds" \
            -c:v mpeg2video -q:v 6 -c:a mp2 "sources/$name$n.mpg"
        echo "$work/sources/$name$n.mpg" >> "$name.txt"
    done
}
# Every source of a list has one finished DNxHR file in OUT, and nothing else is there.
one_copy_each() {
    local name=$1 out=$2 count=$3
    for n in $(seq 1 "$count"); do
        local file="$out/$name${n}_DR_compatible.mov"
        [ "$(ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 "$file" 2> /dev/null)" = dnxhd ] ||
            fail "$name: no checked $file"
    done
    local left
    left=$(ls -A "$out")
    [ "$(echo "$left" | grep -c .)" -eq "$count" ] || fail "$name: more than the finished files in $out: $(echo $left)"
}
task_log() { cat "$work/log/$1_$2.txt" 2> /dev/null || true; }

# The cases, in order; CLUSTER_CASES="same_source small_disk" runs only those.
case_array() {
    make_sources take 4 640x360 1
    mkdir out-array
    job=$(submit take.txt "$work/out-array" --array=1-4)
    wait_for_job "$job"
    one_copy_each take out-array 4
    return 0
}

case_node_killed() {
    make_sources long 3 1280x720 20
    mkdir out-killed
    job=$(submit long.txt "$work/out-killed" --array=1-3)
    for _ in $(seq 1 600); do [ "$(running_tasks "$job")" -eq 3 ] && break; sleep 0.2; done
    victim=$(on_ctl squeue -h -j "${job}_2" -o '%N')
    # Well into its encode: something written.
    for _ in $(seq 1 600); do
        [ -n "$(find out-killed -name '.long2_DR_compatible.mov.part' -size +1M 2> /dev/null)" ] && break
        sleep 0.2
    done
    kill_node "$victim"
    echo "Node $victim killed; the controller requeues its task."
    for _ in $(seq 1 120); do [[ $(on_ctl sinfo -h -n "$victim" -o '%T') == down* ]] && break; sleep 1; done
    start_node "$victim"
    wait_for_job "$job"
    # The killed node's room line stays until a run there watches it stay silent for a minute
    # of its own clock (no two hosts' clocks are compared); nothing else of it may.
    if [ -e out-killed/.mezzanine-room ]; then
        others=$(grep -v "^$victim " out-killed/.mezzanine-room || true)
        [ -z "$others" ] || fail "node killed: the room ledger holds lines of live runs: $others"
        rm out-killed/.mezzanine-room
    fi
    one_copy_each long out-killed 3
    restarts=$(on_ctl scontrol show job "${job}_2" | grep -o 'Restarts=[0-9]*' || true)
    [ "$restarts" = Restarts=1 ] || fail "node killed: the task ran again not exactly once ($restarts)"
    [ "$(task_log "$job" 2 | grep -c "^Converted '")" -eq 1 ] || fail "node killed: task 2 did not convert exactly once"
    return 0
}

case_resubmitted() {
    make_sources rest 4 640x360 4
    mkdir out-resubmitted
    job=$(submit rest.txt "$work/out-resubmitted" --array=1-4%1)
    for _ in $(seq 1 600); do [ "$(ls out-resubmitted/*_DR_compatible.mov 2> /dev/null | wc -l)" -ge 2 ] && break; sleep 0.2; done
    on_ctl scancel "$job"
    wait_for_job "$job"
    done_before=$(ls out-resubmitted/*_DR_compatible.mov | wc -l)
    again=$(submit rest.txt "$work/out-resubmitted" --array=1-4)
    wait_for_job "$again"
    one_copy_each rest out-resubmitted 4
    converted_again=$(cat log/"${again}"_*.txt | grep -c "^Converted '" || true)
    passed_over=$(cat log/"${again}"_*.txt | grep -c "^Already converted: " || true)
    [ "$converted_again" -eq $((4 - done_before)) ] && [ "$passed_over" -eq "$done_before" ] ||
        fail "resubmitted: $done_before were done, then $converted_again converted and $passed_over passed over"
    return 0
}

case_time_limit() {
    # Long enough that one CPU cannot write it within Slurm's shortest limit, a minute, and the
    # half minute more the controller may take to see the limit passed: about twice that, on a
    # fast machine.
    ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=3840x2160:rate=25:duration=150" -c:v mpeg2video -q:v 12 sources/late1.mpg
    echo "$work/sources/late1.mpg" > late.txt
    mkdir out-late
    job=$(submit late.txt "$work/out-late" --array=1 --cpus-per-task=1 --time=1 -- --quality low)
    wait_for_job "$job"
    [ "$(ls -A out-late)" = late1_DR_compatible.incomplete.mov ] || fail "time limit: not a clear state: $(ls -A out-late | tr '\n' ' ')"
    task_log "$job" 1 | grep -q '^Terminated\.$' || fail "time limit: the task did not say it was stopped"
    again=$(submit late.txt "$work/out-late" --array=1 -- --quality low)
    wait_for_job "$again"
    one_copy_each late out-late 1
    task_log "$again" 1 | grep -q "which an earlier run stopped half-way" || fail "time limit: the rerun left the incomplete file"
    rm -f sources/late1.mpg out-late/*
    return 0
}

case_same_source() {
    make_sources same 1 1280x720 40
    mkdir out-same
    first=$(submit same.txt "$work/out-same" --array=1 --nodelist=node1)
    second=$(submit same.txt "$work/out-same" --array=1 --nodelist=node2)
    wait_for_job "$first"
    wait_for_job "$second"
    one_copy_each same out-same 1
    both=$(task_log "$first" 1; task_log "$second" 1)
    [ "$(echo "$both" | grep -c "^Converted '")" -eq 1 ] && echo "$both" | grep -q "is being converted on host node" ||
        fail "same source: not converted once and waited for once: $both"
    return 0
}

case_small_disk() {
    make_sources room 3 1920x1080 1
    job=$(submit room.txt "$work/small" --array=1-3)
    wait_for_job "$job"
    logs=$(cat log/"${job}"_*.txt)
    echo "$logs" | grep -qE 'nearly full|No space left' && fail "small disk: a task was stopped half-way: $logs"
    [ -z "$(ls -A small | grep -E 'incomplete|\.part$' || true)" ] || fail "small disk: half-done files: $(ls -A small)"
    [ "$(echo "$logs" | grep -c "^Converted '")" -eq 2 ] || fail "small disk: not two converted: $logs"
    echo "$logs" | grep -q "Error: Not enough space" || fail "small disk: the third was not refused for room: $logs"
    exit_codes=$(on_ctl scontrol show job "$job" | grep -o ' ExitCode=[0-9:]*' | sort | uniq -c | tr -s ' ')
    echo "$exit_codes" | grep -q 'ExitCode=75:0' || fail "small disk: no task ended with 75: $exit_codes"
    return 0
}

for name in ${CLUSTER_CASES:-array node_killed resubmitted time_limit same_source small_disk}; do
    echo "Case: ${name//_/ }"
    "case_$name"
done

if [ "$failed" -ne 0 ]; then
    tail -n 30 log/*.out log/*.log 2> /dev/null || true
    exit 1
fi
echo "The farm's cases passed on three nodes over one shared folder."
