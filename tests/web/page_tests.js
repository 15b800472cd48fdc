// The page in a real browser (page_support.js). What the page shows and writes is checked against the scripted binary run on
// the same start-up files and keys.
//
//   node page_tests.js TEST SITE VELTOR READ-WINDOW-SCREEN SCRIPTED-COLORS VELTOR-DEPTHMAP
'use strict';
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, openBrowser, keys, terracedDepthMap } = require('./page_support.js');

const [testName, site, veltor, reader, colorsTool, depthmap] = process.argv.slice(2);
const WaitMs = 20000;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'veltor-page-'));
const StartUpFiles = ['PT1.BMP', 'TORUS.BMP', 'KOR1.MAP', 'VELTOR.DOC'];

// --- the scripted binary on the same files ---

function startUpFolder(name) {
  const folder = path.join(work, name);
  fs.mkdirSync(folder);
  for (const file of StartUpFiles) fs.copyFileSync(path.join(site, 'startup', file), path.join(folder, file));
  return folder;
}
// The scripted run's final text screen as 25 lines.
function scriptedScreen(folder, keys) {
  const run = spawnSync(veltor, [], { cwd: folder, input: keys, encoding: 'latin1' });
  const lines = run.stdout.split('\n').slice(0, 25);
  assert.equal(lines.length, 25, 'the scripted binary printed no screen: ' + run.stderr);
  return lines;
}
function scriptedColors(folder, keys) {
  const run = spawnSync(colorsTool, [keys], { cwd: folder, encoding: 'latin1' });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trimEnd().split('\n');
}

// --- the page ---

async function openPage(browser, server) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.log('page error: ' + error.message));
  page.on('console', (message) => console.log('page: ' + message.text()));
  await page.goto('http://127.0.0.1:' + server.address().port + '/', { waitUntil: 'load' });
  return page;
}

async function canvasPixels(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, data: btoa(text) };
  });
  return { width, height, rgba: Buffer.from(data, 'base64') };
}

// The text screen read back from the canvas, cell by cell against our font.
let shots = 0;
async function readScreen(page) {
  const { width, height, rgba } = await canvasPixels(page);
  if (width !== 640 || height !== 400) return null;
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) rgba.copy(rgb, 3 * i, 4 * i, 4 * i + 3);
  const shot = path.join(work, 'shot' + shots++ + '.ppm');
  fs.writeFileSync(shot, Buffer.concat([Buffer.from('P6 640 400 255\n'), rgb]));
  const run = spawnSync(reader, [shot, '1', '0', '0'], { encoding: 'latin1' });
  fs.unlinkSync(shot);
  assert.equal(run.status, 0, run.stderr);
  const lines = run.stdout.split('\n');
  return { text: lines.slice(0, 25), colors: lines.slice(26, 51) };
}

async function until(what, check) {
  const deadline = Date.now() + WaitMs;
  let last;
  for (;;) {
    last = await check();
    if (last && last.ok) return last;
    if (Date.now() > deadline) throw new Error('never seen: ' + what + (last && last.seen ? '\n' + last.seen : ''));
    await new Promise((done) => setTimeout(done, 50));
  }
}
function untilText(page, text) {
  return until(text, async () => {
    const screen = await readScreen(page);
    return { ok: screen && screen.text.some((line) => line.includes(text)), seen: screen && screen.text.join('\n'), screen };
  });
}
// The screen as the scripted binary left it; the cursor's blink may hide a cell for a moment.
function untilScreen(page, lines) {
  return until('the scripted screen', async () => {
    const screen = await readScreen(page);
    return { ok: screen && screen.text.join('\n') === lines.join('\n'), seen: screen && screen.text.join('\n'), screen };
  });
}
function untilCanvasSize(page, width, height) {
  return until(width + 'x' + height + ' canvas', async () => {
    const size = await page.evaluate(() => [document.getElementById('screen').width, document.getElementById('screen').height]);
    return { ok: size[0] === width && size[1] === height, seen: size.join('x') };
  });
}
async function untilSaved(page) {
  await page.waitForFunction(() => document.body.dataset.saved === 'yes', { timeout: WaitMs });
}

