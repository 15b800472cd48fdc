// The folder panel: the program's folder as a list of download links, the files
// the person adds to it, and its store in the browser (IndexedDB).
//
// One tab at a time owns the folder (a Web Lock); another tab waits, and may ask
// for it. The store is written file by file, each write checked, and nothing is
// ever taken out of it, so what one tab kept no other tab's save can drop.
//
// The folder knows nothing of the page around it: it tells it what it is handed
// (connect), and works in the program's file system once mounted in it.

const FolderPath = '/veltor';
// The store laid out as the page's first versions kept it (emscripten's IDBFS:
// path to {timestamp, mode, contents}), so a folder kept then comes back.
const StoreName = FolderPath, StoreVersion = 21, StoreTable = 'FILE_DATA';
const StoreWaitMs = 5000;  // a store silent this long is taken as refusing
const StoreReadWaitMs = 60000;  // reading a large kept folder back may take a while
const HeadersSize = 54;  // a BMP's file and information headers
const FolderLock = 'veltor-folder';

const $ = (id) => document.getElementById(id);
let Module = null;  // the program's instance, whose file system the folder is

export const folder = {
  page: null,            // what the folder may tell the page (connect)
  noticeText: '',        // what the folder said last, on the notice line until the page forgets it
  loading: null,         // the folder read back and the lock held: a promise
  elsewhere: false,      // veltor runs in another tab: this one takes no files
  handingOver: false,    // another tab asked for the folder: this one takes no files
  releaseLock: null,     // hands the folder's lock back
  tabs: null,            // word to the site's other tabs
  store: null,           // the IndexedDB database
  storeBroken: '',       // why the kept folder could not be read: then nothing is written to it
  kept: new Map(),       // name to the state of it the store holds
  unkept: new Map(),     // name to {state, reason}: the store did not take it
  queue: [],             // names to write to the store, in order
  writing: false,
  whenWritten: [],       // called once the queue is empty
  whenIdle: [],          // changes to the folder held until the program waits
  shownFolder: '',       // the names, sizes and times the list shows
  folderPending: false,  // a refresh of the list is on its way
  items: new Map(),      // the folder's list: name to its state, element and links
  startUpBytes: null,    // the start-up files as fetched (startup/files.json names them): name to bytes
  ownWrites: new Set(),  // names the page itself has just written (not the program)
  written: [],           // what the program wrote last: its names

  // The page's side: notice(text), idle(), stop(), offer(name), cannotGoOn(message), focusScreen().
  connect(page) { this.page = page; },
  tell(text) {
    this.noticeText = text;
    this.page.notice(text);
  },
  forgetNotice() {
    if (this.noticeText) this.tell('');
  },

  path(name) { return FolderPath + '/' + name; },
  exists(name) { return Module.FS.analyzePath(this.path(name)).exists; },
  stateOf(name) {
    const stat = Module.FS.stat(this.path(name));
    return stat.size + ':' + stat.mtime.getTime();
  },
  // Names starting with a dot are files still being written.
  folderNames() {
    return Module.FS.readdir(FolderPath)
      .filter((name) => !name.startsWith('.') && Module.FS.isFile(Module.FS.stat(this.path(name)).mode))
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
    if (this.elsewhere) return;
    const states = new Map(this.folderNames().map((name) => [name, this.stateOf(name)]));
    const state = [...states].join('/');
    if (state === this.shownFolder) return;
    this.shownFolder = state;
    for (const [name, state] of states)
      if (this.kept.get(name) !== state && this.unkept.get(name)?.state !== state && !this.queue.includes(name))
        this.queue.push(name);
    const changed = [...states.keys()].filter((name) => this.items.get(name)?.state !== states.get(name));
    const written = changed.filter((name) => !this.ownWrites.has(name));
    this.ownWrites.clear();
    this.showLinks(states);
    if (written.length) this.written = written;
    this.showWritten();
    this.writeStore();
  },
  // The files the program wrote last, each with its download (and a BMP's PNG) beside
  // the screen, where the line that says they were written stands.
  showWritten() {
    this.written = this.written.filter((name) => this.items.has(name));
    $('written').replaceChildren(...(this.written.length ? ['Written:'] : []), ...this.written.flatMap((name) => {
      const item = this.items.get(name), own = item.element.querySelector('a'), link = document.createElement('a');
      link.href = own.href;
      link.download = name;
      link.textContent = name;
      const links = [' ', link];
      const png = item.element.querySelector('a.png');
      if (png) {
        const anchor = document.createElement('a');
        anchor.href = '#';
        anchor.textContent = 'PNG';
        anchor.addEventListener('click', (event) => {
          event.preventDefault();
          png.click();  // the list's own, made once
        });
        links.push(' ', anchor);
      }
      return links;
    }));
    $('written').hidden = !this.written.length;
  },

  // The store, one file at a time; a file it did not take is marked and told.
  async writeStore() {
    if (this.writing) return;
    this.writing = true;
    document.body.dataset.saved = 'no';
    while (this.queue.length) {
      const name = this.queue.shift();
      if (!this.exists(name)) continue;
      const stat = Module.FS.stat(this.path(name)), state = this.stateOf(name);
      // Kept as a Blob, its download link's own where that is of this state: put in as
      // bytes, a file is copied by IndexedDB two and three times over on its way out.
      const item = this.items.get(name);
      const entry = { timestamp: stat.mtime, mode: stat.mode, contents: item && item.state === state ? item.blob : this.blobOf(name) };
      const refusal = this.storeBroken || await this.reopenStore() || await this.putFile(name, entry, state);
      const before = this.unkept.get(name);
      if (refusal) {
        this.unkept.set(name, { state, reason: refusal });
        if (!before || before.state !== state || before.reason !== refusal)  // a retry refused alike is not told again
          this.tellAlso(name + ' could not be kept in this browser: ' + refusal + '. Its link works while this page is open.');
      } else {
        this.keptAfterAll(name);
        this.kept.set(name, state);
        this.unkept.delete(name);
        // The store takes files again (room made, a disk emptied): those it refused are tried once more.
        for (const [other, { state }] of this.unkept)
          if (!this.queue.includes(other) && this.exists(other) && this.stateOf(other) === state) this.queue.push(other);
      }
      this.markItem(name);
    }
    this.writing = false;
    document.body.dataset.saved = 'yes';
    for (const done of this.whenWritten.splice(0)) done();
  },
  // A connection the browser closed (a full disk closes it) is opened anew: '' when open.
  async reopenStore() {
    if (this.store) return '';
    try {
      this.store = await withinStoreWait(openStore());
      return '';
    } catch (error) {
      return storeError(error);
    }
  },
  // '' once the store has the file, else why not; a store silent for StoreWaitMs
  // is not waited for, and its late yes still counts.
  putFile(name, entry, state) {
    return new Promise((done) => {
      let answered = false;
      const answer = (refusal) => {
        if (!answered) {
          answered = true;
          clearTimeout(timer);
          done(refusal);
        } else if (!refusal && this.unkept.get(name)?.state === state) {
          this.keptAfterAll(name);
          this.unkept.delete(name);
          this.kept.set(name, state);
          this.markItem(name);
        }
      };
      const timer = setTimeout(() => answer('the browser\'s store did not answer within ' + StoreWaitMs / 1000 + ' seconds'),
        StoreWaitMs);
      try {
        const transaction = this.store.transaction([StoreTable], 'readwrite');
        transaction.objectStore(StoreTable).put(entry, this.path(name));
        transaction.oncomplete = () => answer('');
        transaction.onabort = () => answer(storeError(transaction.error));
      } catch (error) {
        if (error.name === 'InvalidStateError') this.store = null;  // closed under us: opened anew next time
        answer(storeError(error));
      }
    });
  },
  // A line more on the notice line, under what the folder said last.
  tellAlso(line) {
    this.tell([this.noticeText, line].filter((text) => text).join('\n'));
  },
  // A file told as not kept that the store took at last: the notice says so in its place.
  keptAfterAll(name) {
    const lines = this.noticeText.split('\n'), told = name + ' could not be kept in this browser: ';
    if (!this.unkept.has(name) || !lines.some((line) => line.startsWith(told))) return;
    this.tell(lines.map((line) => (line.startsWith(told) ? name + ' is kept in this browser now.' : line)).join('\n'));
  },
  whenStored() {
    return new Promise((done) => (this.writing || this.queue.length ? this.whenWritten.push(done) : done()));
  },
  // The kept files into the folder; a store that cannot be read is left as it is.
  async readStore() {
    try {
      this.store = await withinStoreWait(openStore());
      const entries = await withinStoreWait(storeEntries(this.store), StoreReadWaitMs);
      for (const [key, entry] of entries) {
        const name = key.slice(FolderPath.length + 1);
        if (!key.startsWith(FolderPath + '/') || !name || /[/\\]/.test(name) || name.startsWith('.') ||
            !entry.contents || !Module.FS.isFile(entry.mode)) continue;
        const bytes = entry.contents instanceof Blob ? new Uint8Array(await entry.contents.arrayBuffer()) : entry.contents;
        Module.FS.writeFile(this.path(name), bytes, { canOwn: true });
        this.ownWrites.add(name);
        const time = +entry.timestamp;
        Module.FS.utime(this.path(name), time, time);
        this.kept.set(name, this.stateOf(name));
      }
    } catch (error) {
      this.storeBroken = 'the folder kept here could not be read (' + storeError(error) + '), so nothing is written to it';
      this.tell('The folder kept in this browser could not be read: ' + storeError(error) +
        '. Nothing made on this visit is kept: take it through its link.');
    }
  },

  // A copy of a file made straight from its own bytes: a copy read out first would
  // stand beside it until some later collection.
  blobOf(name) {
    const node = Module.FS.lookupPath(this.path(name)).node;
    return new Blob([node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0)],
      { type: 'application/octet-stream' });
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
      const blob = this.blobOf(name);
      const item = { state, element: document.createElement('li'), urls: [], mark: document.createElement('span'), blob };
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = blob.size + ' bytes';
      item.mark.className = 'unkept';
      item.element.append(this.link(item, name, blob), ' ', size, ' ', item.mark);
      if (/\.BMP$/i.test(name)) this.addPngLink(item, name, blob);
      items.set(name, item);
    }
    for (const gone of this.items.values()) for (const url of gone.urls) URL.revokeObjectURL(url);
    this.items = items;
    list.replaceChildren(...[...items.values()].map((item) => item.element));
    for (const name of items.keys()) this.markItem(name);
  },
  // A file the store did not take says so in the list, until it does.
  markItem(name) {
    const item = this.items.get(name), unkept = this.unkept.get(name);
    if (!item) return;
    const shown = unkept && unkept.state === item.state ? 'not kept: ' + unkept.reason : '';
    item.mark.textContent = shown;
    item.element.classList.toggle('unkept', shown !== '');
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
    item.element.insertBefore(anchor, item.mark);
    item.element.insertBefore(document.createTextNode(' '), item.mark);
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
  // Bytes nothing else holds become the file itself, not a copy beside them.
  writeFile(name, bytes, owned = false) {
    const partial = FolderPath + '/.' + name + '.part';
    Module.FS.writeFile(partial, bytes, { canOwn: owned });
    Module.FS.rename(partial, this.path(name));
    this.ownWrites.add(name);
  },
  // The folder changes only while the program waits, never under a file it has open.
  changeFolder(change) {
    this.whenIdle.push(change);
    if (this.page.idle()) this.runWhenIdle();
  },
  runWhenIdle() {
    this.runChanges();
    this.refreshFolder();
  },
  runChanges() {
    const changes = this.whenIdle;
    this.whenIdle = [];
    for (const change of changes) {
      try {
        change();
      } catch (error) {
        this.tell('Not added: ' + error);
      }
    }
  },
  // The start-up files over those of their names, each told.
  putStartUpFiles() {
    if (this.elsewhere || this.handingOver) return this.tell('Nothing put back: veltor runs in another tab.');
    this.changeFolder(() => {
      const lines = Object.entries(this.startUpBytes).map(([name, bytes]) => {
        const had = this.exists(name) ? Module.FS.readFile(this.path(name)) : null;
        if (had && had.length === bytes.length && had.every((byte, i) => byte === bytes[i]))
          return name + ' was the start-up file already';
        this.writeFile(name, bytes);
        return name + (had ? ' replaced by the start-up file' : ' put back');
      });
      this.tell(lines.join('\n'));
    });
  },
  // Every file of an addition under a name of its own, each named in the notice.
  async addFiles(files) {
    if (!files.length) return;
    if (this.elsewhere || this.handingOver)
      return this.tell('Not added: veltor runs in another tab; use it here first.');
    const colour = $('colour').checked, reverse = $('reverse').checked;
    const read = [];
    for (const file of files) {
      try {
        read.push({ file, bytes: new Uint8Array(await file.arrayBuffer()) });
      } catch (error) {
        read.push({ file, error: error.message || String(error) });
      }
    }
    this.page.focusScreen();
    if (this.elsewhere || this.handingOver) return this.tell('Not added: veltor now runs in another tab.');
    if (!this.page.idle()) this.tell('Adding ' + files.length + ' file(s) once veltor waits for a key.');
    // Made into depth maps by the program, so only while it waits.
    this.changeFolder(() => {
      const taken = new Set(this.folderNames().map((name) => name.toUpperCase()));
      let picture = null;  // the last picture added, whose stereogram is offered
      const lines = read.map(({ file, bytes, error }) => {
        const shown = shownText(file.name);
        if (error) return shown + ' was not added: ' + error;
        try {
          const [wanted, kept, isMap, reading] = addedFile(file, bytes, colour, reverse);
          const name = freeName(wanted, taken);
          this.writeFile(name, kept, true);
          taken.add(name);
          if (isMap) picture = name;
          return shown + ' added as ' + name + (reading ? ': ' + reading : '');
        } catch (error) {
          const why = error.message || String(error);
          return why.startsWith(shown) ? why : shown + ' was not added: ' + why;  // the program's words name it
        }
      });
      this.tell(lines.join('\n'));
      if (picture) this.page.offer(picture);
    });
  },

  // The folder held by one tab at a time. Without Web Locks (an old browser, a
  // page not served securely) the tab goes on alone, as before.
  takeLock() {
    if (!navigator.locks) return Promise.resolve();
    this.tabs = new BroadcastChannel(FolderLock);
    this.tabs.onmessage = (event) => {
      if (event.data === 'take' && this.releaseLock && !this.handingOver) this.handOver();
    };
    return new Promise((granted) => {
      const hold = () => {
        this.elsewhere = false;
        $('elsewhere').hidden = true;
        granted();
        return new Promise((release) => { this.releaseLock = release; });
      };
      navigator.locks.request(FolderLock, { ifAvailable: true }, (lock) => {
        if (lock) return hold();
        this.elsewhere = true;
        this.showElsewhere('veltor is open in another tab of this browser, which holds the folder while it runs. ' +
          'Use it here, and that tab keeps its files and stops.', () => {
          this.tabs.postMessage('take');
          this.showElsewhere('Waiting for the other tab to keep its files and hand the folder over.', null);
        });
        navigator.locks.request(FolderLock, hold);
      });
    });
  },
  // Another tab asked for the folder: every file kept (or told as not kept) first.
  async handOver() {
    this.handingOver = true;
    await this.loading;
    this.page.stop();
    this.showElsewhere('Handing the folder to another tab: keeping its files.', null);
    this.runChanges();
    this.refreshFolder();
    await this.whenStored();
    this.elsewhere = true;
    const release = this.releaseLock;
    this.releaseLock = null;
    release();
    this.handingOver = false;
    const unkept = [...this.unkept.keys()].filter((name) => this.items.has(name));
    this.showElsewhere('veltor now runs in another tab: this one has stopped, its files kept' +
      (unkept.length ? ' but for ' + unkept.join(', ') + ', which only their links here hold' : '') + '.',
    () => location.reload());
  },
  showElsewhere(text, use) {
    $('elsewhere-message').textContent = text;
    $('take').hidden = !use;
    $('take').onclick = use;
    $('elsewhere').hidden = false;
    document.body.classList.add('shown');
  },

  // Before the program starts: the folder's lock, the kept files and the start-up
  // files where theirs are missing.
  mount(instance) {
    Module = instance;
    const FS = Module.FS;
    // A file written row by row grows by doubling: MEMFS's own steps of an eighth
    // past a megabyte copy a large picture over and over.
    const MEMFS = FS.filesystems.MEMFS, expand = MEMFS.expandFileStorage;
    MEMFS.expandFileStorage = (node, capacity) => {
      const had = node.contents ? node.contents.length : 0;
      expand.call(MEMFS, node, capacity > had ? Math.max(capacity, 2 * had) : capacity);
    };
    // A file renamed over another leaves the one it replaced in the file system's
    // table of names, bytes and all, where nothing finds it again: it goes there too.
    const rename = FS.rename, nodeAt = (path) => FS.analyzePath(path, true).object;
    FS.rename = (from, to) => {
      const replaced = nodeAt(to);
      rename(from, to);
      if (replaced && replaced !== nodeAt(to)) FS.hashRemoveNode(replaced);
    };
    FS.mkdir(FolderPath);
    Module.addRunDependency('folder');
    this.loading = this.openFolder().catch((error) => this.page.cannotGoOn('veltor could not start: ' + error.message));
  },
  async openFolder() {
    const fetched = async (name) => {
      const answer = await fetch('startup/' + name);
      if (!answer.ok) throw new Error('startup/' + name + ': ' + answer.status);
      return answer;
    };
    const names = await (await fetched('files.json')).json();
    const files = await Promise.all(names.map(async (name) => {
      const bytes = await (await fetched(name)).arrayBuffer();
      return [name, new Uint8Array(bytes)];
    }));
    this.startUpBytes = Object.fromEntries(files);
    await this.takeLock();
    await this.readStore();
    for (const [name, bytes] of files) if (!this.exists(name)) this.writeFile(name, bytes);
    Module.FS.chdir(FolderPath);
    this.folderChanged();
    Module.removeRunDependency('folder');
  },
};

