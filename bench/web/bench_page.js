// What the page costs, in one run beside the native program:
//   hide   H of a 2048 x 2048 depth map in mode 6 and a key to write it, from
//          Enter to the menu again, in the page and in the scripted binary on
//          the same files and keys, beeps and all (the ratio a user meets); and
//          again with the beeps' waits left out on both sides, the page's sleep
//          answered at once and the native program run on the scripted device
//          (bench-native-hide), which records its waits instead of waiting, and
//          on both the keys waiting all at once (target: the page within 1.5
//          times the native program). These runs alternate, a page run then a
//          native one, so that both meet the machine as it is at the time; each
//          native run is the second of its process, as each page run follows
//          others in its tab, and each page run starts once the folder has
//          stored the previous run's file.
//   memory the renderer's peak resident memory through an H of 2048 x 16384,
//          from Enter until the folder has its links and is stored, in a browser
//          of its own (target: under 300 MiB), beside the native program's peak
//          for the same H.
//   growth the renderer's resident memory after the first and after the last of
//          10 H of 2048 x 16384 in one tab, each read once the folder is stored
//          and a garbage collection forced (target: the last within 50 MiB of
//          the first: a file written again leaves nothing of its old bytes).
//   first  H of the 2048 x 2048 map in a fresh tab, the first H of its program,
//          beside the warm median of hide above.
//   load   navigation to the first screen standing (target: under 1 s), the
//          first load and the median of reloads.
//   present  one 640 x 480 graphics screen presented anew after a palette key at
//          the beep, from the key to the program waiting again, the beep's wait
//          left out (target: under 2 ms), median of many.
//   size   veltor.wasm and veltor.js together (target: under 1 MiB).
//   idle   the page's main-thread busy time while the menu waits for a key, as
//          a share of the time waited (target: about 0 %).
//
//   node bench_page.js SITE VELTOR NATIVE-HIDE [TALL-RUNS]   (scripts/web.sh builds
//   SITE; VELTOR is build/veltor, NATIVE-HIDE build/bench/bench-native-hide; growth
//   takes TALL-RUNS H, 10 unless given), or cmake --build build --target bench-page
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, openBrowser, newPage, modulesReached, keys, terracedDepthMap } = require('../../tests/web/page_support.js');

const [site, veltor, nativeHideTool] = process.argv.slice(2, 5).map((argument) => path.resolve(argument));
const TallRuns = Number(process.argv[5] || 10);
const Side = 2048;
const TallHeight = 16384;
const HideKeys = 'ciDEPTH.BMP\rh6\rx';
const Reloads = 5;
const Presents = 60;
const HideRuns = 5;
const IdleSeconds = 3;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'veltor-bench-page-'));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeHide(folder) {
  const start = process.hrtime.bigint();
  const run = spawnSync(veltor, [], { cwd: folder, input: HideKeys });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (!fs.existsSync(path.join(folder, 'HIDDEN.BMP'))) throw new Error('the scripted run wrote no HIDDEN.BMP: ' + run.stdout + run.stderr);
  return ms;
}

// The native program's H without its waits: each run's milliseconds, and its peak resident KiB.
function nativeHideWithoutBeeps(folder, runs, depthName) {
  const keys = HideKeys.replace('DEPTH.BMP', depthName);
  const run = spawnSync(nativeHideTool, [folder, String(runs), keys], { encoding: 'latin1' });
  if (run.status !== 0) throw new Error('bench-native-hide: ' + run.stderr);
  const lines = run.stdout.trim().split('\n').map(Number);
  return { ms: lines.slice(0, runs), peakKiB: lines[runs] };
}

// The page's sleeps (the beeps' waits) answered at once, as the scripted device
// answers the native program's, or as before.
async function pageBeeps(page, wait) {
  await page.evaluate((wait) => {
    if (!window.benchSleep) window.benchSleep = VeltorPage.sleep;
    VeltorPage.sleep = wait ? window.benchSleep : (milliseconds, wake) => wake();
  }, wait);
}

// Keys all at once, as the native program finds them waiting on its input: each a
// keydown on the screen, which the page takes as typed.
function typeAtOnce(page, ...typed) {
  return page.evaluate((typed) => {
    for (const key of typed) VeltorPage.shownScreen().dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
  }, typed);
}

