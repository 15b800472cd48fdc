// What the page's tests and benchmark share: the site served from a folder by a
// small server of our own, and Debian's chromium-headless-shell driven by
// puppeteer-core (never a browser it downloads).
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
// Taken when a browser is first wanted: listing the page's tests needs none.
function puppeteer() {
  try {
    return require('puppeteer-core');
  } catch (error) {
    throw new Error('puppeteer-core is not installed: run npm ci in tests/web (scripts/test.sh does)');
  }
}

const Browser = process.env.VELTOR_BROWSER || '/usr/bin/chromium-headless-shell';
const Types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png' };

// On a free port, or again on the port given (the same site for the browser).
function serve(folder, port = 0) {
  const server = http.createServer((request, answer) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      answer.writeHead(404);
      return answer.end();
    }
    answer.writeHead(200, { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream' });
    answer.end(fs.readFileSync(file));
  });
  return new Promise((done) => server.listen(port, '127.0.0.1', () => done(server)));
}

// A browser with a fresh profile in the folder given.
async function openBrowser(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer().launch({
    executablePath: Browser, headless: 'shell', args, userDataDir: profile,
    defaultViewport: { width: 1400, height: 1000 },
  });
}

// A tab for the page. The page's modules share no global name; the tests and the
// benchmark reach them as the page's own modules do, by import, once they have run
// (after each load): VeltorPage, VeltorFolder and Module, the program's instance.
async function newPage(browser) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => document.addEventListener('DOMContentLoaded', async () => {
    if (!location.protocol.startsWith('http')) return;  // the blank page before the site
    const imported = (file) => import(new URL(file, location.href).href);
    const [{ page }, { folder }, { instance }] = await Promise.all(['veltor-page.js', 'veltor-folder.js', 'veltor-main.js'].map(imported));
    Object.assign(window, { VeltorPage: page, VeltorFolder: folder, Module: instance });
  }));
  return page;
}
function modulesReached(page) {
  return page.waitForFunction(() => window.VeltorPage !== undefined && window.Module !== undefined);
}

// Keys as the page takes them: characters typed, named keys pressed.
async function keys(page, ...sequence) {
  for (const key of sequence) {
    if (key.length === 1) await page.keyboard.type(key);
    else await page.keyboard.press(key);
  }
}

// An uncompressed 8-bit BMP of stepped terraces round the centre, heights 0..40.
function terracedDepthMap(width, height) {
  const padded = (width + 3) & ~3, offset = 54 + 1024, size = padded * height;
  const bytes = Buffer.alloc(offset + size);
  bytes.write('BM', 0, 'latin1');
  bytes.writeUInt32LE(offset + size, 2);
  bytes.writeUInt32LE(offset, 10);
  [40, width, height].forEach((value, i) => bytes.writeUInt32LE(value, 14 + 4 * i));
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(8, 28);
  bytes.writeUInt32LE(size, 34);
  bytes.writeUInt32LE(256, 46);
  for (let i = 0; i < 256; ++i) bytes.fill(i, 54 + 4 * i, 54 + 4 * i + 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const r = Math.hypot(x - width / 2, y - height / 2);
      bytes[offset + y * padded + x] = Math.max(0, 40 - Math.floor(r / 64));
    }
  return bytes;
}

// A file of the page's folder as its download link gives it, or null when the list has none.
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

module.exports = { serve, openBrowser, newPage, modulesReached, keys, terracedDepthMap, folderFile };
