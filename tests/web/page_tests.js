// The page in a real browser (page_support.js). What the page shows and writes is checked against the scripted binary run on
// the same start-up files and keys.
//
//   node page_tests.js TEST SITE VELTOR READ-WINDOW-SCREEN SCRIPTED-COLORS VELTOR-DEPTHMAP
//   node page_tests.js --list   (the tests' names, a line each: the build makes a test of each)
'use strict';
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, openBrowser, newPage, modulesReached, keys, terracedDepthMap, folderFile } = require('./page_support.js');

const [testName, site, veltor, reader, colorsTool, depthmap] = process.argv.slice(2);
const WaitMs = 20000;
let work;  // the test's own folder, made as it starts

// --- the scripted binary on the same files ---

function startUpFolder(name) {
  const folder = path.join(work, name);
  fs.mkdirSync(folder);
  const names = JSON.parse(fs.readFileSync(path.join(site, 'startup', 'files.json')));
  for (const file of names) fs.copyFileSync(path.join(site, 'startup', file), path.join(folder, file));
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

// What the browser refused by the page's Content-Security-Policy, in any tab: each
// test ends failing while this holds anything.
const violations = [];
function watch(page) {
  page.on('pageerror', (error) => console.log('page error: ' + error.message));
  page.on('console', (message) => {
    if (/Content Security Policy/.test(message.text())) violations.push(message.text());
    console.log('page: ' + message.text());
  });
}
async function openPage(browser, server) {
  const page = await newPage(browser);
  watch(page);
  await page.goto('http://127.0.0.1:' + server.address().port + '/', { waitUntil: 'load' });
  await modulesReached(page);
  return page;
}
async function reload(page) {
  await page.reload({ waitUntil: 'load' });
  await modulesReached(page);
}

async function canvasPixels(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = VeltorPage.shownScreen();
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
    const size = await page.evaluate(() => [VeltorPage.shownScreen().width, VeltorPage.shownScreen().height]);
    return { ok: size[0] === width && size[1] === height, seen: size.join('x') };
  });
}
async function untilSaved(page) {
  await page.waitForFunction(() => document.body.dataset.saved === 'yes', { timeout: WaitMs });
}

async function untilFolderFile(page, name, wanted) {
  return until(name + ' in the folder', async () => {
    const bytes = await folderFile(page, name);
    return { ok: bytes !== null && (!wanted || wanted(bytes)), bytes, seen: bytes ? bytes.length + ' bytes' : 'none' };
  }).then((result) => result.bytes);
}

