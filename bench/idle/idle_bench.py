#!/usr/bin/env python3
"""How much of a core the game takes sitting on the title screen, windowed, software back end,
under Xvfb: the paced loop against the same build with pacing off ("LimitFrameRate=0" in
GameSettings.ini) as the peer, interleaved, several samples each, median and spread. The paced
runs also give the frame pacing the game logs at exit. Both sides must reach the title and end
normally, or the benchmark fails. LUMORA_BENCH_FAULT=idle gives the unpaced side an empty data folder:
it does not reach the title or end normally there, and the run fails."""
import os, re, shutil, statistics, subprocess, sys, tempfile, time

GAME, DATA = sys.argv[1], sys.argv[2]
SAMPLES = int(os.environ.get("IDLE_SAMPLES", "3"))
MEASURE = 5.0  # seconds on the title
TITLE = "Launch screen 4"
TICKS = os.sysconf("SC_CLK_TCK")
PACING = re.compile(r"Frame pacing: (\d+) frames at ([\d.]+) ms: mean interval ([\d.]+) ms, "
                    r"mean deviation ([\d.]+) ms, worst ([\d.]+) ms")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def wait_for(path, text, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path) and text in open(path, errors="replace").read():
            return True
        time.sleep(0.1)
    return False


FAULT = any(name in ("idle", "all") for name in os.environ.get("LUMORA_BENCH_FAULT", "").split(","))


def one_run(limit, display):
    home = tempfile.mkdtemp(prefix="lumora-idle-")
    try:
        storage = os.path.join(home, "Orvane", "Lumora")
        os.makedirs(storage)
        with open(os.path.join(storage, "GameSettings.ini"), "w") as ini:
            ini.write(f"[Setup]\nLimitFrameRate={limit}\n")
        log_path = os.path.join(storage, "lumora.log")
        env = dict(os.environ, XDG_DATA_HOME=home, XDG_RUNTIME_DIR=home, DISPLAY=display,
                   SDL_AUDIODRIVER="dummy")
        data = home if FAULT and not limit else DATA
        game = subprocess.Popen([GAME, "--data", data, "WINDOW", "SOFTWARE", "1024X768"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(log_path, TITLE, 20 if FAULT else 60):
            game.kill()
            sys.exit(f"idle: LimitFrameRate={limit}: the game never reached the title screen")
        time.sleep(1.0)
        before, start = cpu_seconds(game.pid), time.monotonic()
        time.sleep(MEASURE)
        used, wall = cpu_seconds(game.pid) - before, time.monotonic() - start
        game.terminate()  # SDL turns SIGTERM into a quit request: a normal shut-down
        game.wait(timeout=60)
        log = open(log_path, errors="replace").read()
        if "Lumora Ended." not in log:
            sys.exit(f"idle: LimitFrameRate={limit}: the game did not end normally")
        pacing = PACING.search(log)
        if limit and not pacing:
            sys.exit("idle: the paced run logged no frame pacing")
        return used / wall, pacing
    finally:
        shutil.rmtree(home, ignore_errors=True)


def spread(values, scale=100.0):
    return f"median {scale * statistics.median(values):6.2f}, spread {scale * min(values):.2f}-{scale * max(values):.2f}"


def load_text():
    return "load average " + ", ".join(f"{value:.2f}" for value in os.getloadavg())


def main():
    # Pacing depends on how soon a woken process gets a processor: say how busy the machine was.
    print(f"  machine at the start: {load_text()} ({os.cpu_count()} processors)")
    display = ":" + str(90 + os.getpid() % 9)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    try:
        paced, unpaced, deviations, worst, intervals = [], [], [], [], []
        for _ in range(SAMPLES):
            share, pacing = one_run(1, display)
            paced.append(share)
            intervals.append(float(pacing.group(3)))
            deviations.append(float(pacing.group(4)))
            worst.append(float(pacing.group(5)))
            share, _ = one_run(0, display)
            unpaced.append(share)
    finally:
        xvfb.terminate()
    print(f"  machine at the end: {load_text()}")
    print(f"  paced (LimitFrameRate=1)    % of a core: {spread(paced)}")
    print(f"  unpaced (peer, LimitFrameRate=0) % of a core: {spread(unpaced)}")
    print(f"  paced / unpaced: {statistics.median(paced) / statistics.median(unpaced):.3f}")
    print(f"  frame pacing, mean |interval - period| ms: {spread(deviations, 1.0)}; "
          f"worst interval deviation ms: {spread(worst, 1.0)}; mean interval ms: {spread(intervals, 1.0)}")
    verdict = "met" if statistics.median(paced) <= 0.10 else "NOT met"
    pacing_verdict = "met" if statistics.median(deviations) <= 1.0 else "NOT met"
    print(f"  check: both sides reached the title and ended normally; goal <= 10% of a core: {verdict}; "
          f"goal pacing within 1 ms: {pacing_verdict}")
    ratios = [p / u for p, u in zip(paced, unpaced) if u > 0]
    print(f"summary: idle: paced / unpaced share of a core | ratio {statistics.median(ratios):.2f} | "
          f"spread {min(ratios):.2f}-{max(ratios):.2f} | check passed | "
          f"goal paced <= 10% of a core ({100 * statistics.median(paced):.1f}%) {verdict}, "
          f"mean pacing deviation <= 1 ms ({statistics.median(deviations):.2f} ms) {pacing_verdict}")


if __name__ == "__main__":
    main()
