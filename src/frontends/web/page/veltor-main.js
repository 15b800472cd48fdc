// The page's entry: the program's instance with the page as its device, and the
// folder it works in, which tells the page what it is handed here.
import createVeltor from './veltor.js';
import { folder } from './veltor-folder.js';
import { page } from './veltor-page.js';

folder.connect({
  notice: (text) => page.setFolderNotice(text),
  idle: () => page.idle,
  stop: () => page.stop(),
  offer: (name) => page.offerStereogram(name),
  cannotGoOn: (message) => page.cannotGoOn(message),
  focusScreen: () => page.focusScreen(),
});

// Web.cpp calls instance.page; the folder is ready before the program starts in it.
export const instance = {
  page,
  preRun: [() => folder.mount(instance)],
  onAbort: (what) => page.cannotGoOn('veltor has stopped: ' + what),
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
};
createVeltor(instance).catch(() => {});  // told by onAbort

// The site's files kept in the browser: the next start needs no network.
if ('serviceWorker' in navigator) navigator.serviceWorker.register('veltor-worker.js').catch(() => {});