function openStore() {
  return new Promise((done, fail) => {
    const request = indexedDB.open(StoreName, StoreVersion);
    request.onupgradeneeded = () => {
      const table = request.result.objectStoreNames.contains(StoreTable)
        ? request.transaction.objectStore(StoreTable) : request.result.createObjectStore(StoreTable);
      if (!table.indexNames.contains('timestamp')) table.createIndex('timestamp', 'timestamp', { unique: false });
    };
    request.onsuccess = () => {
      const store = request.result;
      store.onclose = () => {
        if (folder.store === store) folder.store = null;
      };
      done(store);
    };
    request.onerror = () => fail(request.error);
  });
}
// [key, entry] of every record.
function storeEntries(store) {
  return new Promise((done, fail) => {
    const table = store.transaction([StoreTable], 'readonly').objectStore(StoreTable);
    const keys = table.getAllKeys(), values = table.getAll();
    values.onsuccess = () => done(keys.result.map((key, i) => [key, values.result[i]]));
    values.onerror = () => fail(values.error);
    keys.onerror = () => fail(keys.error);
  });
}
function withinStoreWait(promise, milliseconds = StoreWaitMs) {
  return Promise.race([promise, new Promise((_, fail) =>
    setTimeout(() => fail(new Error('the browser\'s store did not answer within ' + milliseconds / 1000 + ' seconds')), milliseconds))]);
}
function storeError(error) {
  if (error && error.name === 'QuotaExceededError') return 'the browser\'s storage for this site is full';
  if (error && /NO_SPACE|ENOSPC|disk is full/i.test(error.message)) return 'the disk holding the browser\'s data is full';
  return error ? error.message || String(error) : 'the browser\'s store refused it';
}

