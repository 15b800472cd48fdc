// The page around veltor.wasm: what the program calls (see Web.cpp): the screen,
// the keys, the speaker, and the word that its folder changed, which the folder
// panel (veltor-folder.js) takes up.
'use strict';

const NoKey = -0x7fffffff;
const BeepGain = 0.1;

const $ = (id) => document.getElementById(id);
// The text screen and the graphics screen each keep a canvas of their own: a canvas
// given a new size makes its pixels anew, which costs more than drawing them.
const screens = [$('text-screen'), $('graphics-screen')];
const contexts = screens.map((canvas) => canvas.getContext('2d', { alpha: false }));
const screenArea = $('screen-area');

// Keys without a character: one press that reads as the zero code.
const NoCharacterKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
  'PageUp', 'PageDown', 'Insert', 'Delete']);
const CodedKeys = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 };
const asCode = (code) => -(code + 1);
// The layout that puts the keys beside the screen (veltor-page.css).
const SideBySide = window.matchMedia('(orientation: landscape) and (max-height: 540px)');

// What a keydown gives the program: a code point, a coded key, or null (not ours).
function keyFor(event) {
  const key = event.key;
  if (event.isComposing || event.metaKey) return null;
  if (key in CodedKeys) return event.altKey ? null : asCode(CodedKeys[key]);
  if (NoCharacterKeys.has(key) || /^F([1-9]|1[0-9]|2[0-4])$/.test(key)) return asCode(0);
  const single = [...key].length === 1;
  // Ctrl and a letter is its control code, as in a terminal; Ctrl+C ends the run.
  if (event.ctrlKey && !event.altKey) return /^[a-zA-Z]$/.test(key) ? asCode(key.toLowerCase().charCodeAt(0) - 96) : null;
  // Alt and a character gave no character on the PC. Ctrl+Alt is AltGr: a character.
  if (event.altKey && !event.ctrlKey) return single ? asCode(0) : null;
  return single ? key.codePointAt(0) : null;
}