async function folderFile(page, name) {
  const data = await page.evaluate(async (name) => {
    const link = [...document.querySelectorAll('#files a')].find((a) => a.download === name);
    if (!link) return null;
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, name);
  return data === null ? null : Buffer.from(data, 'base64');
}
async function untilFolderFile(page, name, wanted) {
  return until(name + ' in the folder', async () => {
    const bytes = await folderFile(page, name);
    return { ok: bytes !== null && (!wanted || wanted(bytes)), bytes, seen: bytes ? bytes.length + ' bytes' : 'none' };
  }).then((result) => result.bytes);
}

// The PNG links' targets: '#' until clicked.
function pngHrefs(page, name) {
  return page.$$eval('#files a.png', (links, name) => links.filter((a) => a.download === name).map((a) => a.getAttribute('href')), name);
}
// A BMP's PNG, made only once its link is clicked (the download itself refused).
async function clickedPng(page, name) {
  assert.deepEqual(await pngHrefs(page, name), ['#'], name + ' was made before its link was clicked');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'deny' });
  await page.$$eval('#files a.png', (links, name) => links.find((a) => a.download === name).click(), name);
  const png = await untilFolderFile(page, name, (bytes) => bytes.subarray(1, 4).toString('latin1') === 'PNG');
  return { png, url: (await pngHrefs(page, name))[0] };
}

// Every BMP of the folder with its PNG link beside it.
function untilPngLinks(page) {
  return until('a PNG link beside every BMP', async () => {
    const lacking = await page.evaluate(() => [...document.querySelectorAll('#files li')]
      .filter((item) => /\.BMP$/i.test(item.querySelector('a').download) && !item.querySelector('a.png'))
      .map((item) => item.textContent));
    return { ok: lacking.length === 0, seen: lacking.join('\n') };
  });
}

const MenuLine = 'See the file VELTOR.DOC';

// The road H, 2, Enter, O, a key: the stereogram written as HIDDEN.BMP.
async function hideRoad(page) {
  await untilText(page, MenuLine);
  await keys(page, 'h');
  await untilText(page, 'Which Video Mode');
  await keys(page, '2', 'Enter');
  await untilCanvasSize(page, 640, 480);
  await page.waitForFunction(() => document.getElementById('hint').textContent !== '', { timeout: WaitMs });
  await waitForKeyWait(page);
  await keys(page, 'o');
  await waitForKeyWait(page);
  await keys(page, 'x');
  await untilText(page, MenuLine);
}
// The page holds the program at a key wait (no drawing going on).
async function waitForKeyWait(page) {
  await page.waitForFunction(() => VeltorPage.idle, { timeout: 60000 });
}

function greyPng(name, width, height, level) {
  const file = path.join(work, name);
  const grey = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) grey[y * width + x] = level(x, y);
  const pgm = path.join(work, name + '.pgm');
  fs.writeFileSync(pgm, Buffer.concat([Buffer.from(`P5 ${width} ${height} 255\n`), grey]));
  const run = spawnSync('convert', [pgm, '-depth', '8', 'png:' + file]);  // ImageMagick keeps it 8-bit grey
  assert.equal(run.status, 0, String(run.stderr));
  return file;
}

// --- the tests ---