// The first name not taken in the old systems' way: MYBALL~1.BMP, MYBALL~2.BMP, ...
function freeName(wanted, taken) {
  if (!taken.has(wanted)) return wanted;
  const dot = wanted.indexOf('.');
  const stem = dot < 0 ? wanted : wanted.slice(0, dot), extension = dot < 0 ? '' : wanted.slice(dot);
  for (let number = 1; ; ++number) {
    const tail = '~' + number;
    const name = stem.slice(0, 8 - tail.length) + tail + extension;
    if (!taken.has(name)) return name;
  }
}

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

// The name and bytes an added file takes in the folder, whether they are a depth
// map, and how a colour map was read: an 8-bit BMP veltor reads as it stands, and
// any file not a picture, go in as they are; any other picture becomes the depth
// map NAME.BMP by veltor-depthmap's own routine in the program.
function addedFile(file, bytes, colour, reverse) {
  // Only the headers decide, so only they are copied: a whole tall map copied in
  // would grow the program's memory by its size for good.
  if (!isPicture(file, bytes)) return [dosName(file.name, null), bytes, false];
  if (withBytes(bytes.subarray(0, HeadersSize), (at, size) => Module._WebUsableAsItIs(at, size)))
    return [dosName(file.name, null), bytes, true];
  const [map, reading] = depthMapBmp(bytes, file.name, colour, reverse);
  return [dosName(file.name, 'BMP'), map, true, reading];
}

