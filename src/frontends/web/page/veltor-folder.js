// The folder panel: the program's folder as a list of download links, the files
// the person adds to it, and its store in the browser (IndexedDB).
'use strict';

const FolderPath = '/veltor';
const StartUpFiles = ['PT1.BMP', 'TORUS.BMP', 'KOR1.MAP', 'VELTOR.DOC'];
const DepthMapMaxWidth = 2048;
const DepthMapHeights = 40;  // veltor-depthmap's default N

const VeltorFolder = {
  whenIdle: [],          // changes to the folder held until the program waits
  shownFolder: '',       // the names, sizes and times the list shows
  folderPending: false,  // a refresh of the list is on its way
  saving: 0,
  saveAgain: false,
  items: new Map(),      // the folder's list: name to its state, element and links
  startUpBytes: null,    // the start-up files as fetched: name to bytes

  // Names starting with a dot are files still being written.
  folderNames() {
    return Module.FS.readdir(FolderPath)
      .filter((name) => !name.startsWith('.') && Module.FS.isFile(Module.FS.stat(FolderPath + '/' + name).mode))
      .sort();
  },
  // After the program wrote a file: the links and the store follow in a task of
  // their own, so keys already typed go on at once.
  folderChanged() {
    if (this.folderPending) return;
    this.folderPending = true;
    setTimeout(() => {
      this.folderPending = false;
      this.refreshFolder();
    }, 0);
  },
  refreshFolder() {
    const states = new Map(this.folderNames().map((name) => {
      const stat = Module.FS.stat(FolderPath + '/' + name);
      return [name, stat.size + ':' + stat.mtime.getTime()];
    }));
    const state = [...states].join('/');
    if (state === this.shownFolder) return;
    this.shownFolder = state;
    this.showLinks(states);
    this.save();
  },
  save() {
    if (this.saving) {
      this.saveAgain = true;
      return;
    }
    this.saving = 1;
    document.body.dataset.saved = 'no';
    Module.FS.syncfs(false, (error) => {
      this.saving = 0;
      if (error) $('saved').textContent = 'The folder could not be kept in this browser: ' + error;
      if (this.saveAgain) {
        this.saveAgain = false;
        return this.save();
      }
      document.body.dataset.saved = 'yes';
    });
  },
  // One list item a file; a file unchanged keeps its item and its links.
  showLinks(states) {
    const list = $('files');
    const items = new Map();
    for (const [name, state] of states) {
      const old = this.items.get(name);
      if (old && old.state === state) {
        items.set(name, old);
        this.items.delete(name);
        continue;
      }
      const bytes = Module.FS.readFile(FolderPath + '/' + name);
      const blob = new Blob([bytes], { type: 'application/octet-stream' });
      const item = { state, element: document.createElement('li'), urls: [] };
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = bytes.length + ' bytes';
      item.element.append(this.link(item, name, blob), ' ', size);
      if (/\.BMP$/i.test(name)) this.addPngLink(item, name, blob);
      items.set(name, item);
    }
    for (const gone of this.items.values()) for (const url of gone.urls) URL.revokeObjectURL(url);
    this.items = items;
    list.replaceChildren(...[...items.values()].map((item) => item.element));
  },
  link(item, name, blob) {
    const anchor = document.createElement('a');
    const url = URL.createObjectURL(blob);
    item.urls.push(url);
    anchor.href = url;
    anchor.download = name;
    anchor.textContent = name;
    return anchor;
  },
  // The browser's own decoder and encoder; a BMP it cannot read gets no PNG.
  async addPngLink(item, name, blob) {
    try {
      const bitmap = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      const png = await new Promise((done) => canvas.toBlob(done, 'image/png'));
      if (!png || this.items.get(name) !== item) return;
      const anchor = this.link(item, name.replace(/\.BMP$/i, '.png'), png);
      anchor.textContent = 'PNG';
      anchor.className = 'png';
      item.element.append(' ', anchor);
    } catch (error) {
      // not a picture the browser reads
    }
  },

  // A file appears whole or not at all: written beside its name, then renamed.
  writeFile(name, bytes) {
    const partial = FolderPath + '/.' + name + '.part';
    Module.FS.writeFile(partial, bytes);
    Module.FS.rename(partial, FolderPath + '/' + name);
  },
  // The folder changes only while the program waits, never under a file it has open.
  changeFolder(change) {
    this.whenIdle.push(change);
    if (VeltorPage.idle) this.runWhenIdle();
  },
  runWhenIdle() {
    if (!this.whenIdle.length) return;
    const changes = this.whenIdle;
    this.whenIdle = [];
    for (const change of changes) {
      try {
        change();
      } catch (error) {
        VeltorPage.notice('Not added: ' + error);
      }
    }
    this.refreshFolder();
  },
  putStartUpFiles() {
    this.changeFolder(() => {
      for (const name of StartUpFiles) this.writeFile(name, this.startUpBytes[name]);
    });
  },
  async addFiles(files) {
    for (const file of files) {
      try {
        const picture = /\.(png|jpe?g|webp)$/i.test(file.name) || /^image\/(png|jpeg|webp)$/.test(file.type);
        const name = dosName(file.name, picture ? 'BMP' : null);
        const bytes = picture ? await depthMapBmp(file) : new Uint8Array(await file.arrayBuffer());
        this.changeFolder(() => this.writeFile(name, bytes));
      } catch (error) {
        VeltorPage.notice(file.name + ' was not added: ' + error.message);
      }
    }
    screenCanvas.focus();
  },

  // Before the program starts: the folder mounted, read back from IndexedDB and,
  // the first time, given the start-up files.
  mount() {
    const FS = Module.FS;
    // A file written row by row grows by doubling: MEMFS's own steps of an eighth
    // past a megabyte copy a large picture over and over.
    const MEMFS = FS.filesystems.MEMFS, expand = MEMFS.expandFileStorage;
    MEMFS.expandFileStorage = (node, capacity) => {
      const had = node.contents ? node.contents.length : 0;
      expand.call(MEMFS, node, capacity > had ? Math.max(capacity, 2 * had) : capacity);
    };
    FS.mkdir(FolderPath);
    FS.mount(FS.filesystems.IDBFS, {}, FolderPath);
    Module.addRunDependency('folder');
    const fetches = StartUpFiles.map((name) =>
      fetch('startup/' + name).then((answer) => {
        if (!answer.ok) throw new Error('startup/' + name + ': ' + answer.status);
        return answer.arrayBuffer();
      }).then((buffer) => [name, new Uint8Array(buffer)]));
    Promise.all(fetches).then((files) => {
      this.startUpBytes = Object.fromEntries(files);
      return new Promise((done) => FS.syncfs(true, done));
    }).then((error) => {
      if (error) $('saved').textContent = 'The folder kept in this browser could not be read: ' + error;
      if (this.folderNames().length === 0)
        for (const name of StartUpFiles) this.writeFile(name, this.startUpBytes[name]);
      FS.chdir(FolderPath);
      this.folderChanged();
      Module.removeRunDependency('folder');
    }).catch((error) => {
      $('end-message').textContent = 'veltor could not start: ' + error.message;
      $('end').hidden = false;
    });
  },
};