const tests = {
  // The menu on the canvas is the scripted binary's, character and colour.
  async menu(browser, server) {
    const folder = startUpFolder('native');
    const page = await openPage(browser, server);
    const { screen } = await untilScreen(page, scriptedScreen(folder, ''));
    assert.deepEqual(screen.colors, scriptedColors(folder, ''));
    // A number typed with a Backspace, and the menu again with it.
    await keys(page, 'z', '1', '.', '7', 'Backspace');
    await untilScreen(page, scriptedScreen(folder, 'z1.7\b'));
    await keys(page, '5', 'Enter');
    const { screen: after } = await untilScreen(page, scriptedScreen(folder, 'z1.7\b5\r'));
    assert.deepEqual(after.colors, scriptedColors(folder, 'z1.7\b5\r'));
  },

  // Every pixel of TORUS.BMP, 1:1 in its colours, as ImageMagick reads the file.
  async torus(browser, server) {
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    const magick = spawnSync('convert', [path.join(site, 'startup/TORUS.BMP'), '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 24 });
    assert.equal(magick.status, 0, String(magick.stderr));
    const differing = async () => {
      const { width, height, rgba } = await canvasPixels(page);
      assert.equal(width * height, 307200);
      let count = 0;
      for (let i = 0; i < width * height; ++i)
        if (rgba.compare(magick.stdout, 4 * i, 4 * i + 3, 4 * i, 4 * i + 3) !== 0) ++count;
      return count;
    };
    await keys(page, 'd', 'i', '2', 'Enter');
    await untilCanvasSize(page, 640, 480);
    await waitForKeyWait(page);
    // As first shown, in the palette before O: each colour number of the file
    // shows one colour wherever it stands.
    const bmp = fs.readFileSync(path.join(site, 'startup/TORUS.BMP'));
    const { rgba: drawn } = await canvasPixels(page);
    const colorOf = new Map();
    let mismatched = 0;
    for (let y = 0; y < 480; ++y)
      for (let x = 0; x < 640; ++x) {
        const index = bmp[bmp.readUInt32LE(10) + (479 - y) * 640 + x], color = drawn.readUInt32BE(4 * (y * 640 + x));
        if (!colorOf.has(index)) colorOf.set(index, color);
        else if (colorOf.get(index) !== color) ++mismatched;
      }
    assert.equal(mismatched, 0, mismatched + ' pixels out of step with their colour number as drawn');
    await keys(page, 'o');
    await waitForKeyWait(page);
    const count = await differing();
    assert.equal(count, 0, count + ' of 307200 pixels differ');
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return [canvas.style.width, getComputedStyle(canvas).imageRendering];
    });
    assert.equal(shown[1], 'pixelated');
    assert.equal(parseFloat(shown[0]) % 640, 0, 'not a whole factor: ' + shown[0]);
  },

  // The stereogram taken through its download link is the scripted binary's, byte for byte.
  async hidden(browser, server) {
    const folder = startUpFolder('native');
    scriptedScreen(folder, 'h2\rox');
    const expected = fs.readFileSync(path.join(folder, 'HIDDEN.BMP'));
    const page = await openPage(browser, server);
    await page.evaluate(() => {
      const { tone, silence } = VeltorPage;
      window.sounds = [];
      VeltorPage.tone = function (hertz) {
        tone.call(VeltorPage, hertz);
        window.sounds.push('tone ' + hertz + ' ' + (VeltorPage.oscillator && VeltorPage.oscillator.frequency.value));
      };
      VeltorPage.silence = function () {
        if (VeltorPage.oscillator) window.sounds.push('silence');
        silence.call(VeltorPage);
      };
    });
    await hideRoad(page);
    const got = await untilFolderFile(page, 'HIDDEN.BMP');
    assert.ok(got.equals(expected), 'HIDDEN.BMP differs from the scripted one');
    // The hint line under the screen says what was written.
    assert.equal(await page.$eval('#hint', (e) => e.textContent), "HIDDEN.BMP 640x480 written, palette: PT1.BMP's palette");
    // Each beep a 550 Hz tone of Web Audio, ended (the first key let the page sound).
    const sounds = await page.evaluate(() => window.sounds);
    assert.ok(sounds.length >= 2, 'no beep: ' + sounds);
    assert.deepEqual(sounds, sounds.map((_, i) => (i % 2 ? 'silence' : 'tone 550 550')));
    // Its PNG, made when its link is clicked by the browser's own encoder, holds the
    // same pixels as ImageMagick reads from the BMP.
    const { png, url } = await clickedPng(page, 'HIDDEN.png');
    fs.writeFileSync(path.join(work, 'HIDDEN.png'), png);
    fs.writeFileSync(path.join(work, 'HIDDEN.BMP'), got);
    const pixels = (file) => spawnSync('convert', [path.join(work, file), '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 24 }).stdout;
    assert.ok(pixels('HIDDEN.png').equals(pixels('HIDDEN.BMP')), 'the PNG link shows other pixels');
    // Written again, the file's old PNG goes with its old link.
    await hideRoad(page);
    await until('the old PNG revoked', async () => {
      const gone = await page.evaluate((url) => fetch(url).then(() => false, () => true), url);
      return { ok: gone, seen: url + ' still answers' };
    });
    assert.deepEqual(await pngHrefs(page, 'HIDDEN.png'), ['#']);
  },

  // Grey PNGs through the file input: the depth maps veltor-depthmap makes, then one hidden.
  async depthmap(browser, server) {
    const folder = startUpFolder('native');
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    const pictures = [
      { file: 'my depth.png', name: 'MYDEPTH.BMP', width: 203, height: 97, level: (x, y) => (x * 3 + y * 5) % 256 },
      { file: 'narrow-range.png', name: 'NARROW-R.BMP', width: 64, height: 40, level: (x, y) => 100 + ((x + y) % 37) },
      { file: 'flat.png', name: 'FLAT.BMP', width: 9, height: 5, level: () => 77 },
    ];
    for (const picture of pictures) {
      const png = greyPng(picture.file, picture.width, picture.height, picture.level);
      const made = spawnSync(depthmap, [png, path.join(folder, picture.name)]);
      assert.equal(made.status, 0, String(made.stderr));
      await (await page.$('#add')).uploadFile(png);
      const got = await untilFolderFile(page, picture.name);
      assert.ok(got.equals(fs.readFileSync(path.join(folder, picture.name))), picture.name + " differs from veltor-depthmap's");
    }
    // H on it, as the scripted binary does on the same files.
    scriptedScreen(folder, 'ciMYDEPTH.BMP\rh2\rox');
    await keys(page, 'c', 'i');
    await untilText(page, 'Input');
    await page.keyboard.type('MYDEPTH.BMP');
    await keys(page, 'Enter');
    await hideRoad(page);
    const hidden = await untilFolderFile(page, 'HIDDEN.BMP');
    assert.ok(hidden.equals(fs.readFileSync(path.join(folder, 'HIDDEN.BMP'))), 'its stereogram differs');
  },

  // The folder is kept across a reload, and the start-up button puts the samples back.
  async folder(browser, server) {
    let page = await openPage(browser, server);
    await hideRoad(page);
    const hidden = await untilFolderFile(page, 'HIDDEN.BMP');
    await untilSaved(page);
    await page.reload({ waitUntil: 'load' });
    await untilText(page, MenuLine);
    const kept = await untilFolderFile(page, 'HIDDEN.BMP');
    assert.ok(kept.equals(hidden), 'HIDDEN.BMP was not kept across the reload');
    // The pattern replaced by another file, then the start-up files back.
    const other = path.join(work, 'PT1.BMP');
    fs.copyFileSync(path.join(site, 'startup/TORUS.BMP'), other);
    await (await page.$('#add')).uploadFile(other);
    await untilFolderFile(page, 'PT1.BMP', (bytes) => bytes.length === fs.statSync(other).size);
    // A file dropped on the page goes in as it is, under an 8.3 name.
    const dropped = fs.readFileSync(path.join(site, 'startup/KOR1.MAP'));
    await page.evaluate((base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], 'my colours.map'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, dropped.toString('base64'));
    assert.ok((await untilFolderFile(page, 'MYCOLOUR.MAP')).equals(dropped), 'the dropped file changed');
    await page.click('#startup');
    const pattern = fs.readFileSync(path.join(site, 'startup/PT1.BMP'));
    await untilFolderFile(page, 'PT1.BMP', (bytes) => bytes.equals(pattern));
    await untilPngLinks(page);
    await untilSaved(page);
    await page.reload({ waitUntil: 'load' });
    await untilText(page, MenuLine);
    assert.ok((await untilFolderFile(page, 'PT1.BMP')).equals(pattern));
    assert.ok((await untilFolderFile(page, 'HIDDEN.BMP')).equals(hidden), 'the start-up button took other files away');
  },

  // A mode larger than the room for it is shown smaller, and the notice line says so
  // while it is; a program's notice keeps its place beside it.
  async reduced(browser, server) {
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    const notice = () => page.$eval('#notice', (e) => e.textContent);
    const Reduced = 'The picture is shown at 1/2 of its size: enlarge the window, zoom out (Ctrl -) or choose a smaller mode to see it pixel for pixel.';
    assert.equal(await notice(), '');
    await keys(page, 'h');
    await untilText(page, 'Which Video Mode');
    await keys(page, '6', 'Enter');
    await untilCanvasSize(page, 1280, 1024);
    await waitForKeyWait(page);
    const sizes = [
      { width: 1400, height: 1000, shown: Reduced },
      { width: 1800, height: 1200, shown: '' },
      { width: 1800, height: 900, shown: Reduced },
    ];
    for (const { width, height, shown } of sizes) {
      await page.setViewport({ width, height });
      await until(width + 'x' + height + ': ' + (shown || 'no notice'), async () => {
        const seen = await notice();
        return { ok: seen === shown, seen };
      });
      const style = await page.$eval('#screen', (e) => e.style.width);
      assert.equal(parseFloat(style) < 1280, shown !== '', 'shown ' + style + ' wide at ' + width + 'x' + height);
    }
    await page.evaluate(() => VeltorPage.notice('a notice of the program'));
    assert.equal(await notice(), 'a notice of the program\n' + Reduced);
    // Graphics closed: the text screen fits.
    await keys(page, 'x');
    await untilText(page, MenuLine);
    await until('no notice on the menu', async () => {
      const seen = await notice();
      return { ok: seen === '', seen };
    });
  },

  // Q and a run-time error end with their message on the page and a restart that works.
  async end(browser, server) {
    const folder = startUpFolder('native');
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    await keys(page, 'q');
    await page.waitForSelector('#end:not([hidden])', { timeout: WaitMs });
    assert.match(await page.$eval('#end-message', (e) => e.textContent), /ended/);
    await page.click('#restart');
    await untilScreen(page, scriptedScreen(folder, ''));
    // Z with letters for a number: the run-time error the scripted binary ends with.
    const scripted = spawnSync(veltor, [], { cwd: folder, input: 'zabc\r', encoding: 'latin1' });
    await keys(page, 'z');
    await untilText(page, 'Set Z-Scale');
    await page.keyboard.type('abc');
    await keys(page, 'Enter');
    await page.waitForSelector('#end:not([hidden])', { timeout: WaitMs });
    const message = await page.$eval('#end-message', (e) => e.textContent);
    assert.equal(message, scripted.stderr.trim());
    assert.match(message, /^Runtime error 106/);
    await page.click('#restart');
    await untilScreen(page, scriptedScreen(folder, ''));
    // Ctrl+C is the interrupt, as in the terminal.
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    await page.waitForSelector('#end:not([hidden])', { timeout: WaitMs });
    assert.match(await page.$eval('#end-message', (e) => e.textContent), /interrupted/);
    await page.click('#restart');
    await untilScreen(page, scriptedScreen(folder, ''));
    // A refusal stands on the notice line as on standard error, until the menu's
    // next key; Q after it ends with 1, and the page says something was refused.
    const refused = spawnSync(veltor, [], { cwd: folder, input: 'z1e39\r', encoding: 'latin1' });
    const told = refused.stderr.split('\n')[0].replace(/^veltor: /, '');
    assert.match(told, /^Not done: /);
    await keys(page, 'z');
    await untilText(page, 'Set Z-Scale');
    await page.keyboard.type('1e39');
    await keys(page, 'Enter');
    await untilText(page, 'Not done: ');
    assert.equal(await page.$eval('#notice', (e) => e.textContent), told);
    await keys(page, 'x');
    await untilText(page, MenuLine);
    await keys(page, 'z');
    await untilText(page, 'Set Z-Scale');
    assert.equal(await page.$eval('#notice', (e) => e.textContent), '', 'the notice stayed past the next key');
    await keys(page, '1', 'Enter');
    await untilText(page, MenuLine);
    await keys(page, 'q');
    await page.waitForSelector('#end:not([hidden])', { timeout: WaitMs });
    assert.match(await page.$eval('#end-message', (e) => e.textContent), /refused \(exit code 1\)/);
  },

  // Keys typed while H draws wait their turn, in order: the palette, the key
  // that leaves, and a new Z-scale typed with a Backspace. They are typed at
  // the drawing's first turn for the page, on a depth map large enough for many.
  async typeahead(browser, server) {
    const folder = startUpFolder('native');
    const depth = path.join(folder, 'TALL.BMP');
    fs.writeFileSync(depth, terracedDepthMap(2048, 4096));
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    await (await page.$('#add')).uploadFile(depth);
    await untilFolderFile(page, 'TALL.BMP');
    await keys(page, 'c', 'i');
    await untilText(page, 'Input BMP Filename');
    await page.keyboard.type('TALL.BMP');
    await keys(page, 'Enter');
    await untilText(page, 'Input: TALL.BMP');
    await keys(page, 'h');
    await untilText(page, 'Which Video Mode');
    await page.evaluate((typed) => {
      const yieldNow = VeltorPage.yieldNow;
      VeltorPage.yieldNow = function (wake) {
        VeltorPage.yieldNow = yieldNow;
        const canvas = document.getElementById('screen');
        window.typedWhileDrawing = !VeltorPage.idle && canvas.width === 640 && canvas.height === 480;
        for (const key of typed) window.dispatchEvent(new KeyboardEvent('keydown', { key }));
        return yieldNow.call(VeltorPage, wake);
      };
    }, ['o', 'x', 'z', '1', '.', '7', 'Backspace', '5', 'Enter']);
    await keys(page, '2', 'Enter');
    await page.waitForFunction(() => window.typedWhileDrawing !== undefined, { timeout: WaitMs, polling: 50 });
    assert.ok(await page.evaluate(() => window.typedWhileDrawing), 'the keys came while no drawing was going on');
    await untilScreen(page, scriptedScreen(folder, 'ciTALL.BMP\rh2\roxz1.7\b5\r'));
  },
};

// The site served from a copy of its own, which a test may change as a new build would.
async function siteCopy(name, port) {
  const copy = path.join(work, name);
  fs.cpSync(site, copy, { recursive: true });
  return { copy, server: await serve(copy, port) };
}
function stopServing(server) {
  server.close();
  server.closeAllConnections();
}
const keptCaches = (page) => page.evaluate(() => caches.keys());
const workerVersion = (folder) => /const Version = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(folder, 'veltor-worker.js'), 'latin1'))[1];

