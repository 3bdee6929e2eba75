// The browser of the page benchmarks (bench/web_frames.mjs,
// bench/web_threads.mjs): headless Chromium with the same flags for every
// page measured, started as a child of this process. ZORVO_CHROMIUM names
// another binary.
import { spawnSync } from "node:child_process";
import { chromium } from "../tests/web/node_modules/playwright-core/index.mjs";

export function launchChromium() {
  const onPath = spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).stdout.trim();
  return chromium.launch({
    executablePath: process.env.ZORVO_CHROMIUM || onPath || "/usr/bin/chromium",
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync",
           "--autoplay-policy=no-user-gesture-required"],
  });
}