const VeltorPage = {
  keys: [],
  waker: null,
  idle: false,          // the program waits for a key or a restart: the folder may change
  stopped: false,       // the folder went to another tab: the program is never woken again
  imageData: null,
  pointer: 0,           // where in the program's memory imageData looks
  scale: 1,             // CSS pixels to a PC pixel
  area: [0, 0],         // the room for the screen in device pixels
  audio: null,
  oscillator: null,
  channel: null,        // yieldNow's message channel and its waker
  channelWake: null,
  programNotice: '',    // the notice line: the program's, the folder's, the screen's size
  folderNotice: '',
  reducedNotice: '',
  lineSent: '',         // what the text field has given the program of the line so far

  nextKey() { return this.keys.length ? this.keys.shift() : NoKey; },

  // Keys for the program, however they came: typed, tapped or from the text field.
  press(...keys) {
    if (!$('end').hidden || this.stopped) return;  // no program to take them
    this.keys.push(...keys);
    if (this.idle) this.wake();
  },
  // Sound is allowed once the person at the page has pressed or tapped something.
  unlockAudio() {
    if (!this.audio && window.AudioContext) this.audio = new AudioContext();
    if (this.audio && this.audio.state === 'suspended') this.audio.resume();
  },

  wake() {
    const wake = this.waker;
    this.waker = null;
    if (wake && !this.stopped) {
      this.idle = false;
      $('keys').classList.remove('waiting');
      wake();
    }
  },

  waitForKey(wake) {
    if (!document.body.dataset.ready) {
      document.body.dataset.ready = 'yes';
      performance.mark('veltor-ready');  // the first screen stands: how long loading took
    }
    this.waker = wake;
    this.idle = true;
    $('keys').classList.add('waiting');
    VeltorFolder.runWhenIdle();
    if (this.keys.length) this.wake();
  },

  // One turn for the page: a message is sooner than setTimeout's clamped delay.
  yieldNow(wake) {
    if (!this.channel) {
      this.channel = new MessageChannel();
      this.channel.port1.onmessage = () => this.channelWake();
    }
    this.channelWake = () => this.stopped || wake();
    this.channel.port2.postMessage(0);
  },
  // The beep's length (the benchmark leaves it out); a stopped program sleeps on.
  sleep(milliseconds, wake) { setTimeout(() => this.stopped || wake(), milliseconds); },

  // Rows top..top+rows-1 of a screen width x height, from the program's memory.
  showPixels(heap, pointer, graphics, width, height, top, rows) {
    const buffer = heap.buffer;
    if (!this.imageData || this.imageData.width !== width || this.imageData.height !== rows ||
        this.imageData.data.buffer !== buffer || this.pointer !== pointer) {
      this.imageData = new ImageData(new Uint8ClampedArray(buffer, pointer, width * rows * 4), width, rows);
      this.pointer = pointer;
    }
    const canvas = screens[+graphics];
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    contexts[+graphics].putImageData(this.imageData, 0, top);
  },
  shownScreen() { return screens[+!screens[1].hidden]; },
  // The screen's size on the page, in device pixels.
  placeScreen(graphics, width, shownWidth, shownHeight) {
    // Whole factors of CSS pixels, and of device pixels where the page is zoomed by a whole factor.
    const ratio = window.devicePixelRatio || 1;
    this.placed = [graphics, width, shownWidth, shownHeight, ratio];
    const canvas = screens[+graphics];
    canvas.style.width = shownWidth / ratio + 'px';
    canvas.style.height = shownHeight / ratio + 'px';
    canvas.hidden = false;
    screens[+!graphics].hidden = true;
    this.scale = shownWidth / width / ratio;  // CSS pixels to a PC pixel
    // Shown smaller, every other pixel is left out: a stereogram so shown cannot be seen.
    const divisor = shownWidth > 0 && shownWidth < width ? Math.round(width / shownWidth) : 1;
    const reduced = divisor > 1 ? 'The picture is shown at 1/' + divisor + ' of its size: enlarge the window, ' +
      'zoom out (Ctrl -) or choose a smaller mode to see it pixel for pixel.' : '';
    if (reduced !== this.reducedNotice) {
      this.reducedNotice = reduced;
      this.showNotice();
    }
  },

  // The cursor: the cell's two bottom lines in its colour, blinking as the VGA's (CSS).
  showCursor(column, row, argb) {
    const cursor = $('cursor');
    cursor.hidden = column === 0;
    if (cursor.hidden) return;
    const scale = this.scale;
    cursor.style.left = (column - 1) * 8 * scale + 'px';
    cursor.style.top = ((row - 1) * 16 + 14) * scale + 'px';
    cursor.style.width = 8 * scale + 'px';
    cursor.style.height = 2 * scale + 'px';
    cursor.style.background = '#' + (argb & 0xffffff).toString(16).padStart(6, '0');
  },

  // The room for the screen in device pixels, measured when the page's size or the
  // keys under the screen change (measuring at every frame would lay the page out
  // again each time). Beside the screen, the keys leave it the whole height.
  measureArea() {
    const ratio = window.devicePixelRatio || 1;
    const area = $('screen-area');
    const below = SideBySide.matches ? 0 : $('controls').offsetHeight + 8;
    this.area = [Math.floor(area.clientWidth * ratio),
      Math.max(0, Math.floor((window.innerHeight - area.getBoundingClientRect().top - below) * ratio))];
  },

  // The keys the question takes as buttons, each sending its data-key; "-text" is a
  // caption. No keys: any key will do, and one button says so. A line question
  // gets the text field, focused (so that a phone's keyboard opens) unless the
  // question offers keys of its own.
  setKeys(text, line) {
    const entries = text ? text.split('\n') : [line ? 'Enter' : 'Enter continue'];
    $('keys').replaceChildren(...entries.map((entry) => {
      if (entry.startsWith('-')) {
        const caption = document.createElement('span');
        caption.className = 'caption';
        caption.textContent = entry.slice(1);
        return caption;
      }
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.key = entry.split(' ')[0];
      button.textContent = entry;
      return button;
    }));
    const field = $('line');
    $('line-form').hidden = !line;
    field.value = '';
    this.lineSent = '';
    if (line && !text) field.focus();
    else if (document.activeElement === field) screenArea.focus();
  },
  // A tap on a key: in a line question it goes through the text field, so that the
  // field always holds the line the program has.
  tapKey(key) {
    const field = $('line');
    if ($('line-form').hidden) return this.press(key.length === 1 ? key.codePointAt(0) : asCode(CodedKeys[key]));
    if (key === 'Enter') return this.lineEnter();
    if (key === 'Backspace') field.value = [...field.value].slice(0, -1).join('');
    else if (key.length === 1) field.value += key;
    this.lineInput();
  },
  // What the text field holds, given to the program as keys: what was taken back
  // as Backspaces, what is new as its characters.
  lineInput() {
    const sent = [...this.lineSent], now = [...$('line').value];
    let same = 0;
    while (same < sent.length && same < now.length && sent[same] === now[same]) ++same;
    const keys = sent.slice(same).map(() => asCode(CodedKeys.Backspace));
    for (const character of now.slice(same)) keys.push(character.codePointAt(0));
    this.lineSent = $('line').value;
    if (keys.length) this.press(...keys);
  },
  lineEnter() {
    this.lineInput();
    $('line').value = '';
    this.lineSent = '';
    this.press(asCode(CodedKeys.Enter));
  },
  areaWidth() { return this.area[0]; },
  areaHeight() { return this.area[1]; },

  tone(hertz) {
    this.silence();
    if (!this.audio) return;  // no key pressed yet: the browser keeps the page silent
    const oscillator = this.audio.createOscillator();
    const gain = this.audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = hertz;
    gain.gain.value = BeepGain;
    oscillator.connect(gain).connect(this.audio.destination);
    oscillator.start();
    this.oscillator = oscillator;
  },
  silence() {
    if (this.oscillator) this.oscillator.stop();
    this.oscillator = null;
  },

  setHint(text) { $('hint').textContent = text; },
  // The notice line holds the program's notice and the page's word on the screen's size.
  notice(text) {
    this.programNotice = text;
    this.showNotice();
  },
  // The folder's word on an addition or its store, until the next.
  setFolderNotice(text) {
    this.folderNotice = text;
    this.showNotice();
  },
  showNotice() {
    $('notice').textContent = [this.programNotice, this.folderNotice, this.reducedNotice].filter((text) => text).join('\n');
  },

  showEnd(message, wake) {
    $('keys').replaceChildren();
    $('line-form').hidden = true;
    $('end-message').textContent = message;
    $('end').hidden = false;
    $('restart').focus();
    this.waker = wake;
    this.idle = true;
    VeltorFolder.runWhenIdle();
  },
  restart() {
    $('end').hidden = true;
    $('hint').textContent = '';
    this.programNotice = '';
    this.setFolderNotice('');
    this.keys = [];
    screenArea.focus();
    this.wake();
  },

  folderChanged() { VeltorFolder.folderChanged(); },

  // The folder handed to another tab: the program stays where it is, never woken.
  stop() {
    this.stopped = true;
    this.waker = null;
    this.idle = false;
    this.silence();
    $('cursor').hidden = true;
    $('end').hidden = true;
  },
};

