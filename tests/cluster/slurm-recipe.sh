#!/usr/bin/env bash
# One task of a Slurm array over a list of sources: the task's line of the list, converted
# with the task's CPUs, passed over when an earlier run (a requeued task) finished it, waited
# for when another node converts it right now.
#   sbatch --array=1-N slurm-recipe.sh SOURCES.txt OUTPUT_DIR [mezzanine-cli options]
# Each task writes a log of its own (job and task id), appended to when it runs again.
#SBATCH --job-name=mezzanine
#SBATCH --cpus-per-task=2
#SBATCH --requeue
#SBATCH --open-mode=append
#SBATCH --output=mezzanine-%A_%a.log
set -euo pipefail
source=$(sed -n "${SLURM_ARRAY_TASK_ID}p" "$1")
# exec: Slurm's SIGTERM (and the SIGKILL after KillWait) reach mezzanine-cli itself. Its
# ffmpeg takes SLURM_CPUS_PER_TASK threads; exit status 75 says "try again later".
exec mezzanine-cli --skip-existing --output-dir "$2" "${@:3}" "$source"
