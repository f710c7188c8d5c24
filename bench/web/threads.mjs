// Where a page's CPU goes in headless Chromium: percent of one core by process type and thread
// name, over SECONDS from WAIT_MS after it opened.
// Usage: node threads.mjs PAGE.html|URL [QUERY] [WAIT_MS] [SECONDS]
import { launch } from '../../web/test/browser.mjs';
import { sleep, threadCpuSeconds } from './cpu.mjs';

const [target, query = '', waitMs = '5000', seconds = '10'] = process.argv.slice(2);
const url = /^[a-z]+:/.test(target) ? target : `file://${target}${query ? '?' + query : ''}`;

const { browser, close } = await launch();
const pid = browser.process().pid;
const page = await browser.newPage();
await page.goto(url);
await sleep(Number(waitMs));
const before = threadCpuSeconds(pid);
await sleep(Number(seconds) * 1000);
const after = threadCpuSeconds(pid);
await close();

const byName = new Map();
let total = 0;
for (const [id, { process, name, seconds: used }] of after) {
  const spent = used - (before.get(id)?.seconds || 0);
  const key = `${process}: ${name}`;
  byName.set(key, (byName.get(key) || 0) + spent);
  total += spent;
}
const percent = (s) => ((s / Number(seconds)) * 100).toFixed(2).padStart(6);
for (const [key, spent] of [...byName].sort((a, b) => b[1] - a[1])) if (spent > 0) console.log(`${percent(spent)} %  ${key}`);
console.log(`${percent(total)} %  in all`);