// The page's own clock: each key wait and each tone, and when Enter was pressed.
async function watch(page) {
  await page.evaluate(() => {
    const waits = (window.benchWaits = []);
    window.benchTones = 0;
    const wait = VeltorPage.waitForKey.bind(VeltorPage);
    VeltorPage.waitForKey = (wake) => {
      waits.push({ at: performance.now(), text: VeltorPage.shownScreen().height === 400 });
      wait(wake);
    };
    const tone = VeltorPage.tone.bind(VeltorPage);
    VeltorPage.tone = (hertz) => { ++window.benchTones; tone(hertz); };
    window.addEventListener('keydown', (event) => { if (event.key === 'Enter') window.benchEnter = performance.now(); },
      { capture: true });
  });
}

async function pageHide(page) {
  await page.waitForFunction(() => document.body.dataset.saved === 'yes', { timeout: 120000 });
  await keys(page, 'h');
  await page.waitForFunction(() => VeltorPage.idle && document.getElementById('hint').textContent !== '');
  await page.evaluate(() => { window.benchWaits.length = 0; window.benchTones = 0; });
  await typeAtOnce(page, '6', 'Enter', 'x');
  const result = await page.waitForFunction(() => {
    const back = window.benchWaits.find((w) => w.text && w.at > window.benchEnter);
    return back && VeltorPage.idle && { ms: back.at - window.benchEnter, tones: window.benchTones };
  }, { timeout: 120000, polling: 20 });
  return result.jsonValue();
}

// A palette key at the beep: a new palette, so the whole screen presented anew.
async function presents(page) {
  await keys(page, 'd', 'i', '2', 'Enter');
  await page.waitForFunction(() => VeltorPage.shownScreen().width === 640 && VeltorPage.idle);
  await keys(page, 'o');
  await page.waitForFunction(() => VeltorPage.idle);
  await pageBeeps(page, false);
  const times = await page.evaluate(async (count) => {
    const times = [];
    for (let i = 0; i < count; ++i) {
      const waited = new Promise((done) => {
        const wait = VeltorPage.waitForKey;
        VeltorPage.waitForKey = function (wake) {
          VeltorPage.waitForKey = wait;
          done(performance.now());
          return wait.call(VeltorPage, wake);
        };
      });
      const start = performance.now();
      VeltorPage.shownScreen().dispatchEvent(new KeyboardEvent('keydown', { key: String(1 + (i % 8)), bubbles: true }));
      times.push((await waited) - start);
    }
    return times;
  }, Presents);
  await pageBeeps(page, true);
  return times;
}

// The depth map added to the page's folder and made its input.
async function pageInput(page, file) {
  const name = path.basename(file);
  await (await page.$('#add')).uploadFile(file);
  await page.waitForFunction((name) => [...document.querySelectorAll('#files a')].some((a) => a.download === name), {}, name);
  await keys(page, 'c', 'i');
  await page.waitForFunction(() => VeltorPage.idle);
  await page.keyboard.type(name);
  await keys(page, 'Enter');
  await page.waitForFunction(() => VeltorPage.idle && VeltorPage.shownScreen().height === 400);
}

// The browser's renderers: its descendants started as --type=renderer.
function rendererPids(browserPid) {
  const parentOf = new Map(), renderers = [];
  for (const entry of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const status = fs.readFileSync('/proc/' + entry + '/status', 'latin1');
      parentOf.set(Number(entry), Number(/^PPid:\s+(\d+)/m.exec(status)[1]));
      if (fs.readFileSync('/proc/' + entry + '/cmdline', 'latin1').includes('--type=renderer')) renderers.push(Number(entry));
    } catch (error) {
      // gone meanwhile
    }
  }
  const descends = (pid) => pid === browserPid || (parentOf.has(pid) && pid > 1 && descends(parentOf.get(pid)));
  return renderers.filter((pid) => descends(parentOf.get(pid)));
}
const statusKiB = (pid, field) => Number(new RegExp('^' + field + ':\\s+(\\d+)', 'm').exec(fs.readFileSync('/proc/' + pid + '/status', 'latin1'))[1]);

