// The page around veltor.wasm: what the program calls (see Web.cpp, which calls
// this object as its instance's page): the screen, the keys, the speaker, and the
// word that its folder changed, which the folder panel takes up.
import { folder } from './veltor-folder.js';

const NoKey = -0x7fffffff;
const BeepGain = 0.1;
// The screen reader's log keeps this many of the last lines: the longest listing
// (the 512 rows the text screen keeps once scrolled off) and a screen more.
const LogLines = 600;

const $ = (id) => document.getElementById(id);
// The text screen and the graphics screen each keep a canvas of their own: a canvas
// given a new size makes its pixels anew, which costs more than drawing them.
const screens = [$('text-screen'), $('graphics-screen')];
const contexts = screens.map((canvas) => canvas.getContext('2d', { alpha: false }));
const screenArea = $('screen-area');

// Keys without a character: one press that reads as the zero code.
const NoCharacterKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
  'PageUp', 'PageDown', 'Insert', 'Delete']);
// Tab is the page's own: it moves the focus, as on any page, and never reaches the program.
const CodedKeys = { Enter: 13, Backspace: 8, Escape: 27 };
const asCode = (code) => -(code + 1);
// The layout that puts the keys beside the screen (veltor-page.css).
const SideBySide = window.matchMedia('(orientation: landscape) and (max-height: 540px)');

// The program's keys come from the screen, from the page itself (nothing focused),
// from the question's own buttons and the button that reads the screen out; every
// other control keeps its keys.
function forProgram(target) {
  if (!(target instanceof Element) || target === document.body || target === document.documentElement) return true;
  return screenArea.contains(target) || $('keys').contains(target) || target === $('read-screen');
}

// The key entries of a mode question ("2 640x480"): [key, width, height] each.
function modeEntries(entries) {
  return entries.map((entry) => /^(\d) (\d+)x(\d+)$/.exec(entry)).filter(Boolean).map((m) => [m[1], +m[2], +m[3]]);
}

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

