# Sourced by the build scripts: sets `jobs`, the number of build and test jobs.
# ZORVO_JOBS limits it (a whole number of 1 or more); otherwise every core.
if [ -n "${ZORVO_JOBS:-}" ]; then
  case $ZORVO_JOBS in
    '' | *[!0-9]* | 0*)
      echo "ZORVO_JOBS must be a whole number of 1 or more, not '$ZORVO_JOBS'" >&2
      exit 1
      ;;
  esac
  jobs=$ZORVO_JOBS
else
  jobs=$(nproc 2>/dev/null || echo 2)
fi
