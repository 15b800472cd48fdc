// What the page costs, in one run beside the scripted native binary:
//   hide   H of a 2048 x 2048 depth map in mode 6 and a key to write it, from
//          Enter to the menu again, in the page and in the scripted binary on
//          the same files and keys (target: the page under twice the binary).
//          Both wait out the same beeps, so the ratio is given with them and
//          without them.
//   load   navigation to the first screen standing (target: under 1 s), the
//          first load and the median of reloads.
//   present  one 640 x 480 graphics screen presented, from the page's wake to
//          the program waiting again (target: under 2 ms), median of many.
//   size   veltor.wasm and veltor.js together (target: under 1 MiB).
//   idle   the page's main-thread busy time while the menu waits for a key, as
//          a share of the time waited (target: about 0 %).
//
//   node bench_page.js SITE VELTOR     (scripts/web.sh builds SITE; VELTOR is build/veltor),
//   or cmake --build build --target bench-page
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, openBrowser, keys, terracedDepthMap } = require('../../tests/web/page_support.js');

const [site, veltor] = process.argv.slice(2).map((argument) => path.resolve(argument));
const Side = 2048;
const Reloads = 5;
const Presents = 60;
const HideRuns = 5;
const IdleSeconds = 3;
const BeepMs = 200;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'veltor-bench-page-'));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeHide(folder) {
  const start = process.hrtime.bigint();
  const run = spawnSync(veltor, [], { cwd: folder, input: 'ciDEPTH.BMP\rh6\rx' });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (!fs.existsSync(path.join(folder, 'HIDDEN.BMP'))) throw new Error('the scripted run wrote no HIDDEN.BMP: ' + run.stdout + run.stderr);
  return ms;
}

// The page's own clock: each key wait and each tone, and when Enter was pressed.
async function watch(page) {
  await page.evaluate(() => {
    const waits = (window.benchWaits = []);
    window.benchTones = 0;
    const wait = VeltorPage.waitForKey.bind(VeltorPage);
    VeltorPage.waitForKey = (wake) => {
      waits.push({ at: performance.now(), text: document.getElementById('screen').height === 400 });
      wait(wake);
    };
    const tone = VeltorPage.tone.bind(VeltorPage);
    VeltorPage.tone = (hertz) => { ++window.benchTones; tone(hertz); };
    window.addEventListener('keydown', (event) => { if (event.key === 'Enter') window.benchEnter = performance.now(); },
      { capture: true });
  });
}

async function pageHide(page) {
  await keys(page, 'h');
  await page.waitForFunction(() => VeltorPage.idle && document.getElementById('hint').textContent !== '');
  await page.evaluate(() => { window.benchWaits.length = 0; window.benchTones = 0; });
  await keys(page, '6', 'Enter', 'x');
  const result = await page.waitForFunction(() => {
    const back = window.benchWaits.find((w) => w.text && w.at > window.benchEnter);
    return back && VeltorPage.idle && { ms: back.at - window.benchEnter, tones: window.benchTones };
  }, { timeout: 120000, polling: 20 });
  return result.jsonValue();
}

async function presents(page) {
  await keys(page, 'd', 'i', '2', 'Enter');
  await page.waitForFunction(() => document.getElementById('screen').width === 640 && VeltorPage.idle);
  await keys(page, 'o');
  await page.waitForFunction(() => VeltorPage.idle);
  return page.evaluate(async (count) => {
    const area = document.getElementById('screen-area');
    const times = [];
    for (let i = 0; i < count; ++i) {
      area.style.width = i % 2 ? '' : 'calc(100% - 1px)';  // another place: a whole present
      VeltorPage.measureArea();  // as a resize does
      const waited = new Promise((done) => {
        const wait = VeltorPage.waitForKey;
        VeltorPage.waitForKey = function (wake) {
          VeltorPage.waitForKey = wait;
          done(performance.now());
          return wait.call(VeltorPage, wake);
        };
      });
      const start = performance.now();
      VeltorPage.wake();
      times.push((await waited) - start);
    }
    return times;
  }, Presents);
}

async function main() {
  if (process.argv.length !== 4) {
    console.error('usage: node bench_page.js SITE VELTOR');
    process.exit(2);
  }
  const depth = terracedDepthMap(Side, Side);
  const folder = path.join(work, 'native');
  fs.mkdirSync(folder);
  for (const name of ['PT1.BMP', 'TORUS.BMP', 'KOR1.MAP']) fs.copyFileSync(path.join(site, 'startup', name), path.join(folder, name));
  fs.writeFileSync(path.join(folder, 'DEPTH.BMP'), depth);
  fs.writeFileSync(path.join(work, 'DEPTH.BMP'), depth);

  const server = await serve(path.resolve(site));
  const browser = await openBrowser(path.join(work, 'profile'));
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  try {
    const page = await browser.newPage();
    const readyAt = () => page.evaluate(() => performance.getEntriesByName('veltor-ready')[0]?.startTime);
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.ready === 'yes');
    const firstLoad = await readyAt();
    const loads = [];
    for (let i = 0; i < Reloads; ++i) {
      await page.reload();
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
    await page.waitForFunction(() => VeltorPage.idle && document.getElementById('screen').height === 400);

    await (await page.$('#add')).uploadFile(path.join(work, 'DEPTH.BMP'));
    await page.waitForFunction(() => [...document.querySelectorAll('#files a')].some((a) => a.download === 'DEPTH.BMP'));
    await keys(page, 'c', 'i');
    await page.waitForFunction(() => VeltorPage.idle);
    await page.keyboard.type('DEPTH.BMP');
    await keys(page, 'Enter');
    await page.waitForFunction(() => VeltorPage.idle && document.getElementById('screen').height === 400);
    await watch(page);
    const native = [], inPage = [];
    let tones = 0;
    for (let i = 0; i < HideRuns; ++i) {
      native.push(nativeHide(folder));
      const run = await pageHide(page);
      inPage.push(run.ms);
      tones = run.tones;
    }
    const beeps = tones * BeepMs;
    const nativeMs = median(native), pageMs = median(inPage);
    const size = fs.statSync(path.join(site, 'veltor.wasm')).size + fs.statSync(path.join(site, 'veltor.js')).size;
    const figures = {
      hide_native_ms: nativeMs, hide_page_ms: pageMs, hide_ratio: pageMs / nativeMs,
      beeps_ms: beeps, hide_ratio_without_beeps: (pageMs - beeps) / (nativeMs - beeps),
      load_first_ms: firstLoad, load_reload_median_ms: median(loads),
      present_640x480_median_ms: median(presentTimes), present_640x480_max_ms: Math.max(...presentTimes),
      wasm_and_js_bytes: size, wasm_and_js_MiB: size / 1048576, idle_busy_percent: 100 * idleShare,
    };
    for (const [name, value] of Object.entries(figures)) console.log(name.padEnd(28) + (Number.isInteger(value) ? value : value.toFixed(3)));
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
