// The folder panel: the program's folder as a list of download links, the files
// the person adds to it, and its store in the browser (IndexedDB).
'use strict';

const FolderPath = '/veltor';
const StartUpFiles = ['PT1.BMP', 'TORUS.BMP', 'KOR1.MAP', 'VELTOR.DOC'];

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
      // The link's copy made straight from the file's own bytes: a copy read out first
      // would stand beside it until some later collection.
      const node = Module.FS.lookupPath(FolderPath + '/' + name).node;
      const bytes = node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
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
  // A BMP's PNG is made when its link is clicked, by the browser's own decoder and
  // encoder: decoding every BMP as it comes would hold each picture several times
  // over, at four bytes a pixel. A BMP the browser cannot read says so in its place.
  addPngLink(item, name, blob) {
    const anchor = document.createElement('a');
    anchor.textContent = 'PNG';
    anchor.className = 'png';
    anchor.download = name.replace(/\.BMP$/i, '.png');
    anchor.href = '#';
    anchor.addEventListener('click', (event) => {
      if (anchor.dataset.made) return;  // followed as any download link
      event.preventDefault();
      if (anchor.dataset.making) return;
      anchor.dataset.making = 'yes';
      this.pngOf(blob).then((png) => {
        if (this.items.get(name) !== item) return;  // the file changed meanwhile
        const url = URL.createObjectURL(png);
        item.urls.push(url);  // revoked with the file's own link
        anchor.href = url;
        anchor.dataset.made = 'yes';
        anchor.click();
      }, () => anchor.replaceWith('no PNG: not a picture the browser reads'))
        .finally(() => delete anchor.dataset.making);
    });
    item.element.append(' ', anchor);
  },
  async pngOf(blob) {
    const bitmap = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    canvas.getContext('2d').drawImage(bitmap, 0, 0);
    bitmap.close();
    try {
      const png = await new Promise((done) => canvas.toBlob(done, 'image/png'));
      if (!png) throw new Error('no PNG');
      return png;
    } finally {
      canvas.width = canvas.height = 0;  // its pixels go now, not at some later collection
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
    const colour = $('colour').checked;
    for (const file of files) {
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        this.changeFolder(() => {
          try {
            const [name, kept] = addedFile(file, bytes, colour);
            this.writeFile(name, kept);
          } catch (error) {
            VeltorPage.notice(error.message);
          }
        });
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

// A picture is known by its name, its type or its first bytes.
const PictureSignatures = [[0x89, 0x50, 0x4e, 0x47], [0xff, 0xd8, 0xff], [0x47, 0x49, 0x46, 0x38], [0x42, 0x4d]];
function isPicture(file, bytes) {
  return /\.(png|jpe?g|gif|bmp|dib|tga|pnm|pgm|ppm|pbm|webp|tiff?|avif|heic)$/i.test(file.name) ||
    /^image\//.test(file.type) || PictureSignatures.some((start) => start.every((byte, i) => bytes[i] === byte));
}

// The name and bytes an added file takes in the folder: an 8-bit BMP veltor reads
// as it stands, and any file not a picture, go in as they are; any other picture
// becomes the depth map NAME.BMP by veltor-depthmap's own routine in the program.
function addedFile(file, bytes, colour) {
  if (!isPicture(file, bytes) || withBytes(bytes, (at) => Module._WebUsableAsItIs(at, bytes.length)))
    return [dosName(file.name, null), bytes];
  return [dosName(file.name, 'BMP'), depthMapBmp(bytes, file.name, colour)];
}

// Calls the program with a copy of the bytes in its memory.
function withBytes(bytes, use) {
  const at = Module._malloc(Math.max(1, bytes.length));
  try {
    Module.HEAPU8.set(bytes, at);
    return use(at);
  } finally {
    Module._free(at);
  }
}

// The depth map veltor-depthmap makes of the picture, with --colour when chosen; a
// refusal is an Error with the program's words.
function depthMapBmp(bytes, fileName, colour) {
  const nameSize = Module.lengthBytesUTF8(fileName) + 1;
  const name = Module._malloc(nameSize);
  try {
    Module.stringToUTF8(fileName, name, nameSize);
    const made = withBytes(bytes, (at) => Module._WebMakeDepthMap(at, bytes.length, name, colour ? 1 : 0));
    if (!made) throw new Error(Module.UTF8ToString(Module._WebDepthMapMessage()));
    const at = Module._WebDepthMapBytes();
    return Module.HEAPU8.slice(at, at + Module._WebDepthMapSize());
  } finally {
    Module._free(name);
  }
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