export const page = {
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
  programNotice: '',    // the notice line: the program's, the folder's, the page's own, the screen's size
  folderNotice: '',
  pageNotice: '',
  reducedNotice: '',
  programHint: '',
  lineSent: '',         // what the text field has given the program of the line so far
  entries: [],          // the question's keys, as PcKeys gives them
  line: false,          // the question reads a typed line
  atMenu: false,        // the question is the main menu's
  waitingAtMenu: false, // the program waits at the main menu: its next key starts an action
  drawing: false,       // the program is drawing: no question is asked
  screenText: '',       // the text screen's lines, for a screen reader
  steps: null,          // the keys of "Make its stereogram" still to come, one question at a time
  making: null,         // what they make: the picture's name and the mode

  nextKey() {
    if (!this.keys.length) return NoKey;
    // The menu's next key starts something else: what the folder and the page said is done with.
    if (this.waitingAtMenu) {
      folder.forgetNotice();
      this.setPageNotice('');
    }
    this.waitingAtMenu = false;
    return this.keys.shift();
  },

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
      document.body.classList.add('shown');  // laid out whole: the keys, the screen and the folder's list
      if (document.activeElement === document.body) screenArea.focus();  // hidden, it could not take the focus
      performance.mark('veltor-ready');  // the first screen stands: how long loading took
    }
    this.waker = wake;
    this.idle = true;
    this.waitingAtMenu = this.atMenu;
    if (this.drawing) {
      this.drawing = false;
      this.showHint();
    }
    $('keys').classList.add('waiting');
    folder.runWhenIdle();
    this.nextStep();
    if (this.keys.length) this.wake();
  },

  // One turn for the page: a message is sooner than setTimeout's clamped delay.
  yieldNow(wake) {
    if (!this.drawing) {
      this.drawing = true;  // the question's keys are answered: its hint goes
      this.showHint();
    }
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
    const frame = screenArea.offsetWidth - screenArea.clientWidth;  // the focus border, both sides
    if (SideBySide.matches) {
      // The keys keep their least width; the screen has the rest and the whole height.
      const main = document.querySelector('main'), gap = parseFloat(getComputedStyle(main).columnGap) || 0;
      const keys = parseFloat(getComputedStyle($('controls')).minWidth) || 0;
      this.area = [Math.max(0, Math.floor((main.clientWidth - keys - gap - frame) * ratio)),
        Math.max(0, Math.floor((window.innerHeight - frame) * ratio))];
      return;
    }
    const below = $('controls').offsetHeight + 8;
    this.area = [Math.floor(screenArea.clientWidth * ratio),
      Math.max(0, Math.floor((window.innerHeight - screenArea.getBoundingClientRect().top - frame - below) * ratio))];
  },

  // The keys the question takes as buttons, each sending its data-key; "-text" is a
  // caption. No keys: any key will do, and one button says so. A line question
  // gets the text field under the question's words, focused (so that a phone's
  // keyboard opens) unless the question offers keys of its own.
  setKeys(text, line, question) {
    const entries = text ? text.split('\n') : [line ? 'Enter' : 'Enter continue'];
    const hadFocus = $('keys').contains(document.activeElement);
    this.entries = text ? entries : [];
    this.line = line;
    this.atMenu = entries.includes('H Hide') && entries.includes('Q Quit');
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
    $('question').textContent = question || 'The answer';
    $('line-form').hidden = !line;
    field.value = '';
    this.lineSent = '';
    this.showFits();
    this.showHint();
    if (line && !text) field.focus();
    else if (document.activeElement === field || (hadFocus && !$('keys').contains(document.activeElement))) screenArea.focus();
  },
  // At the mode question: the largest mode this screen shows pixel for pixel.
  showFits() {
    const fitting = modeEntries(this.entries).filter(([, width, height]) => width <= this.area[0] && height <= this.area[1]);
    const largest = fitting.reduce((best, mode) => (!best || mode[1] * mode[2] > best[1] * best[2] ? mode : best), null);
    $('fits').textContent = largest ? 'The largest mode this screen shows pixel for pixel: ' + largest[0] + ' (' +
      largest[1] + 'x' + largest[2] + ').' : '';
    $('fits').hidden = !largest;
    return largest;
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

  setHint(text) {
    this.programHint = text;
    this.showHint();
  },
  // The program's hint, or where it gives none, the keys the question takes.
  showHint() {
    $('hint').textContent = this.programHint || (this.drawing || !$('end').hidden ? '' : this.keysHint());
  },
  keysHint() {
    if (this.entries.length) return 'Keys: ' + this.entries.map((entry) => entry.replace(/^-/, '')).join(', ');
    return this.line ? 'Type the answer, then Enter.' : 'Any key goes on.';
  },
  // For a screen reader: the lines of the text screen that changed, in the log.
  showText(changed, whole) {
    this.screenText = whole;
    if (changed) this.log(changed);
  },
  log(text) {
    const log = $('screen-log');
    for (const line of text.split('\n').filter((line) => line.trim())) {
      const item = document.createElement('p');
      item.textContent = line;
      log.append(item);
    }
    while (log.childElementCount > LogLines) log.firstElementChild.remove();
  },
  // The whole screen read out: the text screen's lines, or what the picture is.
  readScreen() {
    if (!screens[1].hidden) this.log('A picture fills the screen. ' + $('hint').textContent);
    else this.log(this.screenText);
  },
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
  // The page's own word: what "Make its stereogram" did.
  setPageNotice(text) {
    this.pageNotice = text;
    this.showNotice();
  },
  showNotice() {
    $('notice').textContent = [this.programNotice, this.folderNotice, this.pageNotice, this.reducedNotice]
      .filter((text) => text).join('\n');
  },

  showEnd(message, wake) {
    $('keys').replaceChildren();
    $('line-form').hidden = true;
    this.entries = [];
    this.atMenu = this.waitingAtMenu = false;
    this.stopSteps('veltor has ended.');
    $('end-message').textContent = message;
    $('end').hidden = false;
    this.showHint();
    $('restart').focus();
    this.waker = wake;
    this.idle = true;
    folder.runWhenIdle();
  },
  restart() {
    $('end').hidden = true;
    this.programHint = '';
    this.showHint();
    this.programNotice = '';
    folder.forgetNotice();
    this.setPageNotice('');
    this.keys = [];
    screenArea.focus();
    this.wake();
  },

  folderChanged() { folder.folderChanged(); },
  focusScreen() { screenArea.focus(); },
  // The program gone for good (not started, or stopped by the browser), told in its place.
  cannotGoOn(message) {
    $('end-message').textContent = message;
    $('end').hidden = false;
    $('restart').hidden = true;
    document.body.classList.add('shown');
  },

  // A picture added, made a depth map: "Make its stereogram" beside the screen.
  offerStereogram(name) {
    $('make-of').textContent = name;
    $('make').hidden = false;
    const box = $('make').getBoundingClientRect();
    if (box.top < 0 || box.bottom > window.innerHeight) $('make').scrollIntoView({ block: 'nearest' });
  },
  // The picture the input, then H in the largest mode this screen shows pixel for
  // pixel with the pattern's palette, written, and shown by D O: the program's own
  // keys, each sent when the program asks the question it answers.
  makeStereogram() {
    const name = $('make-of').textContent;
    if (this.steps) return;
    if (!this.idle || !this.waitingAtMenu)
      return this.setPageNotice('Make its stereogram: veltor is not at its menu; answer what it asks first.');
    const typed = (text) => [...text].map((character) => (character === '\r' ? asCode(CodedKeys.Enter) : character.codePointAt(0)));
    const menu = () => this.atMenu, palette = () => this.entries.includes('M colour map');
    this.making = { name, mode: null };
    const modeKeys = () => {
      // The same mode for the display as for H; none fits: the smallest.
      const making = this.making;
      making.mode = making.mode || this.showFits() || modeEntries(this.entries)[0];
      return typed(making.mode[0] + '\r');
    };
    this.steps = [
      { asks: menu, keys: () => typed('ci') },
      { asks: () => this.line && /^Input BMP Filename/.test($('question').textContent), keys: () => typed(name + '\r') },
      { asks: menu, keys: () => typed('h') },
      { asks: () => modeEntries(this.entries).length > 0, keys: modeKeys },
      { asks: palette, keys: () => typed('O') },
      { asks: palette, keys: () => typed('\r') },
      { asks: menu, keys: () => typed('do') },
      { asks: () => modeEntries(this.entries).length > 0, keys: modeKeys },
    ];
    folder.forgetNotice();  // a new action, as a key at the menu is
    this.setPageNotice('Making the stereogram of ' + name + '.');
    this.nextStep();
  },
  // At each wait: the next of those keys, or the end of them.
  nextStep() {
    if (!this.steps) return;
    const step = this.steps.shift();
    if (!step) {
      const { name, mode } = this.making;
      this.steps = null;
      return this.setPageNotice('The stereogram of ' + name + ' is ' + folder.written.join(', ') + ', made in mode ' +
        mode[0] + ' (' + mode[1] + 'x' + mode[2] + ') with the pattern\'s palette.');
    }
    if (!step.asks()) return this.stopSteps('veltor asked something else (the screen says what).');
    this.waitingAtMenu = false;  // these keys are the action under way, not the start of another
    this.press(...step.keys());
  },
  stopSteps(why) {
    if (!this.steps) return;
    this.steps = null;
    this.setPageNotice('The stereogram was not made: ' + why);
  },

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
  page.unlockAudio();
  // In the text field the characters come with its input events (a phone's keyboard
  // sends no keys for them); Enter sends the line.
  if (target === $('line')) {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      page.lineEnter();
    } else if (event.key === 'Backspace' && target.value === '') {
      page.press(asCode(CodedKeys.Backspace));  // a line typed before the field had it
    }
    return;
  }
  if (!forProgram(target)) return;
  const key = keyFor(event);
  if (key === null) return;
  event.preventDefault();
  page.press(key);
});
$('keys').addEventListener('mousedown', (event) => event.preventDefault());  // the text field keeps the focus
$('keys').addEventListener('click', (event) => {
  const button = event.target.closest('button[data-key]');
  if (!button) return;
  page.unlockAudio();
  page.tapKey(button.dataset.key);
});
$('line').addEventListener('input', () => {
  page.unlockAudio();
  page.lineInput();
});
$('line-form').addEventListener('submit', (event) => {  // a keyboard's Go that sends no Enter key
  event.preventDefault();
  page.lineEnter();
});
// The room for the screen changes with the page's size and with the keys under the
// screen; the program places the screen anew at its next present.
function roomChanged() {
  page.measureArea();
  page.showFits();  // a phone turned at the mode question: the mode that fits it now
  const placed = page.placed;
  if (placed && placed[4] !== (window.devicePixelRatio || 1)) page.placeScreen(...placed.slice(0, 4));
  if (page.idle && $('end').hidden) page.wake();
}
window.addEventListener('resize', roomChanged);
// Measured when the browser lays the page out anyway, never in the middle of a present.
new ResizeObserver(roomChanged).observe($('controls'));
$('restart').addEventListener('click', () => page.restart());
$('read-screen').addEventListener('click', () => page.readScreen());
$('make-stereogram').addEventListener('click', () => {
  page.unlockAudio();
  page.makeStereogram();
});


page.measureArea();
