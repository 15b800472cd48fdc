// One table of pictures through veltor-depthmap and through the page in Chromium:
// the same bytes from both, the heights the documented rule gives (worked out
// here on its own, from the pixels this script wrote), the colour maps of
// tests/scripts/colour_map_table.py (painted by matplotlib, in the tools'
// direction and, with --reverse, the other way) named alike by both, and the
// colour pictures refused by both with the same words, then taken with --colour.
//
//   node depth_map_table.js SITE VELTOR-DEPTHMAP
'use strict';
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { serve, openBrowser, newPage, modulesReached, folderFile } = require('./page_support.js');

const [site, depthmapArgument] = process.argv.slice(2);
const depthmap = path.resolve(depthmapArgument || 'veltor-depthmap');
const WaitMs = 60000;
const N = 40;  // the default heights
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'veltor-depthmaps-'));
const ColourRefusal = ' is in colour and painted with no colour map veltor-depthmap knows (Spectral, inferno, magma, ' +
  'plasma, viridis, cividis, turbo): save a depth map as grey (Depth Anything V2: --pred-only --grayscale; MiDaS: ' +
  '--grayscale), or for a photo give --colour to take its brightness as the depth';
// Debian's python3, whose matplotlib paints the colour maps.
const Python = '/usr/bin/python3', MapTable = path.join(__dirname, '..', 'scripts', 'colour_map_table.py');

// --- pictures: pixels as 16-bit R, G, B, A, and files written from them ---

function picture(width, height, pixel) {
  const rgba = new Uint16Array(width * height * 4);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) rgba.set(pixel(x, y), 4 * (y * width + x));
  return { width, height, rgba };
}
const grey8 = (v) => [v * 257, v * 257, v * 257, 65535];