Object.assign(tests, {
  // Chromium's own reading of the manifest: installable, with the generator's icon in two sizes.
  async installable(browser, server) {
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    const cdp = await page.target().createCDPSession();
    const { errors, manifest, data } = await cdp.send('Page.getAppManifest');
    assert.deepEqual(errors, []);
    const origin = 'http://127.0.0.1:' + server.address().port + '/';
    assert.equal(manifest.name, 'veltor: hidden-image stereograms');
    assert.equal(JSON.parse(data).short_name, 'veltor');  // not among the fields the protocol gives back
    assert.equal(manifest.startUrl, origin);
    assert.equal(manifest.display, 'kStandalone');
    assert.equal(manifest.backgroundColor, 'rgba(0,0,0,1)');
    assert.deepEqual(manifest.icons.map((icon) => [icon.url, icon.sizes, icon.type]),
      [[origin + 'veltor-192.png', '192x192', 'image/png'], [origin + 'veltor-512.png', '512x512', 'image/png']]);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: WaitMs });
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    // Each icon the desktop's icon, every pixel a whole block, as ImageMagick reads them.
    const rgb = (...args) => {
      const run = spawnSync('convert', [...args, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 24 });
      assert.equal(run.status, 0, String(run.stderr));
      return run.stdout;
    };
    const xpm = path.join(path.dirname(veltor), 'veltor.xpm');
    for (const side of [192, 512]) {
      const png = path.join(site, 'veltor-' + side + '.png');
      assert.equal(spawnSync('identify', ['-format', '%m %wx%h', png], { encoding: 'latin1' }).stdout, 'PNG ' + side + 'x' + side);
      assert.ok(rgb(png).equals(rgb(xpm, '-scale', side / 64 * 100 + '%')), 'veltor-' + side + '.png is not the icon');
    }
  },

  // Once opened, the page starts with no network at all; a new build's worker
  // replaces the old one and its kept files.
  async offline(browser) {
    let { copy, server } = await siteCopy('site', 0);
    const port = server.address().port;
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: WaitMs });
    const first = workerVersion(copy);
    assert.deepEqual(await keptCaches(page), ['veltor-' + first]);
    // Every file of the site is kept, but the worker itself.
    const siteFiles = fs.readdirSync(copy, { recursive: true }).filter((name) => fs.statSync(path.join(copy, name)).isFile() &&
      name !== 'veltor-worker.js').sort();
    const kept = await page.evaluate(async (name) => (await (await caches.open(name)).keys())
      .map((request) => new URL(request.url).pathname.slice(1)).sort(), 'veltor-' + first);
    assert.deepEqual(kept, siteFiles);
    await page.setOfflineMode(true);
    stopServing(server);
    await page.reload({ waitUntil: 'load' });
    await untilText(page, MenuLine);
    // The next build: a page file changed, so the worker's version too.
    const index = path.join(copy, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'latin1').replace('<main>', '<main data-build="next">'));
    const worker = path.join(copy, 'veltor-worker.js');
    // Another first digit: a version that begins with 'a' already would stay the same.
    const next = (first[0] === 'a' ? 'b' : 'a') + first.slice(1);
    fs.writeFileSync(worker, fs.readFileSync(worker, 'latin1').replace(first, next));
    server = await serve(copy, port);
    try {
      await page.setOfflineMode(false);
      await page.reload({ waitUntil: 'load' });
      await until('the new worker in place of the old', async () => {
        const seen = await keptCaches(page);
        return { ok: seen.length === 1 && seen[0] === 'veltor-' + next, seen: seen.join(' ') };
      });
      await page.reload({ waitUntil: 'load' });
      assert.equal(await page.$eval('main', (e) => e.dataset.build), 'next');
      await untilText(page, MenuLine);
    } finally {
      stopServing(server);
    }
  },
});

