# Sourced by the build scripts: sets `jobs`, the number of build and test jobs.
# ZORVO_JOBS limits it (a whole number from 1 to 1024); otherwise every core.
if [ -n "${ZORVO_JOBS:-}" ]; then
  # The length is checked before the value, so that a number too long for
  # the shell's arithmetic is refused here and not passed on to cmake.
  case $ZORVO_JOBS in
    '' | *[!0-9]* | 0*)
      echo "ZORVO_JOBS must be a whole number from 1 to 1024, not '$ZORVO_JOBS'" >&2
      exit 1
      ;;
  esac
  if [ "${#ZORVO_JOBS}" -gt 4 ] || [ "$ZORVO_JOBS" -gt 1024 ]; then
    echo "ZORVO_JOBS must be a whole number from 1 to 1024, not '$ZORVO_JOBS'" >&2
    exit 1
  fi
  jobs=$ZORVO_JOBS
else
  jobs=$(nproc 2>/dev/null || echo 2)
fi
