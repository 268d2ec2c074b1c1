// Node's JSON.parse over the registry document, in a fresh process: prints
// the milliseconds of the parse alone (reading the file is not counted).
import { readFileSync } from "node:fs";

const path = process.argv[2];
if (!path) {
  console.error("usage: node registry_bench_node.mjs <services.json>");
  process.exit(2);
}
const text = readFileSync(path, "utf8");
const start = process.hrtime.bigint();
const entries = JSON.parse(text);
const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
if (!Array.isArray(entries)) process.exit(1);
console.log(elapsed.toFixed(1));