// --- a phone, by touch ---

const Upright = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const Sideways = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const MenuKeys = ['H Hide', 'C Change files', 'D Display file', 'I Info about file', 'G Generate files', 'Z Z-scale',
  'R Repeat scale', 'S Symmetry', 'T Type hide', 'Q Quit'];
const ModeKeys = ['0', '1', '2', '3', '4', '5', '6', 'Backspace', 'Enter'];
const BeepKeys = ['0', '1', '2', '3', '4', '5', '6', '7', '8', 'M', 'O', 'Enter'];

async function openPhone(browser, server, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('pageerror', (error) => console.log('page error: ' + error.message));
  await page.goto('http://127.0.0.1:' + server.address().port + '/', { waitUntil: 'load' });
  return page;
}
// The buttons of the question the program waits on: data-key, label, and size in CSS pixels.
function offeredKeys(page) {
  return page.$$eval('#keys.waiting button', (buttons) => buttons.map((button) => {
    const box = button.getBoundingClientRect();
    return { key: button.dataset.key, label: button.textContent, box: [box.left, box.top, box.right, box.bottom] };
  }));
}
function untilKeys(page, wanted) {
  return until('the keys ' + wanted.join(' '), async () => {
    const keys = await offeredKeys(page);
    return { ok: keys.map((k) => k.key).join(' ') === wanted.join(' '), seen: keys.map((k) => k.key).join(' '), keys };
  }).then((result) => result.keys);
}
// Taps alone: each key's button once the program waits with it.
async function tap(page, ...keys) {
  for (const key of keys) {
    const button = '#keys.waiting button[data-key="' + key + '"]';
    await page.waitForSelector(button, { timeout: WaitMs });
    await page.tap(button);
  }
}
const Finger = 44;  // CSS pixels, the least a fingertip hits reliably