// The names of the files the page's file system holds in the folder, as its table of
// names has them and as the folder lists them: a file replaced but kept shows twice.
function heldFiles(page) {
  return page.evaluate(() => {
    const FS = Module.FS, folder = FS.lookupPath('/veltor').node, table = [];
    for (let node of FS.nameTable) for (; node; node = node.name_next) if (node.parent === folder && FS.isFile(node.mode)) table.push(node.name);
    return { table: table.sort(), listed: FS.readdir('/veltor').filter((name) => FS.isFile(FS.stat('/veltor/' + name).mode)).sort() };
  });
}
async function assertNothingHeldTwice(page) {
  const { table, listed } = await heldFiles(page);
  assert.deepEqual(table, listed, 'a file replaced is still held');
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

// Files dropped on the page as a user drops them: [name, bytes] each.
async function dropFiles(page, files) {
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const [name, base64] of files) transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')]));
}
function untilNotice(page, wanted) {
  return until('the notice ' + wanted, async () => {
    const seen = await page.$eval('#notice', (e) => e.textContent);
    return { ok: typeof wanted === 'string' ? seen === wanted : wanted.test(seen), seen };
  }).then((result) => result.seen);
}
// The list as shown: name to its mark ('' when kept).
function folderList(page) {
  return page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#files li')]
    .map((item) => [item.querySelector('a').download, item.querySelector('.unkept').textContent])));
}
// The page closed and opened again in a new tab: what its store gave back.
async function reopen(browser, server, page) {
  await page.close();
  const again = await openPage(browser, server);
  await untilText(again, MenuLine);
  await untilSaved(again);
  return again;
}
// C, the file's key, its question and the name typed.
async function typeName(page, key, question, name) {
  await keys(page, 'c', key);
  await untilText(page, question);
  await page.keyboard.type(name);
  await keys(page, 'Enter');
}
// G P in mode 2: the program writes PTVELTOR.BMP and is back at the menu.
async function generatePattern(page) {
  await keys(page, 'g');
  await untilText(page, 'Generate Standard Files');
  await keys(page, 'p');
  await untilText(page, 'Which Video Mode');
  await keys(page, '2', 'Enter');
  await untilText(page, MenuLine);
  await waitForKeyWait(page);
}
// The panel saying that veltor runs in another tab.
function untilElsewhere(page, wanted) {
  return until('the other tab\'s word ' + wanted, async () => {
    const seen = await page.evaluate(() => !document.getElementById('elsewhere').hidden &&
      document.getElementById('elsewhere-message').textContent);
    return { ok: typeof seen === 'string' && wanted.test(seen), seen: String(seen) };
  });
}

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
      const canvas = VeltorPage.shownScreen();
      return [canvas.style.width, getComputedStyle(canvas).imageRendering];
    });
    assert.equal(shown[1], 'pixelated');
    assert.equal(parseFloat(shown[0]) % 640, 0, 'not a whole factor: ' + shown[0]);
    // One screen on the page at a time: the picture, then the menu in its place.
    const laidOut = () => page.evaluate(() => [...document.querySelectorAll('#screen-area canvas')]
      .filter((canvas) => canvas.offsetWidth > 0).map((canvas) => canvas.id));
    assert.deepEqual(await laidOut(), ['graphics-screen']);
    await keys(page, 'Enter');
    await untilText(page, MenuLine);
    assert.deepEqual(await laidOut(), ['text-screen']);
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
    await assertNothingHeldTwice(page);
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
    // An 8-bit BMP too wide for veltor goes to the depth-map routine, which refuses
    // its colours: the notice says first why it could not go in as it is.
    const wide = terracedDepthMap(2049, 2);
    for (let i = 0; i < 256; ++i) wide[54 + 4 * i + 2] = 255 - i;
    fs.writeFileSync(path.join(work, 'wide.bmp'), wide);
    await (await page.$('#add')).uploadFile(path.join(work, 'wide.bmp'));
    await untilNotice(page, /^wide\.bmp is an 8-bit BMP veltor cannot read as it is \(2049 pixels wide, more than 2048\), nor make a grey depth map of: wide\.bmp is in colour/);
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

  // The folder is kept across a reload; a kept file named like a start-up file
  // stays, and the start-up button puts the samples back saying which it replaced.
  async folder(browser, server) {
    let page = await openPage(browser, server);
    await hideRoad(page);
    const hidden = await untilFolderFile(page, 'HIDDEN.BMP');
    await untilSaved(page);
    await reload(page);
    await untilText(page, MenuLine);
    const kept = await untilFolderFile(page, 'HIDDEN.BMP');
    assert.ok(kept.equals(hidden), 'HIDDEN.BMP was not kept across the reload');
    // PT1.BMP made a stereogram of the generated pattern.
    await generatePattern(page);
    await typeName(page, 'p', 'Input Pattern Filename', 'PTVELTOR.BMP');
    await typeName(page, 'o', 'Output Filename', 'PT1.BMP');
    await hideRoad(page);
    const pattern = fs.readFileSync(path.join(site, 'startup/PT1.BMP'));
    const made = await untilFolderFile(page, 'PT1.BMP', (bytes) => !bytes.equals(pattern));
    await untilSaved(page);
    await reload(page);
    await untilText(page, MenuLine);
    assert.ok((await untilFolderFile(page, 'PT1.BMP')).equals(made), 'the start-up PT1.BMP came over the kept one');
    // A file dropped on the page goes in as it is, under an 8.3 name.
    const dropped = fs.readFileSync(path.join(site, 'startup/KOR1.MAP'));
    await dropFiles(page, [['my colours.map', dropped]]);
    assert.ok((await untilFolderFile(page, 'MYCOLOUR.MAP')).equals(dropped), 'the dropped file changed');
    await page.click('#startup');
    await untilNotice(page, 'PT1.BMP replaced by the start-up file\nTORUS.BMP was the start-up file already\n' +
      'KOR1.MAP was the start-up file already\nVELTOR.DOC was the start-up file already');
    await untilFolderFile(page, 'PT1.BMP', (bytes) => bytes.equals(pattern));
    await assertNothingHeldTwice(page);
    await untilPngLinks(page);
    await untilSaved(page);
    await reload(page);
    await untilText(page, MenuLine);
    assert.ok((await untilFolderFile(page, 'PT1.BMP')).equals(pattern));
    assert.ok((await untilFolderFile(page, 'HIDDEN.BMP')).equals(hidden), 'the start-up button took other files away');
    assert.ok((await untilFolderFile(page, 'MYCOLOUR.MAP')).equals(dropped));
  },

  // An added file never replaces one: each takes the first free name, told in the notice.
  async clashes(browser, server) {
    const page = await openPage(browser, server);
    await hideRoad(page);
    const stereogram = await untilFolderFile(page, 'HIDDEN.BMP');
    const uploads = path.join(work, 'uploads');
    fs.mkdirSync(uploads);
    const expected = new Map();  // the name given to what it holds
    const bmp = (name, width) => {
      fs.writeFileSync(path.join(uploads, name), terracedDepthMap(width, 4));
      return path.join(uploads, name);
    };
    const png = (name, level) => {
      const file = greyPng(name, 30, 20, level);
      fs.renameSync(file, path.join(uploads, name));
      return path.join(uploads, name);
    };
    const additions = [
      { files: [bmp('hidden.bmp', 4)], given: ['HIDDEN~1.BMP'] },
      { files: [bmp('longname1.bmp', 8), bmp('longname2.bmp', 12)], given: ['LONGNAME.BMP', 'LONGNA~1.BMP'] },
      { files: [png('torus.png', (x) => 8 * x)], given: ['TORUS~1.BMP'] },
      { files: [png('my ball picture.png', (x, y) => x + y), png('My Ball Pictures.png', (x, y) => x * y)],
        given: ['MYBALLPI.BMP', 'MYBALL~1.BMP'] },
      { files: [bmp('hidden.bmp', 16)], given: ['HIDDEN~2.BMP'] },
    ];
    for (const { files, given } of additions) {
      await (await page.$('#add')).uploadFile(...files);
      await untilNotice(page, files.map((file, i) => path.basename(file) + ' added as ' + given[i]).join('\n'));
      files.forEach((file, i) => {
        let bytes = fs.readFileSync(file);
        if (file.endsWith('.png')) {
          const made = spawnSync(depthmap, [file, path.join(work, 'made.bmp')]);
          assert.equal(made.status, 0, String(made.stderr));
          bytes = fs.readFileSync(path.join(work, 'made.bmp'));
        }
        expected.set(given[i], bytes);
      });
    }
    expected.set('HIDDEN.BMP', stereogram);
    expected.set('TORUS.BMP', fs.readFileSync(path.join(site, 'startup/TORUS.BMP')));
    const check = async (page) => {
      for (const [name, bytes] of expected)
        assert.ok((await untilFolderFile(page, name)).equals(bytes), name + ' holds another file');
    };
    await check(page);
    await untilSaved(page);
    await check(await reopen(browser, server, page));
  },

  // 300 files in one drop, one named like the start-up pattern: all kept, each
  // under a name of its own, the pattern as it was.
  async many(browser, server) {
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    const files = [['pt1.bmp', terracedDepthMap(4, 4)]];
    for (let n = 1; n <= 300; ++n) files.push(['picture ' + String(n).padStart(3, '0') + '.txt', Buffer.from('file ' + n + ' of the drop\n')]);
    await dropFiles(page, files);
    const lines = (await untilNotice(page, /picture 300\.txt added as /)).split('\n');
    assert.equal(lines.length, files.length, lines.join('\n'));
    const given = new Map();
    lines.forEach((line, i) => {
      const named = line.match(/^(.*) added as ([A-Z0-9~]{1,8}\.(BMP|TXT))$/);
      assert.ok(named && named[1] === files[i][0], 'not the notice of ' + files[i][0] + ': ' + line);
      given.set(named[2], files[i][1]);
    });
    assert.equal(given.size, files.length, 'two files given one name');
    given.set('PT1.BMP', fs.readFileSync(path.join(site, 'startup/PT1.BMP')));
    const check = async (page) => {
      const listed = await folderList(page);
      for (const [name, bytes] of given) {
        assert.equal(listed[name], '', name + ' not listed as kept');
        assert.ok((await folderFile(page, name)).equals(bytes), name + ' holds another file');
      }
    };
    await untilSaved(page);
    await check(page);
    await check(await reopen(browser, server, page));
  },

  // Two tabs: the second waits and says why, takes the folder over when asked,
  // and no file either tab added or wrote is lost.
  async tabs(browser, server) {
    const first = await openPage(browser, server);
    await untilText(first, MenuLine);
    const mine = Buffer.from('10 20 30\n40 50 60\n');
    await dropFiles(first, [['mine.map', mine]]);
    await untilFolderFile(first, 'MINE.MAP');
    await hideRoad(first);
    const hidden = await untilFolderFile(first, 'HIDDEN.BMP');
    // The first tab in the middle of H (held at the beep that ends the drawing,
    // its output not yet whole), a file dropped meanwhile waiting for its next key wait.
    await keys(first, 'h');
    await untilText(first, 'Which Video Mode');
    await first.evaluate(() => { VeltorPage.sleep = () => { window.heldInH = true; }; });
    await keys(first, '2', 'Enter');
    await first.waitForFunction(() => window.heldInH && !VeltorPage.idle, { timeout: WaitMs, polling: 50 });
    const during = Buffer.from('7 7 7\n');
    await dropFiles(first, [['during.map', during]]);
    await untilNotice(first, /^Adding 1 file\(s\) once veltor waits for a key/);
    const second = await openPage(browser, server);
    await untilElsewhere(second, /^veltor is open in another tab/);
    assert.equal(await second.evaluate(() => document.body.dataset.ready), undefined, 'the second tab ran the program');
    await dropFiles(second, [['lost.map', mine]]);
    await untilNotice(second, /^Not added: veltor runs in another tab/);
    // The first tab's store write held: the folder waits for it before it goes.
    await first.evaluate(() => {
      const putFile = VeltorFolder.putFile;
      window.heldPuts = [];
      window.releasePuts = () => {
        VeltorFolder.putFile = putFile;
        for (const go of window.heldPuts) go();
      };
      VeltorFolder.putFile = (...args) => new Promise((done) => window.heldPuts.push(() => done(putFile.apply(VeltorFolder, args))));
    });
    await second.click('#take');
    await first.waitForFunction(() => window.heldPuts.length > 0, { timeout: WaitMs });
    const locks = await second.evaluate(() => navigator.locks.query());
    assert.ok(locks.pending.some((lock) => lock.name === 'veltor-folder'), 'the folder was handed over before its writes ended');
    await first.evaluate(() => window.releasePuts());
    await untilElsewhere(first, /^veltor now runs in another tab/);
    await untilText(second, MenuLine);
    assert.ok((await untilFolderFile(second, 'MINE.MAP')).equals(mine));
    assert.ok((await untilFolderFile(second, 'HIDDEN.BMP')).equals(hidden), 'the drawing stopped replaced HIDDEN.BMP');
    assert.ok((await untilFolderFile(second, 'DURING.MAP')).equals(during), 'the file added during the drawing was lost');
    // The first tab's keys reach no program now.
    await keys(first, 'q');
    assert.equal(await first.evaluate(() => document.getElementById('end').hidden), true);
    // G P and an addition in the second; the first asks for the folder back.
    await generatePattern(second);
    const pattern = await untilFolderFile(second, 'PTVELTOR.BMP');
    const other = Buffer.from('1 2 3\n');
    await dropFiles(second, [['other.map', other]]);
    await untilFolderFile(second, 'OTHER.MAP');
    await Promise.all([first.waitForNavigation({ waitUntil: 'load' }), first.click('#take')]);
    await modulesReached(first);
    await untilElsewhere(first, /^veltor is open in another tab/);
    await first.click('#take');
    await untilElsewhere(second, /^veltor now runs in another tab/);
    await untilText(first, MenuLine);
    const files = { 'MINE.MAP': mine, 'HIDDEN.BMP': hidden, 'DURING.MAP': during, 'PTVELTOR.BMP': pattern, 'OTHER.MAP': other };
    for (const [name, bytes] of Object.entries(files))
      assert.ok((await untilFolderFile(first, name)).equals(bytes), name + ' lost in the hand-over');
  },

  // A store that refuses (its quota) or does not answer: the notice names the
  // file, the list marks it, the program goes on, and a page opened again holds
  // every file the list showed as kept.
  async store(browser, server) {
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    const before = Buffer.from('1 1 1\n');
    await dropFiles(page, [['before.map', before]]);
    await untilFolderFile(page, 'BEFORE.MAP');
    await untilSaved(page);
    // The browser's store full: every write refused as Chromium refuses one over its quota.
    await page.evaluate(() => {
      window.put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
    });
    // G P twice: each ends, its file told and marked, no partial file left.
    for (let round = 0; round < 2; ++round) {
      await page.evaluate(() => VeltorPage.setFolderNotice(''));
      await generatePattern(page);
      await untilNotice(page, /^PTVELTOR\.BMP could not be kept in this browser: the browser's storage for this site is full\./);
    }
    assert.deepEqual(await page.evaluate(() => Module.FS.readdir('/veltor').filter((name) => /^\.[^.]/.test(name))), []);
    let listed = await folderList(page);
    assert.match(listed['PTVELTOR.BMP'], /^not kept: the browser's storage for this site is full/);
    assert.equal(listed['BEFORE.MAP'], '');
    const pattern = await folderFile(page, 'PTVELTOR.BMP');
    assert.ok(pattern && pattern.length > 1078, 'the file not kept is not downloadable');
    // A store held busy by another transaction: told after a few seconds, kept once it answers.
    await page.evaluate(() => { IDBObjectStore.prototype.put = window.put; });
    await page.evaluate(() => new Promise((started) => {
      const request = indexedDB.open('/veltor');
      request.onsuccess = () => {
        const table = request.result.transaction(['FILE_DATA'], 'readwrite').objectStore('FILE_DATA');
        // Busy until the test has seen the page say so, however long that took.
        const again = () => { if (!window.storeFreed) table.get('none').onsuccess = again; };
        again();
        started();
      };
    }));
    const late = Buffer.from('2 2 2\n');
    await dropFiles(page, [['late.map', late]]);
    await untilNotice(page, /^late\.map added as LATE\.MAP\nLATE\.MAP could not be kept in this browser: the browser's store did not answer within 5 seconds\./);
    assert.match((await folderList(page))['LATE.MAP'], /^not kept: /);
    await page.evaluate(() => { window.storeFreed = true; });
    await until('LATE.MAP kept at last', async () => {
      const mark = (await folderList(page))['LATE.MAP'];
      return { ok: mark === '', seen: mark };
    });
    await untilNotice(page, 'late.map added as LATE.MAP\nLATE.MAP is kept in this browser now.');
    // The store taking files again, the next write tries the refused one once more.
    const after = Buffer.from('3 3 3\n');
    await dropFiles(page, [['after.map', after]]);
    await untilNotice(page, 'after.map added as AFTER.MAP');
    await until('PTVELTOR.BMP kept once the store takes files again', async () => {
      const mark = (await folderList(page))['PTVELTOR.BMP'];
      return { ok: mark === '', seen: mark };
    });
    await untilSaved(page);
    listed = await folderList(page);
    const kept = Object.keys(listed).filter((name) => listed[name] === '');
    for (const name of ['BEFORE.MAP', 'PTVELTOR.BMP', 'LATE.MAP', 'AFTER.MAP']) assert.ok(kept.includes(name), name + ' not kept: ' + kept.join(' '));
    const bytes = {};
    for (const name of kept) bytes[name] = await folderFile(page, name);
    const again = await reopen(browser, server, page);
    for (const name of kept) assert.ok((await untilFolderFile(again, name)).equals(bytes[name]), name + ' was shown as kept');
  },

  // A name that reaches into another folder is refused in words, the setting as it was.
  async onefolder(browser, server) {
    const folder = startUpFolder('native');
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    const elsewhere = 'Not done: the page keeps its files in one folder: ';
    const dotted = 'Not done: the page keeps no file whose name begins with a dot: ';  // neither listed nor kept
    const cases = [['o', 'Output Filename', '../X.BMP', elsewhere], ['o', 'Output Filename', '/X.BMP', elsewhere],
      ['o', 'Output Filename', 'sub\\X.BMP', elsewhere], ['i', 'Input BMP Filename', '../TORUS.BMP', elsewhere],
      ['o', 'Output Filename', '.X.BMP', dotted], ['i', 'Input BMP Filename', '.TORUS.BMP', dotted]];
    for (const [key, question, name, words] of cases) {
      const refusal = words + name;
      await typeName(page, key, question, name);
      await untilText(page, refusal);
      await untilNotice(page, refusal);
      await keys(page, 'x');
      await untilScreen(page, scriptedScreen(folder, ''));
    }
    // The output still goes where its link is.
    await hideRoad(page);
    await untilFolderFile(page, 'HIDDEN.BMP');
    assert.deepEqual(await page.evaluate(() => [...Module.FS.readdir('/'), ...Module.FS.readdir('/veltor')].filter((name) => /X\.BMP/i.test(name))), []);
  },

  // Two failures of one addition both named; a later success replaces them; a
  // restart clears every notice and starts with the settings of a fresh start.
  async failures(browser, server) {
    const folder = startUpFolder('native');
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    const good = Buffer.from('9 9 9\n');
    await dropFiles(page, [['bad one.png', Buffer.from('not a picture')], ['good.map', good],
      ['bad two.jpg', Buffer.from([0xff, 0xd8, 0xff, 0, 1, 2])]]);
    const lines = (await untilNotice(page, /bad two\.jpg/)).split('\n');
    assert.equal(lines.length, 3, lines.join('\n'));
    // Each failure named with why, in the program's words.
    assert.match(lines[0], /^bad one\.png is not a picture veltor-depthmap reads/);
    assert.equal(lines[1], 'good.map added as GOOD.MAP');
    assert.match(lines[2], /^bad two\.jpg is a JPEG picture whose header veltor-depthmap cannot take/);
    assert.ok((await untilFolderFile(page, 'GOOD.MAP')).equals(good));
    // Other files under 8.3 names of their own.
    const names = [['notes.text', 'NOTES.TEX'], ['archive.tar.gz', 'ARCHIVET.GZ'], ['README', 'README'], ['.profile', 'PROFILE']];
    await dropFiles(page, names.map(([name]) => [name, good]));
    await untilNotice(page, names.map(([name, given]) => name + ' added as ' + given).join('\n'));
    await dropFiles(page, [['fine.map', good]]);
    await untilNotice(page, 'fine.map added as FINE.MAP');
    // Settings changed, a refusal and a failure on the notice line, then Q and a restart.
    await keys(page, 'z');
    await untilText(page, 'Set Z-Scale');
    await page.keyboard.type('1.5');
    await keys(page, 'Enter');
    await typeName(page, 'o', 'Output Filename', 'OTHER.BMP');
    await untilText(page, 'OTHER.BMP');
    await typeName(page, 'c', 'Color Map Filename', '../A.MAP');
    await untilText(page, 'Not done');
    await keys(page, 'x');
    await dropFiles(page, [['bad three.png', Buffer.from('no')]]);
    await untilNotice(page, /Not done: .*\nbad three\.png is not a picture/);
    await keys(page, 'q');
    await page.waitForSelector('#end:not([hidden])', { timeout: WaitMs });
    await page.click('#restart');
    await untilScreen(page, scriptedScreen(folder, ''));
    assert.equal(await page.$eval('#notice', (e) => e.textContent), '');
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
      const style = await page.evaluate(() => VeltorPage.shownScreen().style.width);
      assert.equal(parseFloat(style) < 1280, shown !== '', 'shown ' + style + ' wide at ' + width + 'x' + height);
    }
    await page.evaluate(() => VeltorPage.notice('a notice of the program'));
    assert.equal(await notice(), 'a notice of the program\n' + Reduced);
    // Graphics closed: the text screen fits (the pattern's palette, so no notice of a black one).
    await keys(page, 'o', 'x');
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
    // The next run refused nothing.
    await page.click('#restart');
    await untilScreen(page, scriptedScreen(folder, ''));
    await keys(page, 'q');
    await page.waitForSelector('#end:not([hidden])', { timeout: WaitMs });
    assert.equal(await page.$eval('#end-message', (e) => e.textContent), 'veltor has ended.');
    // A run-time error at the mode question: nothing of the question stays under its end.
    await page.click('#restart');
    await untilText(page, MenuLine);
    await keys(page, 'h');
    await untilText(page, 'Which Video Mode');
    await page.keyboard.type('abc');
    await keys(page, 'Enter');
    await page.waitForSelector('#end:not([hidden])', { timeout: WaitMs });
    assert.match(await page.$eval('#end-message', (e) => e.textContent), /^Runtime error 106/);
    assert.equal(await page.$eval('#hint', (e) => e.textContent), '');
  },

  // Keys typed while H draws wait their turn, in order: the palette, the key
  // that leaves, and a new Z-scale typed with a Backspace. They are typed at
  // the drawing's first turn for the page. A fast machine draws the whole map
  // within one frame, and the drawing gives the page no turn at all; so the
  // page's clock is made to run a frame ahead at every reading until that
  // turn, and the first frame point that looks at the clock finds a frame due.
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
    await turnWhileDrawing(page, ['o', 'x', 'z', '1', '.', '7', 'Backspace', '5', 'Enter']);
    await keys(page, '2', 'Enter');
    // The drawing either gives the page its turn or ends waiting for a key without one.
    await page.waitForFunction(() => window.turnTaken !== undefined || VeltorPage.idle, { timeout: WaitMs, polling: 50 });
    const turn = await page.evaluate(() => window.turnTaken);
    assert.notEqual(turn, undefined, 'the drawing ended without giving the page a turn');
    assert.ok(turn.drawing && turn.width === 640 && turn.height === 480, 'the keys came while no drawing was going on');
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
  // A site short of a start-up file: the page says it could not start, and offers no start again.
  async unstartable(browser) {
    const { copy, server } = await siteCopy('short', 0);
    fs.unlinkSync(path.join(copy, 'startup/KOR1.MAP'));
    try {
      const page = await openPage(browser, server);
      await page.waitForSelector('#end:not([hidden])', { visible: true, timeout: WaitMs });
      assert.equal(await page.$eval('#end-message', (e) => e.textContent), 'veltor could not start: startup/KOR1.MAP: 404');
      assert.equal(await page.$eval('#restart', (e) => e.hidden), true);
    } finally {
      stopServing(server);
    }
  },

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
    await reload(page);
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
      await reload(page);
      await until('the new worker in place of the old', async () => {
        const seen = await keptCaches(page);
        return { ok: seen.length === 1 && seen[0] === 'veltor-' + next, seen: seen.join(' ') };
      });
      await reload(page);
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
  const page = await newPage(browser);
  await page.setViewport(viewport);
  watch(page);
  await page.goto('http://127.0.0.1:' + server.address().port + '/', { waitUntil: 'load' });
  await modulesReached(page);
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
    assert.deepEqual(beep.map((k) => k.label).filter((label) => label.length > 1), ['M colour map', "O pattern's", 'Enter write']);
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
    const shown = await page.evaluate(() => {
      const canvas = VeltorPage.shownScreen();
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

// --- every hand: the keyboard alone, a screen reader, a phone either way ---

// The element that has the focus, by what the user knows it as.
function focusedName(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    if (e.dataset.key) return 'key ' + e.dataset.key;
    if (e.tagName === 'A') return e.download;
    if (e.tagName === 'SUMMARY') return 'help';
    return e.id || e.tagName;
  });
}
async function shiftTab(page) {
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
}

// The accessibility tree as Chromium gives it to a screen reader: each node with its
// role, name, live setting and the text of everything under it.
async function accessibilityTree(page) {
  const cdp = await page.createCDPSession();
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const textOf = (node) => (node.role?.value === 'StaticText' ? [node.name.value] : [])
    .concat(...(node.childIds || []).map((id) => (byId.has(id) ? textOf(byId.get(id)) : [])));
  return nodes.filter((node) => !node.ignored).map((node) => ({
    role: node.role?.value, name: node.name?.value || '', text: textOf(node),
    live: node.properties?.find((property) => property.name === 'live')?.value.value,
  }));
}
// The lines of the screen reader's log, and the scripted screen's lines that hold text.
const logLines = (page) => page.$$eval('#screen-log p', (lines) => lines.map((line) => line.textContent));
// Blanks run together: the accessibility tree reads text as a browser lays it out.
const textLines = (screen) => screen.map((line) => line.trim().replace(/ +/g, ' ')).filter(Boolean);

// The drawing to come gives the page a turn on any machine: the page's clock runs a
// frame ahead at every reading until that turn. window.turnTaken says it came, whether
// a drawing was going on and the screen's size then; the keys `typed` are typed in it.
function turnWhileDrawing(page, typed = []) {
  return page.evaluate((typed) => {
    const now = performance.now.bind(performance);
    let ahead = 0;
    performance.now = () => now() + (ahead += 100);
    const yieldNow = VeltorPage.yieldNow;
    VeltorPage.yieldNow = function (wake) {
      VeltorPage.yieldNow = yieldNow;
      delete performance.now;
      const canvas = VeltorPage.shownScreen();
      window.turnTaken = { drawing: !VeltorPage.idle, width: canvas.width, height: canvas.height };
      for (const key of typed) window.dispatchEvent(new KeyboardEvent('keydown', { key }));
      return yieldNow.call(VeltorPage, wake);
    };
  }, typed);
}

// A box in CSS pixels.
const boxOf = (page, selector) => page.$eval(selector, (e) => {
  const box = e.getBoundingClientRect();
  return [box.left, box.top, box.right, box.bottom];
});
const inView = (box, viewport) => box[2] > box[0] && box[3] > box[1] && box[0] >= -0.5 && box[1] >= -0.5 &&
  box[2] <= viewport.width + 0.5 && box[3] <= viewport.height + 0.5;
// What of the page stands out of the viewport: a scroll width other than its width,
// and any element of the screen and its controls beyond its sides (and, held
// sideways, its height, where they stand side by side).
function outOfView(page) {
  return page.evaluate(() => {
    const out = [];
    if (document.documentElement.scrollWidth !== innerWidth) out.push('scroll width ' + document.documentElement.scrollWidth);
    const sideways = innerWidth > innerHeight;
    for (const e of document.querySelectorAll('main *')) {
      const box = e.getBoundingClientRect();
      if ((!box.width && !box.height) || e.closest('.reader')) continue;
      if (box.left < -0.5 || box.right > innerWidth + 0.5 || (sideways && (box.top < -0.5 || box.bottom > innerHeight + 0.5)))
        out.push((e.id || e.tagName + ' ' + e.textContent.slice(0, 20)) + ' at ' + [box.left, box.top, box.right, box.bottom].map(Math.round));
    }
    return out;
  });
}
// The shown screen's size in device pixels.
const shownSize = (page) => page.evaluate(() => {
  const canvas = VeltorPage.shownScreen();
  return [Math.round(parseFloat(canvas.style.width) * devicePixelRatio), Math.round(parseFloat(canvas.style.height) * devicePixelRatio)];
});

Object.assign(tests, {
  // The keyboard alone: Tab and Shift+Tab walk every control and never reach the
  // program; each control works by its keys; the screen shows that it has the
  // focus, and its keys are the program's whenever it has it.
  async keyboard(browser, server) {
    const folder = startUpFolder('native');
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    await untilPngLinks(page);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'deny' });
    assert.equal(await focusedName(page), 'screen-area');
    const walk = ['read-screen', ...MenuKeys.map((label) => 'key ' + label[0]), 'KOR1.MAP', 'PT1.BMP', 'PT1.png', 'TORUS.BMP',
      'TORUS.png', 'VELTOR.DOC', 'add', 'colour', 'reverse', 'startup', 'help'];
    const forward = [];
    for (const _ of walk) {
      await page.keyboard.press('Tab');
      forward.push(await focusedName(page));
    }
    assert.deepEqual(forward, walk);
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#help', (e) => e.open), true, 'Enter did not open the help');
    // Back, ticking the colour box with Space and making a PNG with Enter on the way.
    const back = [];
    for (const _ of walk) {
      await shiftTab(page);
      const name = await focusedName(page);
      back.push(name);
      if (name === 'colour') await page.keyboard.press('Space');
      if (name === 'TORUS.png') await page.keyboard.press('Enter');
    }
    assert.deepEqual(back, [...walk.slice(0, -1).reverse(), 'screen-area']);
    assert.equal(await page.$eval('#colour', (e) => e.checked), true, 'Space did not tick the colour box');
    await until('the PNG made by Enter on its link', async () => {
      const [href] = await pngHrefs(page, 'TORUS.png');
      return { ok: href !== '#', seen: href };
    });
    // A key button by Enter: the question it leads to has the focus on the screen.
    for (const _ of ['read-screen', 'key H', 'key C', 'key D']) await page.keyboard.press('Tab');
    assert.equal(await focusedName(page), 'key D');
    await page.keyboard.press('Enter');
    await untilText(page, 'Select a file');
    assert.equal(await focusedName(page), 'screen-area', 'the focus went with the key');
    await keys(page, 'o');
    await untilText(page, 'Has Not Been Created Yet');
    await keys(page, 'x');
    await untilText(page, MenuLine);
    const frame = () => page.evaluate(() => getComputedStyle(document.getElementById('screen-area')).borderTopColor);
    const focusedFrame = await frame();
    await page.keyboard.press('Tab');
    assert.notEqual(focusedFrame, await frame(), 'the screen looks the same with the focus and without');
    // A key button by Enter: Z, its question, its field focused.
    for (let tabs = 0; (await focusedName(page)) !== 'key Z'; ++tabs) {
      assert.ok(tabs < walk.length, 'Z never reached');
      await page.keyboard.press('Tab');
    }
    await page.keyboard.press('Enter');
    await untilText(page, 'Set Z-Scale');
    await page.waitForFunction(() => document.activeElement === document.getElementById('line'), { timeout: WaitMs });
    // 1.7 typed on the screen, then Backspace and 5 in the empty field: 1.5.
    await shiftTab(page);
    await shiftTab(page);
    assert.equal(await focusedName(page), 'screen-area');
    await keys(page, '1', '.', '7', 'Escape');
    await untilText(page, 'Set Z-Scale (0..2): 1.7');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await focusedName(page), 'line');
    await keys(page, 'Backspace', '5', 'Enter');
    await untilScreen(page, scriptedScreen(folder, 'z1.7\x1b\b5\r'));
    // H 2 Enter; at the beep Tab leaves the screen and writes nothing; back, O Enter.
    assert.equal(await focusedName(page), 'screen-area');
    await keys(page, 'h');
    await untilText(page, 'Which Video Mode');
    await keys(page, '2', 'Enter');
    await untilKeys(page, BeepKeys);
    await page.keyboard.press('Tab');
    assert.notEqual(await focusedName(page), 'screen-area');
    await shiftTab(page);
    assert.equal(await focusedName(page), 'screen-area');
    await keys(page, 'o');
    await until('the hint of the palette chosen', async () => {
      const seen = await page.$eval('#hint', (e) => e.textContent);
      return { ok: /^palette: PT1\.BMP's palette /.test(seen), seen };
    });
    await keys(page, 'Enter');
    await untilText(page, MenuLine);
    scriptedScreen(folder, 'z1.7\x1b\b5\rh2\rO\r');
    assert.ok((await untilFolderFile(page, 'HIDDEN.BMP')).equals(fs.readFileSync(path.join(folder, 'HIDDEN.BMP'))),
      'HIDDEN.BMP is not the scripted one');
  },

  // Through the accessibility tree: the screen named, its lines as text in a log and
  // the whole of it on demand, the text field named by the question's own words, the
  // hint and the notice live and a refusal on them.
  async reader(browser, server) {
    const folder = startUpFolder('native');
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    let tree = await accessibilityTree(page);
    assert.ok(tree.some((node) => node.role === 'application' && node.name === "veltor's screen"), 'the screen has no name');
    const log = tree.find((node) => node.role === 'log');
    const menu = textLines(scriptedScreen(folder, ''));
    assert.deepEqual(textLines(log.text).slice(-menu.length), menu, 'the menu cannot be read as text');
    for (const id of ['hint', 'notice'])
      assert.equal(await page.$eval('#' + id, (e) => e.getAttribute('aria-live')), 'polite', id + ' is not live');
    await keys(page, 'c', 'i');
    await untilText(page, 'Input BMP Filename');
    tree = await accessibilityTree(page);
    const field = tree.find((node) => node.role === 'textbox');
    assert.match(field.name, /^Input BMP Filename \(Default is VELTOR\.BMP\):$/);
    await page.keyboard.type('TORUS.BMP');
    await keys(page, 'Enter');
    await untilText(page, MenuLine);
    await keys(page, 'z');
    await untilText(page, 'Set Z-Scale');
    // What is typed changes one line: the log says that line again, and nothing else.
    const before = (await logLines(page)).length;
    await page.keyboard.type('1e39');
    await untilText(page, 'Set Z-Scale (0..2): 1e39');
    const typed = (await logLines(page)).slice(before);
    assert.ok(typed.length > 0 && typed.every((line) => line.startsWith('Set Z-Scale (0..2): 1')), 'logged: ' + typed.join(' | '));
    // The whole screen on demand, as the scripted binary has it.
    await page.focus('#read-screen');  // shown while it has the focus
    await keys(page, 'Enter');
    const screen = textLines(scriptedScreen(folder, 'ciTORUS.BMP\rz1e39'));
    assert.deepEqual(textLines(await logLines(page)).slice(-screen.length), screen);
    await page.focus('#line');
    await keys(page, 'Enter');
    const refusal = 'Not done: that Z-Scale is too large to hold; the setting is unchanged.';
    await untilText(page, refusal);
    tree = await accessibilityTree(page);
    assert.ok(tree.some((node) => node.live === 'polite' && node.text.includes(refusal)), 'the refusal is in no live region');
    assert.ok((await logLines(page)).includes(refusal));
    // Typed on the reading button, the keys are the program's, and the focus stays there.
    await page.focus('#read-screen');
    await keys(page, 'x');
    await untilText(page, MenuLine);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'read-screen');
    // A listing longer than the screen: every line of it in the log, those that
    // scrolled off before the screen was shown too.
    await keys(page, 'i', 'c');
    await untilText(page, 'Col:255');
    const listed = (await logLines(page)).filter((line) => line.startsWith('Col:'));
    const map = fs.readFileSync(path.join(site, 'startup/KOR1.MAP'), 'latin1').trim().split(/\r?\n/);
    assert.deepEqual(listed.map((line) => /^Col: *(\d+) R: *(\d+) G: *(\d+) B: *(\d+)$/.exec(line).slice(1).join(' ')),
      map.map((entry, k) => k + ' ' + entry.trim().split(/\s+/).join(' ')));
    const shown = textLines(scriptedScreen(folder, 'ciTORUS.BMP\rz1e39\rxic')).filter((line) => line.startsWith('Col:'));
    assert.deepEqual(textLines(listed).slice(-shown.length), shown);
    // Over a picture, what it is.
    await page.focus('#screen-area');
    await keys(page, 'x');
    await untilText(page, MenuLine);
    await keys(page, 'd', 'i', '2', 'Enter');
    await untilCanvasSize(page, 640, 480);
    await waitForKeyWait(page);
    await page.focus('#read-screen');
    await keys(page, 'Enter');
    assert.match((await logLines(page)).at(-1), /^A picture fills the screen\. palette: /);
  },

  // A phone either way: at load, after each turn and after a write nothing stands out
  // of the viewport; the written line and its download in view; the text screen at the
  // largest whole factor; the question's words readable over the field; the hint
  // naming the keys of every question; the mode that fits named where the mode is
  // asked, and 2, Backspace, 3 tapped there mode 3.
  async phone(browser, server) {
    const page = await openPhone(browser, server, Upright);
    await untilText(page, MenuLine);
    const hold = async (viewport, when) => {
      await page.setViewport(viewport);
      const wanted = viewport === Upright ? 640 : 1280;
      await until('the text screen at ' + wanted + ' device pixels ' + when, async () => {
        const [width] = await shownSize(page);
        return { ok: width === wanted, seen: width };
      });
      assert.deepEqual(await outOfView(page), [], when);
    };
    assert.deepEqual(await outOfView(page), [], 'at load');
    assert.deepEqual(await shownSize(page), [640, 400]);
    await hold(Sideways, 'turned sideways');
    await hold(Upright, 'turned upright');
    // Each question's keys in the hint, held upright.
    const hint = () => page.$eval('#hint', (e) => e.textContent);
    const namesKeys = async (question) => {
      const labels = (await offeredKeys(page)).map((k) => k.label);
      const text = await hint();
      assert.ok(text !== '', question + ': an empty hint');
      // A typed line's own keys are the field's.
      const own = (await page.$eval('#line-form', (e) => e.hidden)) ? [] : ['Backspace', 'Enter'];
      const ranges = [...text.matchAll(/\b(\d)-(\d)\b/g)];  // "0-8 random palette"
      const named = (key) => text.includes(key) || /\bother key\b/.test(text) ||
        (/^\d$/.test(key) && ranges.some(([, low, high]) => key >= low && key <= high));
      for (const label of labels.length > 1 ? labels : [])
        if (!own.includes(label)) assert.ok(named(label.split(' ')[0]), question + ': ' + label + ' not in ' + text);
    };
    await untilKeys(page, MenuKeys.map((label) => label[0]));
    await namesKeys('the menu');
    await tap(page, 'C', 'I');
    await untilText(page, 'Input BMP Filename');
    await untilKeys(page, ['Enter']);
    await namesKeys('a name');
    const question = await page.$eval('#question', (e) => [e.textContent, parseFloat(getComputedStyle(e).fontSize)]);
    assert.match(question[0], /^Input BMP Filename/);
    assert.ok(question[1] >= 14, 'the question in ' + question[1] + ' px letters');
    assert.ok(inView(await boxOf(page, '#question'), Upright), 'the question is out of view');
    for (const character of 'TORUS.BMP') await page.keyboard.sendCharacter(character);
    await page.keyboard.press('Enter');
    await untilKeys(page, MenuKeys.map((label) => label[0]));
    // The mode question: the largest mode that fits 1170 device pixels across is 4.
    await tap(page, 'D', 'I');
    await untilKeys(page, ModeKeys);
    await namesKeys('the mode');
    assert.equal(await page.$eval('#question', (e) => e.textContent), 'Which Video Mode would you like to use?');
    const fits = () => page.$eval('#fits', (e) => e.checkVisibility() && e.textContent);
    assert.equal(await fits(), 'The largest mode this screen shows pixel for pixel: 4 (1024x768).');
    assert.notEqual(await focusedName(page), 'line', 'the field took the focus from the mode keys');
    await turnWhileDrawing(page);
    await tap(page, '2', 'Backspace', '3', 'Enter');
    await untilCanvasSize(page, 800, 600);
    await untilKeys(page, BeepKeys);
    await namesKeys('the beep');
    assert.deepEqual(await shownSize(page), [800, 600]);
    await tap(page, 'Enter');
    // A drawing over, the keys are named again.
    await untilKeys(page, MenuKeys.map((label) => label[0]));
    assert.equal(await page.evaluate(() => window.turnTaken?.drawing), true, 'the drawing gave the page no turn');
    await namesKeys('the menu after a picture');
    // Sideways, 1800 device pixels beside the keys: mode 6 fits; turned at the question, the
    // mode named follows.
    await page.setViewport(Sideways);
    await tap(page, 'H');
    await untilKeys(page, ModeKeys);
    assert.equal(await fits(), 'The largest mode this screen shows pixel for pixel: 6 (1280x1024).');
    const coarser = { ...Upright, width: 360, height: 780, deviceScaleFactor: 2.5 };  // 900 device pixels across
    const shorter = { ...Sideways, height: 320 };  // 948 device pixels high
    for (const [viewport, mode] of [[Upright, '4 (1024x768)'], [coarser, '3 (800x600)'], [shorter, '4 (1024x768)'],
      [Sideways, '6 (1280x1024)']]) {
      await page.setViewport(viewport);
      await until('mode ' + mode + ' named', async () => {
        const seen = await fits();
        return { ok: seen === 'The largest mode this screen shows pixel for pixel: ' + mode + '.', seen };
      });
    }
    await tap(page, '2', 'Enter');
    await untilKeys(page, BeepKeys);
    assert.deepEqual(await shownSize(page), [1280, 960]);
    assert.deepEqual(await outOfView(page), [], 'at the beep');
    await tap(page, 'O', 'Enter');
    await untilText(page, MenuLine);
    for (const viewport of [Sideways, Upright]) {
      await hold(viewport, 'after the write');
      await untilFolderFile(page, 'HIDDEN.BMP');
      assert.match(await hint(), /^HIDDEN\.BMP 640x480 written/);
      assert.ok(inView(await boxOf(page, '#hint'), viewport), 'the written line is out of view');
      assert.ok(inView(await boxOf(page, '#written a[download="HIDDEN.BMP"]'), viewport), 'its download is out of view');
    }
    // Sideways, a wide mode of few rows at the largest factor that leaves the keys their room.
    await page.setViewport(Sideways);
    await tap(page, 'D', 'I', '5', 'Enter');
    await untilCanvasSize(page, 640, 350);
    await untilKeys(page, BeepKeys);
    assert.deepEqual(await shownSize(page), [1280, 700]);
    assert.deepEqual(await outOfView(page), [], 'mode 5 sideways');
    await tap(page, 'Enter');
  },

  // A picture chosen, then "Make its stereogram": the program's own keys make it in
  // the largest mode that fits and show it; its BMP is the scripted binary's for the
  // same keys, and its PNG holds the same pixels.
  async twotaps(browser, server) {
    const folder = startUpFolder('native');
    const page = await openPhone(browser, server, Upright);
    await untilText(page, MenuLine);
    const picture = greyPng('my picture.png', 160, 120, (x, y) => Math.max(0, 255 - Math.hypot(x - 80, y - 60) * 4));
    const made = spawnSync(depthmap, [picture, path.join(folder, 'MYPICTUR.BMP')]);
    assert.equal(made.status, 0, String(made.stderr));
    // A file that is no picture offers nothing.
    const notes = path.join(work, 'notes.txt');
    fs.writeFileSync(notes, 'not a picture\n');
    await (await page.$('#add')).uploadFile(notes);
    await untilNotice(page, 'notes.txt added as NOTES.TXT');
    assert.equal(await page.$eval('#make', (e) => e.hidden), true, 'a text file offers its stereogram');
    await (await page.$('#add')).uploadFile(picture);
    await page.waitForSelector('#make:not([hidden])', { timeout: WaitMs });
    assert.equal(await page.$eval('#make-of', (e) => e.textContent), 'MYPICTUR.BMP');
    // The output named as the picture: H refuses, the keys stop there and the notice says so.
    await tap(page, 'C', 'O');
    await untilText(page, 'Output Filename');
    for (const character of 'MYPICTUR.BMP') await page.keyboard.sendCharacter(character);
    await page.keyboard.press('Enter');
    await untilKeys(page, MenuKeys.map((label) => label[0]));
    await page.tap('#make-stereogram');
    await untilText(page, 'Not done: ');
    await untilNotice(page, /The stereogram was not made: veltor asked something else \(the screen says what\)\.$/);
    await tap(page, 'Enter');
    await tap(page, 'C', 'O');
    await untilText(page, 'Output Filename');
    await page.keyboard.press('Enter');  // the default, HIDDEN.BMP
    await untilKeys(page, MenuKeys.map((label) => label[0]));
    // Held at the beep of H, the notice says what is being made.
    await page.evaluate(() => {
      const sleep = VeltorPage.sleep;
      VeltorPage.sleep = (milliseconds, wake) => {
        window.heldAtBeep = () => {
          VeltorPage.sleep = sleep;
          sleep.call(VeltorPage, milliseconds, wake);
        };
      };
    });
    await page.tap('#make-stereogram');
    await page.waitForFunction(() => window.heldAtBeep, { timeout: WaitMs });
    assert.equal(await page.$eval('#notice', (e) => e.textContent), 'Making the stereogram of MYPICTUR.BMP.');
    await page.evaluate(() => window.heldAtBeep());
    await untilNotice(page, /^The stereogram of MYPICTUR\.BMP is HIDDEN\.BMP, made in mode 4 \(1024x768\) with the pattern's palette\.$/);
    await untilCanvasSize(page, 1024, 768);
    assert.deepEqual(await shownSize(page), [1024, 768]);
    await untilKeys(page, BeepKeys);
    scriptedScreen(folder, 'ciMYPICTUR.BMP\rh4\rO\r');
    const expected = fs.readFileSync(path.join(folder, 'HIDDEN.BMP'));
    const href = await page.$eval('#written a[download="HIDDEN.BMP"]', (a) => a.href);
    const bmp = Buffer.from(await page.evaluate(async (href) => [...new Uint8Array(await (await fetch(href)).arrayBuffer())], href));
    assert.ok(bmp.equals(expected), 'the stereogram offered is not the scripted one');
    // Its PNG through the link beside it.
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'deny' });
    await page.$eval('#written a:not([download])', (a) => a.click());
    const png = await untilFolderFile(page, 'HIDDEN.png', (bytes) => bytes.subarray(1, 4).toString('latin1') === 'PNG');
    // Sideways, a picture added from the folder below the screen: the offer comes into view.
    await tap(page, 'Enter');
    await untilKeys(page, MenuKeys.map((label) => label[0]));
    await page.setViewport(Sideways);
    await page.evaluate(() => document.getElementById('add').scrollIntoView());
    await (await page.$('#add')).uploadFile(greyPng('second.png', 40, 30, (x) => 6 * x));
    await untilNotice(page, /^second\.png added as SECOND\.BMP\n/);
    assert.equal(await page.$eval('#make-of', (e) => e.textContent), 'SECOND.BMP');
    assert.ok(inView(await boxOf(page, '#make-stereogram'), Sideways), 'the offer is out of view');
    fs.writeFileSync(path.join(work, 'made.png'), png);
    fs.writeFileSync(path.join(work, 'made.bmp'), expected);
    const pixels = (file) => spawnSync('convert', [path.join(work, file), '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 24 }).stdout;
    assert.ok(pixels('made.png').equals(pixels('made.bmp')), 'the PNG holds other pixels');
  },

  // Notices that stay true: a refused drop's words go at the menu's next key; a store
  // write aborted is told at once, with why.
  async notices(browser, server) {
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    await dropFiles(page, [['bad.png', Buffer.from('not a picture')]]);
    await untilNotice(page, /^bad\.png is not a picture/);
    // A file dropped while the program is busy (held at the beep) goes in at its next wait.
    await keys(page, 'h');
    await untilText(page, 'Which Video Mode');
    await page.evaluate(() => {
      const sleep = VeltorPage.sleep;
      VeltorPage.sleep = (milliseconds, wake) => {
        window.heldAtBeep = () => {
          VeltorPage.sleep = sleep;
          sleep.call(VeltorPage, milliseconds, wake);
        };
      };
    });
    await keys(page, '2', 'Enter');
    await page.waitForFunction(() => window.heldAtBeep, { timeout: WaitMs });
    await dropFiles(page, [['later.map', Buffer.from('7 7 7\n')]]);
    await untilNotice(page, 'Adding 1 file(s) once veltor waits for a key.');
    await page.evaluate(() => window.heldAtBeep());
    await untilNotice(page, 'later.map added as LATER.MAP');
    await keys(page, 'x');
    await hideRoad(page);
    assert.match(await page.$eval('#hint', (e) => e.textContent), /^HIDDEN\.BMP 640x480 written/);
    assert.equal(await page.$eval('#notice', (e) => e.textContent), '', 'the refused drop is still told');
    await page.evaluate(() => {
      const put = (window.storePut = IDBObjectStore.prototype.put);
      IDBObjectStore.prototype.put = function (...args) {
        const request = put.apply(this, args);
        this.transaction.abort();
        return request;
      };
    });
    await dropFiles(page, [['aborted.map', Buffer.from('4 4 4\n')]]);
    const told = await untilNotice(page, /ABORTED\.MAP could not be kept/);
    assert.match(told, /^aborted\.map added as ABORTED\.MAP\nABORTED\.MAP could not be kept in this browser: the browser's store refused it\./);
    // The store refusing the first of two files once: the second kept, the first
    // tried again and kept, and the notice says so in its place.
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = function () {
        IDBObjectStore.prototype.put = window.storePut;
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    await dropFiles(page, [['first.map', Buffer.from('5 5 5\n')], ['second.map', Buffer.from('6 6 6\n')]]);
    await untilNotice(page, 'first.map added as FIRST.MAP\nsecond.map added as SECOND.MAP\nFIRST.MAP is kept in this browser now.');
  },
});

Object.assign(tests, {
  // The page's policy in force: a script the site did not bring as a file is refused
  // and told. (Under it every test runs and fails on any refusal.)
  async policy(browser, server) {
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    await page.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true;';
      document.body.append(script);
    });
    await until('the inline script refused', async () => ({ ok: violations.length > 0, seen: 'no refusal' }));
    assert.match(violations[0], /inline script/);
    assert.equal(await page.evaluate(() => window.inlineRan), undefined, 'an inline script ran');
    violations.length = 0;
  },

  // Lighthouse's mobile measure of the page's load, in the browser at hand.
  async lighthouse(browser, server) {
    const { default: lighthouse } = await import('lighthouse');
    const port = Number(new URL(browser.wsEndpoint()).port);
    const url = 'http://127.0.0.1:' + server.address().port + '/';
    const { lhr } = await lighthouse(url, { port, logLevel: 'error', onlyCategories: ['performance'] });
    assert.equal(lhr.runtimeError, undefined, JSON.stringify(lhr.runtimeError));
    const shift = lhr.audits['cumulative-layout-shift'];
    console.log('layout shift ' + shift.numericValue);
    assert.ok(shift.numericValue < 0.1, 'layout shift ' + shift.numericValue + ': ' +
      JSON.stringify(lhr.audits['layout-shifts']?.details?.items?.map((item) => item.node?.selector)));
  },
});