// The renderer's peak resident memory through one H of the tall map, in a browser of
// its own: the kernel's high-water mark is reset (clear_refs 5) at the Enter, and
// read once the written file has its link and the folder is stored.
async function rendererPeak(url, tallFile) {
  const browser = await openBrowser(path.join(work, 'profile-memory'));
  try {
    const page = await newPage(browser);
    await page.goto(url);
    await modulesReached(page);
    await page.waitForFunction(() => document.body.dataset.ready === 'yes');
    await pageInput(page, tallFile);
    await pageBeeps(page, false);
    await page.waitForFunction(() => document.body.dataset.saved === 'yes', { timeout: 120000 });
    const pids = rendererPids(browser.process().pid);
    if (!pids.length) throw new Error('no renderer found');
    await keys(page, 'h');
    await page.waitForFunction(() => VeltorPage.idle && document.getElementById('hint').textContent !== '');
    const before = Math.max(...pids.map((pid) => statusKiB(pid, 'VmRSS')));
    for (const pid of pids) fs.writeFileSync('/proc/' + pid + '/clear_refs', '5');
    await page.evaluate(() => { document.body.dataset.saved = 'no'; });
    await keys(page, '6', 'Enter', 'x');
    await page.waitForFunction(() => VeltorPage.idle && VeltorPage.shownScreen().height === 400 &&
      document.body.dataset.saved === 'yes' && [...document.querySelectorAll('#files a')].some((a) => a.download === 'HIDDEN.BMP'),
    { timeout: 300000, polling: 100 });
    await new Promise((done) => setTimeout(done, 1000));  // whatever the links still do
    return { beforeKiB: before, peakKiB: Math.max(...pids.map((pid) => statusKiB(pid, 'VmHWM'))) };
  } finally {
    await browser.close();
  }
}

// The renderer's resident memory after each of runs H of the tall map in one tab,
// read once the folder has stored the file and a collection has run: what each H
// leaves behind.
async function rendererGrowth(url, tallFile, runs) {
  const browser = await openBrowser(path.join(work, 'profile-growth'));
  try {
    const page = await newPage(browser);
    await page.goto(url);
    await modulesReached(page);
    await page.waitForFunction(() => document.body.dataset.ready === 'yes');
    await pageInput(page, tallFile);
    await pageBeeps(page, false);
    const cdp = await page.target().createCDPSession();
    const pids = rendererPids(browser.process().pid);
    if (!pids.length) throw new Error('no renderer found');
    const residentKiB = [];
    for (let run = 0; run < runs; ++run) {
      await page.evaluate(() => { document.body.dataset.saved = 'no'; });
      await keys(page, 'h');
      await page.waitForFunction(() => VeltorPage.idle && document.getElementById('hint').textContent !== '');
      await keys(page, '6', 'Enter', 'x');
      await page.waitForFunction(() => VeltorPage.idle && VeltorPage.shownScreen().height === 400 &&
        document.body.dataset.saved === 'yes', { timeout: 300000, polling: 100 });
      await cdp.send('HeapProfiler.collectGarbage');
      residentKiB.push(Math.max(...pids.map((pid) => statusKiB(pid, 'VmRSS'))));
    }
    return residentKiB;
  } finally {
    await browser.close();
  }
}

// The first H of a fresh tab's program, from Enter to the menu again: in a browser
// of its own, since a second tab of the site waits for the folder.
async function firstHide(url, depthFile) {
  const browser = await openBrowser(path.join(work, 'profile-fresh'));
  try {
    const page = await newPage(browser);
    await page.goto(url);
    await modulesReached(page);
    await page.waitForFunction(() => document.body.dataset.ready === 'yes');
    await pageInput(page, depthFile);
    await watch(page);
    await pageBeeps(page, false);
    return (await pageHide(page)).ms;
  } finally {
    await browser.close();
  }
}

