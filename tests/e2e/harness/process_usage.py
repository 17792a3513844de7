"""What a process a benchmark started has used so far, from /proc."""


def cpu_seconds(pid):
    """Time on CPU from the scheduler, in seconds: clock ticks are too coarse
    for a few milliseconds over a run."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(next(line.split()[1] for line in f if line.startswith("VmRSS"))) / 1024