Object.assign(tests, {
  // The page's scripts as modules: their ties said in imports, one way and with no
  // circle, the page loading the entry alone; nothing of theirs in the global scope.
  async modules(browser, server) {
    const imports = (file) => [...fs.readFileSync(path.join(site, file), 'latin1').matchAll(/^import .* from '\.\/([^']+)';$/gm)]
      .map((match) => match[1]);
    const walked = new Map();  // a module: 'open' while its imports are walked, then 'done'
    const walk = (file, trail) => {
      if (walked.get(file) === 'done') return;
      assert.notEqual(walked.get(file), 'open', 'the modules import in a circle: ' + [...trail, file].join(' -> '));
      walked.set(file, 'open');
      for (const next of imports(file)) walk(next, [...trail, file]);
      walked.set(file, 'done');
    };
    walk('veltor-main.js', []);
    assert.deepEqual([...walked.keys()].sort(), ['veltor-folder.js', 'veltor-main.js', 'veltor-page.js', 'veltor.js']);
    const scripts = [...fs.readFileSync(path.join(site, 'index.html'), 'latin1').matchAll(/<script([^>]*)>/g)].map((match) => match[1].trim());
    assert.deepEqual(scripts, ['type="module" src="veltor-main.js"']);
    const page = await openPage(browser, server);
    await untilText(page, MenuLine);
    // Beside a page of the same site without scripts; the driver's own names left out.
    const bare = await browser.newPage();
    await bare.goto('http://127.0.0.1:' + server.address().port + '/no-such-page');
    const builtIn = await bare.evaluate(() => Object.keys(window));
    await bare.close();
    const added = (await page.evaluate(() => Object.keys(window))).filter((name) => !builtIn.includes(name) && !/^(puppeteer)?__/.test(name));
    assert.deepEqual(added.sort(), ['Module', 'VeltorFolder', 'VeltorPage'], 'names in the global scope');  // the tests' own reach
  },
});

async function main() {
  if (testName === '--list') return console.log(Object.keys(tests).join('\n'));
  const test = tests[testName];
  if (!test || !site) {
    console.error('usage: node page_tests.js ' + Object.keys(tests).join('|') + ' SITE VELTOR READER COLORS DEPTHMAP');
    process.exit(2);
  }
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error(site + ' holds no page: run scripts/web.sh --no-serve');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'veltor-page-'));
  const server = await serve(path.resolve(site));
  const browser = await openBrowser(path.join(work, 'profile'));
  try {
    await test(browser, server);
    assert.deepEqual(violations, [], 'the page did what its policy forbids');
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
