// Node's built-in URL over the same list url_bench parses: new URL(text).href
// for every line, repeated for about that many seconds (default 2) after a
// warm-up.
//   node url_bench_node.mjs <url-list> [seconds]
import { readFileSync } from "node:fs";

const path = process.argv[2];
if (!path) {
  console.error("usage: node url_bench_node.mjs <url-list>");
  process.exit(2);
}
const urls = readFileSync(path, "utf8").split("\n").filter((line) => line.length > 0);
const kWarmUpRounds = 3;
const kMeasureNanoseconds = BigInt(Math.round(Number(process.argv[3] ?? 2) * 1e9));

let sink = 0;
let failures = 0;
const round = () => {
  for (const text of urls) {
    try {
      sink += new URL(text).href.length;
    } catch {
      failures += 1;
    }
  }
};
for (let i = 0; i < kWarmUpRounds; i += 1) round();
failures = 0;
let rounds = 0;
const start = process.hrtime.bigint();
let elapsed = 0n;
do {
  round();
  rounds += 1;
  elapsed = process.hrtime.bigint() - start;
} while (elapsed < kMeasureNanoseconds);
const rate = Math.round((rounds * urls.length) / (Number(elapsed) / 1e9));
const peak = (process.resourceUsage().maxRSS / 1024).toFixed(1);
console.log(`node ${process.version} URL: ${rate} URLs/s (${failures / rounds} fail; sink ${sink % 10}; peak memory ${peak} MiB)`);