// A name as the program's messages show it: control characters as \xNN, so no
// name can play tricks on the notice line (depthmap/Messages.h).
function shownText(text) {
  return text.replace(/[\x00-\x1f\x7f-\x9f]/g, (c) => [...new TextEncoder().encode(c)]
    .map((byte) => '\\x' + byte.toString(16).padStart(2, '0')).join(''));
}

// Calls the program with a copy of the bytes in its memory.
function withBytes(bytes, use) {
  const at = Module._malloc(Math.max(1, bytes.length));
  try {
    Module.HEAPU8.set(bytes, at);
    return use(at, bytes.length);
  } finally {
    Module._free(at);
  }
}

// The depth map veltor-depthmap makes of the picture, with --colour and --reverse
// when chosen, and how a colour map was read; a refusal is an Error with the
// program's words. The program reads the picture from here as it needs it.
function depthMapBmp(bytes, fileName, colour, reverse) {
  const nameSize = Module.lengthBytesUTF8(fileName) + 1;
  const name = Module._malloc(nameSize);
  try {
    Module.stringToUTF8(fileName, name, nameSize);
    Module.pictureBytes = bytes;
    if (!Module._WebMakeDepthMap(name, colour ? 1 : 0, reverse ? 1 : 0))
      throw new Error(Module.UTF8ToString(Module._WebDepthMapMessage()));
    const at = Module._WebDepthMapBytes();
    return [Module.HEAPU8.slice(at, at + Module._WebDepthMapSize()), Module.UTF8ToString(Module._WebDepthMapReading())];
  } finally {
    Module.pictureBytes = null;
    Module._free(name);
  }
}

$('startup').addEventListener('click', () => {
  folder.putStartUpFiles();
  folder.page.focusScreen();
});
$('add').addEventListener('change', (event) => {
  folder.addFiles([...event.target.files]);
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
  folder.addFiles([...event.dataTransfer.files]);
});
