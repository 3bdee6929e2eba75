// The browser half of scripts/bench_web.sh: pages in headless Chromium, each
// for a number of seconds after a warm-up. With more than one page they take
// turns, ROUNDS times each (a share of the seconds a turn), so that a change
// of the machine's load during the run falls on all of them alike. Prints one
// JSON line per page, in the order given: frames, seconds, the CPU seconds of
// every Chromium process, and the seconds the page's main thread spent in
// script (the program's frames: WebAssembly, the canvas upload) and in tasks
// of any kind.
//   node bench/web_frames.mjs SECONDS ROUNDS URL...
import { readFileSync, readdirSync } from "node:fs";
import { spawnSync } from "node:child_process";
import { launchChromium } from "./web_chromium.mjs";

const [secondsArg, roundsArg, ...urls] = process.argv.slice(2);
const rounds = Math.max(1, Number(roundsArg ?? 1));
const seconds = Number(secondsArg ?? 10) / rounds;
const ticks = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout) || 100;

// User and system CPU seconds of every process below `root`.
function treeCpu(root) {
  const parent = new Map(), cpu = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parent.set(Number(name), Number(fields[1]));
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch {
      // the process ended meanwhile
    }
  }
  let total = 0;
  for (const [pid, seconds] of cpu) {
    for (let p = parent.get(pid) ?? 0; p > 1; p = parent.get(p) ?? 0) {
      if (p === root) {
        total += seconds;
        break;
      }
    }
  }
  return total;
}

const browser = await launchChromium();
// Playwright starts the browser as a child of this process.
const me = process.pid;
const totals = urls.map(() => ({ frames: 0, seconds: 0, cpu: 0, script: 0, task: 0, status: "" }));
for (let round = 0; round < rounds; ++round) {
  for (const [i, url] of urls.entries()) {
    const page = await browser.newPage({ viewport: { width: 1000, height: 600 } });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Performance.enable");
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById("status").textContent === "running");
    await page.waitForTimeout(2000);

    const metrics = async () => {
      const { metrics: list } = await cdp.send("Performance.getMetrics");
      return Object.fromEntries(list.map((m) => [m.name, m.value]));
    };
    const frameCount = () => page.evaluate(() => window.zorvoBenchFrames ?? 0);
    await page.evaluate(() => {
      window.zorvoBenchFrames = 0;
      const count = () => { ++window.zorvoBenchFrames; requestAnimationFrame(count); };
      requestAnimationFrame(count);
    });
    const cpu0 = treeCpu(me), m0 = await metrics(), f0 = await frameCount(), t0 = performance.now();
    await page.waitForTimeout(seconds * 1000);
    const cpu1 = treeCpu(me), m1 = await metrics(), f1 = await frameCount(), t1 = performance.now();
    const t = totals[i];
    t.frames += f1 - f0;
    t.seconds += (t1 - t0) / 1000;
    t.cpu += cpu1 - cpu0;
    t.script += m1.ScriptDuration - m0.ScriptDuration;
    t.task += m1.TaskDuration - m0.TaskDuration;
    t.status = await page.locator("#status").textContent();
    await page.close();
  }
}
await browser.close();
for (const t of totals) console.log(JSON.stringify(t));
