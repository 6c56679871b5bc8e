#!/usr/bin/env bash
# One task of a Slurm array over a list of sources: the task's line of the list, converted
# with one encode, passed over when an earlier run (a requeued task) finished it.
#   sbatch --array=1-N --requeue slurm-recipe.sh SOURCES.txt OUTPUT_DIR
#SBATCH --job-name=mezzanine
#SBATCH --cpus-per-task=1
#SBATCH --requeue
set -euo pipefail
source=$(sed -n "${SLURM_ARRAY_TASK_ID}p" "$1")
# exec: Slurm's SIGTERM (and the SIGKILL after KillWait) reach mezzanine-cli itself.
exec mezzanine-cli --jobs 1 --skip-existing --output-dir "$2" "$source"