window.addEventListener('keydown', (event) => {
  const target = event.target;
  if ((target.tagName === 'BUTTON' || target.tagName === 'A') && (event.key === 'Enter' || event.key === ' ')) return;
  VeltorPage.unlockAudio();
  // In the text field the characters come with its input events (a phone's keyboard
  // sends no keys for them); Enter sends the line.
  if (target === $('line')) {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      VeltorPage.lineEnter();
    } else if (event.key === 'Backspace' && target.value === '') {
      VeltorPage.press(asCode(CodedKeys.Backspace));  // a line typed before the field had it
    }
    return;
  }
  const key = keyFor(event);
  if (key === null) return;
  event.preventDefault();
  VeltorPage.press(key);
});
$('keys').addEventListener('mousedown', (event) => event.preventDefault());  // the text field keeps the focus
$('keys').addEventListener('click', (event) => {
  const button = event.target.closest('button[data-key]');
  if (!button) return;
  VeltorPage.unlockAudio();
  VeltorPage.tapKey(button.dataset.key);
});
$('line').addEventListener('input', () => {
  VeltorPage.unlockAudio();
  VeltorPage.lineInput();
});
$('line-form').addEventListener('submit', (event) => {  // a keyboard's Go that sends no Enter key
  event.preventDefault();
  VeltorPage.lineEnter();
});
// The room for the screen changes with the page's size and with the keys under the
// screen; the program places the screen anew at its next present.
function roomChanged() {
  VeltorPage.measureArea();
  const placed = VeltorPage.placed;
  if (placed && placed[4] !== (window.devicePixelRatio || 1)) VeltorPage.placeScreen(...placed.slice(0, 4));
  if (VeltorPage.idle && $('end').hidden) VeltorPage.wake();
}
window.addEventListener('resize', roomChanged);
// Measured when the browser lays the page out anyway, never in the middle of a present.
new ResizeObserver(roomChanged).observe($('controls'));
$('restart').addEventListener('click', () => VeltorPage.restart());

// The folder is ready before the program starts in it.
var Module = {
  preRun: [() => VeltorFolder.mount()],
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
};

VeltorPage.measureArea();
screenArea.focus();