Object.assign(tests, {
  // Upright, by taps on the keys and a phone keyboard's characters in the text field:
  // the same files and screens as the scripted binary on the same keys.
  async touch(browser, server) {
    const folder = startUpFolder('native');
    const page = await openPhone(browser, server, Upright);
    await untilText(page, MenuLine);
    const menu = await untilKeys(page, MenuKeys.map((label) => label.split(' ')[0]));
    assert.deepEqual(menu.map((k) => k.label), MenuKeys);
    for (const { label, box } of menu)
      assert.ok(box[2] - box[0] >= Finger && box[3] - box[1] >= Finger, label + ' is too small for a finger: ' + box);
    assert.equal(await page.$eval('#turn', (e) => e.offsetParent !== null && e.textContent), 'Turn the phone sideways for a larger picture.');
    // A question of any key: one button that says so.
    await tap(page, 'D', 'O');
    await untilText(page, 'Has Not Been Created Yet');
    assert.deepEqual((await untilKeys(page, ['Enter'])).map((k) => k.label), ['Enter continue']);
    await tap(page, 'Enter');
    await untilKeys(page, menu.map((k) => k.key));
    // H 2 Enter, O, Enter.
    await tap(page, 'H');
    await untilKeys(page, ModeKeys);
    await tap(page, '2', 'Enter');
    const beep = await untilKeys(page, BeepKeys);
    assert.deepEqual(beep.map((k) => k.label).filter((label) => label.length > 1), ['M colour map', "O PT1.BMP's", 'Enter write']);
    assert.equal(await page.$eval('#keys .caption', (e) => e.textContent), '0-8 random');
    await tap(page, 'O', 'Enter');
    await untilText(page, MenuLine);
    const scripted = 'h2\rO\r';
    scriptedScreen(folder, scripted);
    assert.ok((await untilFolderFile(page, 'HIDDEN.BMP')).equals(fs.readFileSync(path.join(folder, 'HIDDEN.BMP'))),
      'HIDDEN.BMP differs from the scripted one');
    // C O: the text field, focused for the phone's keyboard, which sends characters and no keys.
    await tap(page, 'C', 'O');
    await untilText(page, 'Output Filename');
    await page.waitForFunction(() => document.activeElement === document.getElementById('line'), { timeout: WaitMs });
    for (const character of 'PHONE.BMP') await page.keyboard.sendCharacter(character);
    await untilText(page, 'Output Filename (Default is HIDDEN.BMP): PHONE.BMP');
    await page.keyboard.press('Enter');  // the keyboard's Go
    await untilText(page, 'Output: PHONE.BMP');
    assert.equal(await page.$eval('#line-form', (e) => e.hidden), true);
    await tap(page, 'H', '2', 'Enter', 'O', 'Enter');
    await untilText(page, MenuLine);
    const phone = await untilFolderFile(page, 'PHONE.BMP');
    // A word the keyboard corrects as it goes: 1.7 becomes 1.5 in one change of the field.
    await tap(page, 'Z');
    await untilText(page, 'Set Z-Scale');
    for (const character of '1.7') await page.keyboard.sendCharacter(character);
    await page.$eval('#line', (field) => {
      field.value = '1.5';
      field.dispatchEvent(new InputEvent('input', { inputType: 'insertReplacementText', data: '1.5' }));
    });
    await tap(page, 'Enter');
    const keys = scripted + 'coPHONE.BMP\rh2\rO\rz1.7\b5\r';
    await untilScreen(page, scriptedScreen(folder, keys));
    assert.ok(phone.equals(fs.readFileSync(path.join(folder, 'PHONE.BMP'))), 'PHONE.BMP differs from the scripted one');
  },

  // Sideways the keys stand beside the screen, which shows a 640 x 480 picture whole
  // at 2 device pixels a pixel, the most that fits.
  async sideways(browser, server) {
    const page = await openPhone(browser, server, Sideways);
    await untilText(page, MenuLine);
    await tap(page, 'D', 'I', '2', 'Enter');
    await untilCanvasSize(page, 640, 480);
    const keys = await untilKeys(page, BeepKeys);
    const shown = await page.$eval('#screen', (canvas) => {
      const box = canvas.getBoundingClientRect();
      return { width: Math.round(parseFloat(canvas.style.width) * devicePixelRatio), height: Math.round(parseFloat(canvas.style.height) * devicePixelRatio),
        box: [box.left, box.top, box.right, box.bottom] };
    });
    assert.deepEqual([shown.width, shown.height], [1280, 960]);
    assert.ok(shown.box[0] >= 0 && shown.box[1] >= 0 && shown.box[2] <= Sideways.width && shown.box[3] <= Sideways.height,
      'the picture is not whole on the screen: ' + shown.box);
    for (const { label, box } of keys) {
      assert.ok(box[0] >= shown.box[2], label + ' is not beside the picture: ' + box);
      assert.ok(box[2] <= Sideways.width && box[3] <= Sideways.height, label + ' is off the screen: ' + box);
    }
    assert.equal(await page.$eval('#turn', (e) => e.offsetParent), null);
    await tap(page, 'Enter');
    await untilText(page, MenuLine);
  },
});

async function main() {
  const test = tests[testName];
  if (!test || !site) {
    console.error('usage: node page_tests.js ' + Object.keys(tests).join('|') + ' SITE VELTOR READER COLORS DEPTHMAP');
    process.exit(2);
  }
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    fs.rmSync(work, { recursive: true, force: true });
    throw new Error(site + ' holds no page: run scripts/web.sh --no-serve');
  }
  const server = await serve(path.resolve(site));
  const browser = await openBrowser(path.join(work, 'profile'));
  try {
    await test(browser, server);
    console.log('PASS ' + testName);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}
main().catch((error) => {
  console.error('FAIL ' + testName + ': ' + (error.stack || error));
  process.exit(1);
});