let crcTable;
function crc32(bytes) {
  if (!crcTable) {
    crcTable = new Int32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c;
    }
  }
  let crc = -1;
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 255] ^ (crc >>> 8);
  return (crc ^ -1) >>> 0;
}
function chunk(kind, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(kind, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
// A PNG of the given colour type (0 grey, 2 RGB, 4 grey and alpha) and bit depth.
function png(p, type, depth) {
  const channels = { 0: [0], 2: [0, 1, 2], 4: [0, 3] }[type];
  const size = depth / 8, row = 1 + p.width * channels.length * size;
  const raw = Buffer.alloc(row * p.height);
  for (let y = 0; y < p.height; ++y)
    for (let x = 0; x < p.width; ++x)
      channels.forEach((c, k) => {
        const value = p.rgba[4 * (y * p.width + x) + c], at = y * row + 1 + (x * channels.length + k) * size;
        if (size === 2) raw.writeUInt16BE(value, at); else raw[at] = value >> 8;
      });
  const header = Buffer.alloc(13);
  header.writeUInt32BE(p.width, 0);
  header.writeUInt32BE(p.height, 4);
  header[8] = depth, header[9] = type;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw, { level: 1 })), chunk('IEND', Buffer.alloc(0))]);
}
// A 24-bit BMP, bottom row first, rows padded to four bytes.
function bmp24(p) {
  const padded = (p.width * 3 + 3) & ~3, size = padded * p.height;
  const bytes = Buffer.alloc(54 + size);
  bytes.write('BM', 0, 'latin1');
  bytes.writeUInt32LE(54 + size, 2);
  bytes.writeUInt32LE(54, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(p.width, 18);
  bytes.writeInt32LE(p.height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(24, 28);
  bytes.writeUInt32LE(size, 34);
  for (let y = 0; y < p.height; ++y)
    for (let x = 0; x < p.width; ++x)
      for (let c = 0; c < 3; ++c)  // blue, green, red
        bytes[54 + (p.height - 1 - y) * padded + 3 * x + c] = p.rgba[4 * (y * p.width + x) + 2 - c] >> 8;
  return bytes;
}

// A ball on a tilted floor, 0..1, near is 1.
function scene(x, y, width, height) {
  const u = (x - width / 2) / (height / 2), v = (y - height / 2) / (height / 2);
  const ball = 0.5 ** 2 - u * u - v * v;
  return Math.max(0.2 + 0.1 * v, ball > 0 ? 0.4 + Math.sqrt(ball) : 0);
}
// --- the rule, worked out here ---

// The brightness at 16 bits of every pixel, laid on black.
function brightness(p) {
  const g = new Float64Array(p.width * p.height);
  for (let i = 0; i < g.length; ++i) {
    const [r, gr, b, a] = p.rgba.subarray(4 * i, 4 * i + 4);
    const onBlack = (c) => Math.floor((2 * c * a + 65535) / 131070);
    g[i] = Math.floor((212656 * onBlack(r) + 715158 * onBlack(gr) + 72186 * onBlack(b) + 500000) / 1e6);
  }
  return g;
}
// Wider than 2048: each new pixel the area average of the source pixels under it.
function scaled(g, width, height) {
  if (width <= 2048) return { g, width, height };
  const newWidth = 2048, newHeight = Math.max(1, Math.floor((2 * 2048 * height + width) / (2 * width)));
  const out = new Float64Array(newWidth * newHeight);
  // Source pixel i spans [i * newWidth, (i + 1) * newWidth); new pixel X spans [X * width, (X + 1) * width).
  const overlap = (i, newSize, X, size) => Math.max(0, Math.min((i + 1) * newSize, (X + 1) * size) - Math.max(i * newSize, X * size));
  for (let Y = 0; Y < newHeight; ++Y)
    for (let X = 0; X < newWidth; ++X) {
      let sum = 0;
      for (let j = Math.floor(Y * height / newHeight); j < Math.ceil((Y + 1) * height / newHeight); ++j) {
        const wy = overlap(j, newHeight, Y, height);
        for (let i = Math.floor(X * width / newWidth); i < Math.ceil((X + 1) * width / newWidth); ++i)
          sum += g[j * width + i] * overlap(i, newWidth, X, width) * wy;
      }
      out[Y * newWidth + X] = Math.floor((2 * sum + width * height) / (2 * width * height));
    }
  return { g: out, width: newWidth, height: newHeight };
}
function heights(p) {
  const { g, width, height } = scaled(brightness(p), p.width, p.height);
  let lo = Infinity, hi = -Infinity;
  for (const v of g) lo = Math.min(lo, v), hi = Math.max(hi, v);
  const h = new Uint8Array(g.length);
  if (hi > lo) for (let i = 0; i < g.length; ++i) h[i] = Math.floor((2 * N * (g[i] - lo) + (hi - lo)) / (2 * (hi - lo)));
  return { h, width, height };
}
// The heights a depth-map BMP holds, top row first, and its palette's greys.
function readDepthMap(bytes) {
  const width = bytes.readInt32LE(18), height = bytes.readInt32LE(22), offset = bytes.readUInt32LE(10);
  assert.equal(bytes.readUInt16LE(28), 8, 'not 8 bits a pixel');
  const padded = (width + 3) & ~3, h = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) h.set(bytes.subarray(offset + (height - 1 - y) * padded, offset + (height - y) * padded - (padded - width)), y * width);
  for (let i = 0; i < 256; ++i) {
    const grey = Math.min(255, Math.floor((2 * 255 * i + N) / (2 * N)));
    assert.deepEqual([...bytes.subarray(54 + 4 * i, 57 + 4 * i)], [grey, grey, grey], 'palette entry ' + i);
  }
  return { h, width, height };
}

// --- the table ---

function table() {
  const shape = (width, height) => (x, y) => scene(x, y, width, height);
  const cases = [];
  const add = (file, name, p, bytes, options = {}) => cases.push({ file, name, p, bytes, ...options });
  let p = picture(203, 97, (x, y) => grey8(Math.round(30 + 200 * shape(203, 97)(x, y))));
  add('grey8.png', 'GREY8.BMP', p, png(p, 0, 8));
  p = picture(150, 80, (x, y) => { const v = 20000 + Math.round(900 * shape(150, 80)(x, y)) + ((x * 7 + y) % 5); return [v, v, v, 65535]; });
  add('grey16.png', 'GREY16.BMP', p, png(p, 0, 16));
  p = picture(120, 60, (x, y) => { const v = Math.round(60000 * shape(120, 60)(x, y)); return [v, v, v, x < 30 ? 0 : x < 60 ? 20000 + 500 * y : 65535]; });
  add('alpha.png', 'ALPHA.BMP', p, png(p, 4, 16));
  p = picture(101, 51, (x, y) => grey8(Math.round(20 + 220 * shape(101, 51)(x, y))));
  add('rgb24.bmp', 'RGB24.BMP', p, bmp24(p));
  // A phone photo's size, grey, with grain.
  p = picture(4032, 3024, (x, y) => grey8(Math.round(20 + 200 * shape(4032, 3024)(x, y)) + ((x * 31 + y * 17) % 7)));
  add('phone.png', 'PHONE.BMP', p, png(p, 0, 8));
  // A grey JPEG: ImageMagick writes it; both roads decode it with the same decoder.
  p = picture(160, 90, (x, y) => grey8(Math.round(30 + 200 * shape(160, 90)(x, y))));
  const source = path.join(work, 'jpeg-source.png');
  fs.writeFileSync(source, png(p, 0, 8));
  const made = spawnSync('convert', [source, '-quality', '92', path.join(work, 'grey.jpg')]);
  assert.equal(made.status, 0, String(made.stderr));
  // The rule is worked out on libjpeg's decoding (ImageMagick's), which differs from stb_image's by a level here and there.
  const decoded = spawnSync('convert', [path.join(work, 'grey.jpg'), '-depth', '8', 'gray:-'], { maxBuffer: 1 << 24 }).stdout;
  assert.equal(decoded.length, 160 * 90, 'ImageMagick did not decode grey.jpg');
  add('grey.jpg', 'GREY.BMP', picture(160, 90, (x, y) => grey8(decoded[y * 160 + x])),
    fs.readFileSync(path.join(work, 'grey.jpg')), { slack: 1 });
  // What depth tools save: the depth in grey and through every colour map, both ways, PNG and JPEG;
  // a photo, and photo | white bar | inferno.
  fs.mkdirSync(path.join(work, 'maps'));
  const painted = spawnSync(Python, [MapTable, '--make', path.join(work, 'maps')], { encoding: 'utf8' });
  assert.equal(painted.status, 0, painted.stderr);
  for (const c of JSON.parse(fs.readFileSync(path.join(work, 'maps', 'table.json'), 'utf8')).cases) {
    const name = c.file.replace(/[^a-z0-9]/gi, '').toUpperCase().slice(0, 8) + '.BMP';  // the program's output
    cases.push({ file: path.join('maps', c.file), name, p: null, bytes: null, colour: c.refused, reverse: c.reverse, reading: c.reading });
  }
  // A kind neither decodes: both refuse it alike, naming a command that converts it.
  const webp = Buffer.concat([Buffer.from('RIFF'), Buffer.from([30, 0, 0, 0]), Buffer.from('WEBPVP8L'), Buffer.alloc(18)]);
  add('picture.webp', 'PICTURE.BMP', null, webp, { refused: ' is not a picture veltor-depthmap reads (PNG, JPEG, BMP, GIF, ' +
    'TGA or PNM): save it as a PNG first, e.g. with ImageMagick: convert ' });
  for (const c of cases) if (c.bytes) fs.writeFileSync(path.join(work, c.file), c.bytes);
  fs.mkdirSync(path.join(work, 'program'));
  return cases;
}

function runProgram(c, colour) {
  const output = path.join(work, 'program', (colour ? 'colour-' : '') + c.name);
  const options = [...(colour ? ['--colour'] : []), ...(c.reverse ? ['--reverse'] : [])];
  const run = spawnSync(depthmap, [...options, path.join(work, c.file), output], { cwd: work, encoding: 'latin1' });
  return { status: run.status, errors: run.stderr, output: run.stdout, bytes: fs.existsSync(output) ? fs.readFileSync(output) : null };
}

async function until(what, check) {
  const deadline = Date.now() + WaitMs;
  for (;;) {
    const seen = await check();
    if (seen) return seen;
    if (Date.now() > deadline) throw new Error('never seen: ' + what);
    await new Promise((done) => setTimeout(done, 50));
  }
}
// The file added through the file input; the page's notice when it is refused.
async function addOnPage(page, c) {
  await page.evaluate(() => { document.getElementById('notice').textContent = ''; });
  await (await page.$('#add')).uploadFile(path.join(work, c.file));
  return until(c.file + ' added or refused', async () => {
    const notice = await page.$eval('#notice', (element) => element.textContent);
    const added = notice.match(/ added as ([^\s:]+)(: .*)?$/);
    if (!added) return notice && { notice };
    const bytes = await folderFile(page, added[1]);
    return bytes && { bytes, notice, name: added[1] };
  });
}
async function removeOnPage(page, name) {
  await page.evaluate((name) => VeltorFolder.changeFolder(() => Module.FS.unlink('/veltor/' + name)), name);
  await until(name + ' gone', async () => (await folderFile(page, name)) === null);
}

function checkHeights(c, bytes) {
  const got = readDepthMap(bytes), want = heights(c.p);
  assert.deepEqual([got.width, got.height], [want.width, want.height], c.file + ': size');
  let off = 0;
  for (let i = 0; i < want.h.length; ++i) off = Math.max(off, Math.abs(got.h[i] - want.h[i]));
  assert.ok(off <= (c.slack || 0), c.file + ': a height is ' + off + ' off the rule');
  const low = got.h.reduce((a, b) => Math.min(a, b)), high = got.h.reduce((a, b) => Math.max(a, b));
  return `${got.width} x ${got.height}, heights ${low}..${high}, at most ${off} off`;
}

async function main() {
  if (!fs.existsSync(path.join(site || '', 'index.html'))) throw new Error((site || 'SITE') + ' holds no page: run scripts/web.sh --no-serve');
  const cases = table();
  const server = await serve(path.resolve(site));
  const browser = await openBrowser(path.join(work, 'profile'));
  try {
    const page = await newPage(browser);
    page.on('pageerror', (error) => console.log('page error: ' + error.message));
    await page.goto('http://127.0.0.1:' + server.address().port + '/', { waitUntil: 'load' });
    await modulesReached(page);
    await page.waitForFunction(() => document.body.dataset.ready === 'yes', { timeout: WaitMs });
    for (const c of cases) {
      if (c.reverse) await page.click('#reverse');
      const program = runProgram(c, false), onPage = await addOnPage(page, c);
      let kept = onPage.name;  // the file the page added
      if (c.refused) {
        assert.equal(program.status, 1, c.file + ': exit ' + program.status);
        assert.equal(program.bytes, null, c.file + ': a file was written');
        assert.equal(program.errors.split(': ')[0], 'veltor-depthmap');
        assert.ok(program.errors.includes(path.join(work, c.file) + c.refused), program.errors);
        assert.ok(onPage.notice && onPage.notice.startsWith(path.basename(c.file) + c.refused), c.file + ' on the page: ' + onPage.notice);
        console.log(`${c.file}: refused by both`);
        continue;
      }
      if (c.colour) {
        assert.equal(program.status, 1, c.file + ': exit ' + program.status);
        assert.equal(program.bytes, null, c.file + ': a file was written');
        assert.equal(program.errors, 'veltor-depthmap: ' + path.join(work, c.file) + ColourRefusal + '\n');
        assert.equal(onPage.notice, path.basename(c.file) + ColourRefusal, c.file + ': the page said otherwise');
        console.log(`${c.file}: refused by both`);
        // Taken with --colour: the program's option, the page's box.
        const taken = runProgram(c, true);
        assert.equal(taken.status, 0, taken.errors);
        await page.click('#colour');
        const again = await addOnPage(page, c);
        kept = again.name;
        await page.click('#colour');
        assert.ok(again.bytes, c.file + ' with --colour on the page: ' + again.notice);
        assert.ok(again.bytes.equals(taken.bytes), c.file + ' with --colour: the page gave other bytes');
        console.log(`${c.file} with --colour: same bytes, ${c.p ? checkHeights(c, taken.bytes) : 'its brightness'}`);
      } else if (c.reading) {
        // A colour map, read by both alike and named alike: the program's line, the page's notice.
        assert.equal(program.status, 0, c.file + ': ' + program.errors);
        assert.equal(program.output, `${path.join(work, c.file)}: ${c.reading}: depth map 320 x 240\n`);
        assert.ok(onPage.bytes, c.file + ' on the page: ' + onPage.notice);
        assert.equal(onPage.notice, `${path.basename(c.file)} added as ${onPage.name}: ${c.reading}`);
        assert.ok(onPage.bytes.equals(program.bytes), c.file + ': the page gave other bytes');
        console.log(`${c.file}: same bytes, ${c.reading}`);
      } else {
        assert.equal(program.status, 0, c.file + ': ' + program.errors);
        assert.ok(onPage.bytes, c.file + ' on the page: ' + onPage.notice);
        assert.ok(onPage.bytes.equals(program.bytes), c.file + ': the page gave other bytes');
        console.log(`${c.file}: same bytes${c.p ? ', ' + checkHeights(c, program.bytes) : ''}`);
      }
      if (c.reverse) await page.click('#reverse');
      await removeOnPage(page, kept);  // the folder stays small
    }
    console.log('PASS depth_map_table');
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}
main().catch((error) => {
  console.error('FAIL depth_map_table: ' + (error.stack || error));
  process.exit(1);
});