async function main() {
  if (process.argv.length !== 5 && process.argv.length !== 6) {
    console.error('usage: node bench_page.js SITE VELTOR NATIVE-HIDE [TALL-RUNS]');
    process.exit(2);
  }
  const folder = path.join(work, 'native');
  fs.mkdirSync(folder);
  for (const name of ['PT1.BMP', 'TORUS.BMP', 'KOR1.MAP']) fs.copyFileSync(path.join(site, 'startup', name), path.join(folder, name));
  const depth = terracedDepthMap(Side, Side), tall = terracedDepthMap(Side, TallHeight);
  for (const [name, bytes] of [['DEPTH.BMP', depth], ['TALL.BMP', tall]]) {
    fs.writeFileSync(path.join(folder, name), bytes);
    fs.writeFileSync(path.join(work, name), bytes);
  }

  const server = await serve(path.resolve(site));
  const browser = await openBrowser(path.join(work, 'profile'));
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  try {
    const page = await newPage(browser);
    const readyAt = () => page.evaluate(() => performance.getEntriesByName('veltor-ready')[0]?.startTime);
    await page.goto(url);
    await modulesReached(page);
    await page.waitForFunction(() => document.body.dataset.ready === 'yes');
    const firstLoad = await readyAt();
    const loads = [];
    for (let i = 0; i < Reloads; ++i) {
      await page.reload();
      await modulesReached(page);
      await page.waitForFunction(() => document.body.dataset.ready === 'yes');
      loads.push(await readyAt());
    }

    const cdp = await page.target().createCDPSession();
    await cdp.send('Performance.enable');
    const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    await new Promise((done) => setTimeout(done, 1000));  // the folder's links and store settle first
    const busyBefore = await busy();
    await new Promise((done) => setTimeout(done, IdleSeconds * 1000));
    const idleShare = (await busy() - busyBefore) / IdleSeconds;

    const presentTimes = await presents(page);
    await keys(page, 'x');
    await page.waitForFunction(() => VeltorPage.idle && VeltorPage.shownScreen().height === 400);

    await pageInput(page, path.join(work, 'DEPTH.BMP'));
    await watch(page);
    const native = [], inPage = [], pageQuiet = [];
    let tones = 0;
    for (let i = 0; i < HideRuns; ++i) {
      native.push(nativeHide(folder));
      const run = await pageHide(page);
      inPage.push(run.ms);
      tones = run.tones;
    }
    await pageBeeps(page, false);
    const nativeQuiet = [];
    for (let i = 0; i < HideRuns; ++i) {
      pageQuiet.push((await pageHide(page)).ms);
      nativeQuiet.push(nativeHideWithoutBeeps(folder, 2, 'DEPTH.BMP').ms[1]);
    }
    const nativeTall = nativeHideWithoutBeeps(folder, 1, 'TALL.BMP');
    const memory = await rendererPeak(url, path.join(work, 'TALL.BMP'));
    const growth = await rendererGrowth(url, path.join(work, 'TALL.BMP'), TallRuns);
    const fresh = await firstHide(url, path.join(work, 'DEPTH.BMP'));

    const nativeMs = median(native), pageMs = median(inPage);
    const size = fs.statSync(path.join(site, 'veltor.wasm')).size + fs.statSync(path.join(site, 'veltor.js')).size;
    const figures = {
      hide_native_ms: nativeMs, hide_page_ms: pageMs, hide_ratio: pageMs / nativeMs, beeps_left_out: tones,
      hide_native_without_beeps_ms: median(nativeQuiet), hide_page_without_beeps_ms: median(pageQuiet),
      hide_ratio_without_beeps: median(pageQuiet) / median(nativeQuiet),
      renderer_before_tall_hide_MiB: memory.beforeKiB / 1024, renderer_peak_tall_hide_MiB: memory.peakKiB / 1024,
      native_peak_tall_hide_MiB: nativeTall.peakKiB / 1024,
      renderer_after_first_tall_hide_MiB: growth[0] / 1024,
      ['renderer_after_' + TallRuns + '_tall_hides_MiB']: growth[growth.length - 1] / 1024,
      ['renderer_growth_' + TallRuns + '_tall_hides_MiB']: (growth[growth.length - 1] - growth[0]) / 1024,
      hide_page_first_in_fresh_tab_ms: fresh, hide_page_first_to_warm_ratio: fresh / median(pageQuiet),
      load_first_ms: firstLoad, load_reload_median_ms: median(loads),
      present_640x480_median_ms: median(presentTimes), present_640x480_max_ms: Math.max(...presentTimes),
      wasm_and_js_bytes: size, wasm_and_js_MiB: size / 1048576, idle_busy_percent: 100 * idleShare,
    };
    for (const [name, value] of Object.entries(figures)) console.log(name.padEnd(40) + (Number.isInteger(value) ? value : value.toFixed(3)));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}
main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
