// Where a page's CPU goes, thread by thread: the page in headless Chromium
// (bench/web_chromium.mjs) for a number of seconds after a 2 s
// warm-up, then the CPU per animation frame of every thread of every Chromium
// process, by process type and thread name, largest first. Used beside
// scripts/bench_web.sh to see what of a page is above the floor page's
// (the renderer's main thread runs the program's frames; a "Gamepad
// polling" thread in the browser process means the page read the Gamepad
// API; audio threads mean the output is not asleep).
//   node bench/web_threads.mjs URL [SECONDS]   (serve build-web/ first)
import { readFileSync, readdirSync } from "node:fs";
import { spawnSync } from "node:child_process";
import { launchChromium } from "./web_chromium.mjs";

const [url, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg ?? 8);
const ticks = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout) || 100;

// CPU seconds of every thread of the processes below this one, keyed by
// process id and thread id, with a name of process type and thread.
function threads() {
  const parent = new Map(), out = new Map();
  const pids = readdirSync("/proc").filter((n) => /^\d+$/.test(n)).map(Number);
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      parent.set(pid, Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // the process ended meanwhile
    }
  }
  const ours = (pid) => {
    for (let p = parent.get(pid) ?? 0; p > 1; p = parent.get(p) ?? 0) if (p === process.pid) return true;
    return false;
  };
  for (const pid of pids.filter(ours)) {
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      const type = (cmd.match(/--type=([a-z-]+)/) ?? [, "browser"])[1];
      const sub = (cmd.match(/--utility-sub-type=([^\0 ]+)/) ?? [, ""])[1].split(".").pop();
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
        const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
        const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        out.set(`${pid}/${tid}`, { key: `${type}${sub ? ":" + sub : ""} ${name}`,
                                   cpu: (Number(f[11]) + Number(f[12])) / ticks });
      }
    } catch {
      // the process or thread ended meanwhile
    }
  }
  return out;
}

const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1000, height: 600 } });
await page.goto(url);
await page.waitForFunction(() => document.getElementById("status").textContent === "running");
await page.waitForTimeout(2000);
await page.evaluate(() => {
  window.zorvoBenchFrames = 0;
  const count = () => { ++window.zorvoBenchFrames; requestAnimationFrame(count); };
  requestAnimationFrame(count);
});
const frameCount = () => page.evaluate(() => window.zorvoBenchFrames);
const t0 = threads(), f0 = await frameCount();
await page.waitForTimeout(seconds * 1000);
const t1 = threads(), f1 = await frameCount();
const audio = await page.evaluate(() => {
  const a = window.Module && Module.zorvoAudio;
  return a ? `${a.mode}, ${a.idle ? "asleep" : "awake"}, context ${a.context.state}` : "none";
});
await browser.close();

const frames = f1 - f0, sums = new Map();
for (const [id, t] of t1) sums.set(t.key, (sums.get(t.key) ?? 0) + t.cpu - (t0.get(id)?.cpu ?? 0));
let total = 0;
for (const [key, cpu] of [...sums].sort((a, b) => b[1] - a[1])) {
  total += cpu;
  if (cpu > 0) console.log(`${(1000 * cpu / frames).toFixed(3).padStart(8)} ms/frame  ${key}`);
}
console.log(`${(1000 * total / frames).toFixed(3).padStart(8)} ms/frame  all (${frames} frames)`);
console.log(`audio output: ${audio}`);