// An 8.3 name in upper case, of the characters such a name may hold.
function dosName(fileName, extension) {
  const clean = (text, length) => text.toUpperCase().replace(/[^A-Z0-9!#$%&'()@^_`{}~-]/g, '').slice(0, length);
  const dot = fileName.lastIndexOf('.');
  const stem = clean(dot > 0 ? fileName.slice(0, dot) : fileName, 8) || 'FILE';
  const ext = extension || clean(dot > 0 ? fileName.slice(dot + 1) : '', 3);
  return ext ? stem + '.' + ext : stem;
}

// A picture as veltor-depthmap makes it (its header gives the formula): flattened
// on black, its brightness at 16 bits (exact for a grey picture), scaled down to
// 2048 pixels wide at most, its darkest grey stretched to height 0 and its
// brightest to DepthMapHeights, written as an uncompressed 8-bit BMP.
async function depthMapBmp(file) {
  const bitmap = await createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  let width = bitmap.width, height = bitmap.height;
  if (width > DepthMapMaxWidth) {
    height = Math.max(1, Math.round(height * DepthMapMaxWidth / width));
    width = DepthMapMaxWidth;
  }
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.fillStyle = '#000';
  context.fillRect(0, 0, width, height);
  context.imageSmoothingQuality = 'high';
  context.drawImage(bitmap, 0, 0, width, height);
  const rgba = context.getImageData(0, 0, width, height).data;
  const grey = new Uint16Array(width * height);
  let lo = 65535, hi = 0;
  for (let i = 0; i < grey.length; ++i) {
    const g = Math.round(257 * (0.212656 * rgba[4 * i] + 0.715158 * rgba[4 * i + 1] + 0.072186 * rgba[4 * i + 2]));
    grey[i] = Math.min(65535, g);
    lo = Math.min(lo, grey[i]), hi = Math.max(hi, grey[i]);
  }
  const span = hi - lo, heights = new Uint8Array(grey.length);
  if (span > 0)
    for (let i = 0; i < grey.length; ++i)
      heights[i] = Math.floor((2 * DepthMapHeights * (grey[i] - lo) + span) / (2 * span));
  return depthMapFile(heights, width, height);
}

// Entry i of the palette is grey 255 x i / N rounded, halves up; those above N white.
function depthMapFile(heights, width, height) {
  const padded = (width + 3) & ~3;
  const pixelOffset = 54 + 256 * 4;
  const imageSize = padded * height;
  const bytes = new Uint8Array(pixelOffset + imageSize);
  const view = new DataView(bytes.buffer);
  bytes[0] = 0x42, bytes[1] = 0x4d;
  view.setUint32(2, pixelOffset + imageSize, true);
  view.setUint32(10, pixelOffset, true);
  const info = [[40, 4], [width, 4], [height, 4], [1, 2], [8, 2], [0, 4], [imageSize, 4], [2835, 4], [2835, 4], [256, 4], [0, 4]];
  let at = 14;
  for (const [value, size] of info) {
    if (size === 4) view.setUint32(at, value, true); else view.setUint16(at, value, true);
    at += size;
  }
  for (let index = 0; index < 256; ++index) {
    const grey = Math.min(255, Math.floor((2 * 255 * index + DepthMapHeights) / (2 * DepthMapHeights)));
    bytes.set([grey, grey, grey, 0], 54 + 4 * index);
  }
  for (let row = 0; row < height; ++row)  // bottom row first
    bytes.set(heights.subarray((height - 1 - row) * width, (height - row) * width), pixelOffset + row * padded);
  return bytes;
}

$('startup').addEventListener('click', () => { VeltorFolder.putStartUpFiles(); screenCanvas.focus(); });
$('add').addEventListener('change', (event) => {
  VeltorFolder.addFiles([...event.target.files]);
  event.target.value = '';
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dropping');
  VeltorFolder.addFiles([...event.dataTransfer.files]);
});
