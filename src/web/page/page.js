// The page around the show: asks "Which?" from its first paint while it loads the code with a progress bar, makes
// the music behind the prompt in a Worker that runs the same code, readies the audio context and its player before
// any click, and starts the show at the visitor's choice once the music can play to its end without waiting; says
// in one line why when it cannot play. The page's parts speak protocol.js; the program's side is
// src/contract/Contract.hpp with src/contract/contract.js.
import * as protocol from './protocol.js';

const {JINGLE, SOUNDTRACK, TRACK_RATE, fromWorker, toPlayer, toWorker} = protocol;

const page = {
  progress: document.getElementById('progress'),
  tracksProgress: document.getElementById('tracks-progress'),
  tracksLine: document.getElementById('tracks-line'),
  canvas: document.getElementById('screen'),
  message: document.getElementById('message'),
  notice: document.getElementById('notice'),
  again: document.getElementById('again'),
  windowButton: document.getElementById('window'),
};

// While the show waits for its audio (a call, an app switch) or for its music, one line over the held picture.
const held = document.createElement('p');
held.id = 'paused';
held.setAttribute('role', 'status');
held.hidden = true;
held.style.cssText = 'position: fixed; left: 0; right: 0; bottom: 1em; margin: 0; text-align: center;' +
  ' color: #fff; text-shadow: 0 0 4px #000; pointer-events: none;';
document.body.appendChild(held);
const PAUSED_LINE = 'Paused: tap to go on.';
const CATCHING_UP_LINE = 'The music is catching up\u2026';

// A touch screen gets its words and the End button; its keyboard, if any, still works (the page's first script
// names which on the body).
const touch = document.body.dataset.input === 'touch';
// Each track's tune and the data its mastering needs from the whole track.
const TUNES = [['jingle.sid', 'jingle.mastering'], ['soundtrack.sid', 'soundtrack.mastering']];
// Where fetch cannot reach the page's own files, the visitor learns how to serve them (the page's first script has
// said so already where the browser runs no module from a file).
const FILE_ADVICE = document.getElementById('file-advice').textContent.replace(/\s+/g, ' ').trim();
// How long the Worker's speed is watched before the page judges a device too slow for the show.
const JUDGE_AFTER_MS = 4000;

// What the music is: the tracks' lengths and the jingle's heard part (from the Worker), what the player holds and
// how fast the Worker makes it. The program reads it too (contract.js).
const music = {lengths: null, heard: 0, holds: [0, 0], speed: 0, since: 0};
// What has arrived: the running program, whether it has the tracks' lengths, the Worker, the player of the next
// show (its context made before any click, as a browser allows, and let run on the click).
const loaded = {program: null, tracksHanded: false, worker: null, player: null, playerPort: null, context: null};
// Whether the whole page is in full screen (on a touch screen), so that leaving it puts the show back in the
// window.
let pageFullscreen = false;

// The program's settings and the page's hooks (contract.js lists them).
const program = {
  canvas: page.canvas,
  audioContext: null,
  audioPlayer: null,
  protocol: protocol,
  music: music,
  print: (line) => console.log(line),
  printErr: (line) => console.error(line),
  showStarted: () => go('started'),
  showPaused: (on) => go('paused', on),
  showCatchingUp: (on) => go('catchingUp', on),
  showEnded: () => go('ended'),
  showFailed: (line) => go('failed', line),
  onAbort: (what) => go('broke', 'The show stopped: ' + what),
};

function closeContext(context) {
  if (context && context.state !== 'closed')
    context.close().catch(() => {});
}

function stopAudio() {
  const context = program.audioContext;
  program.audioContext = null;
  program.audioPlayer = null;
  closeContext(context);
}

function leaveFullscreen() {
  if (document.fullscreenElement)
    document.exitFullscreen().catch(() => {});
}

// The show is over, cannot go on or was never wanted: one line, and a way to start again when that can help.
function conclude(line, canRetry) {
  stopAudio();
  closeContext(loaded.context);
  loaded.context = null;
  loaded.player = null;
  leaveFullscreen();
  page.notice.hidden = true;
  page.message.textContent = line;
  page.again.hidden = !canRetry;
  held.hidden = true;
}

// The next show's audio, made before any click: a context (suspended until a gesture lets it run) and the player
// in it, which the Worker starts feeding at once. A browser that will not make it before a gesture gets it made
// within the click.
function prepareAudio() {
  if (loaded.context)
    return;
  // On iPhones and iPads, sound that is the page's point plays with the ring/silent switch on.
  if (navigator.audioSession)
    navigator.audioSession.type = 'playback';
  const Context = window.AudioContext || window.webkitAudioContext;
  let context;
  try {
    // The tracks' own rate, so they play sample for sample where the browser allows it.
    context = new Context({sampleRate: TRACK_RATE});
  } catch (error) {
    try {
      context = new Context();
    } catch (again) {
      return;
    }
  }
  loaded.context = context;
  context.audioWorklet.addModule('player.js').then(() => {
    if (loaded.context !== context)
      return;
    const player = new AudioWorkletNode(context, 'vimbra-player',
                                        {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
    player.connect(context.destination);
    player.port.onmessage = (event) => {
      if (event.data.kind === 'holds' && (loaded.player === player || program.audioPlayer === player)) {
        music.holds = event.data.made;
        check();
      }
    };
    const channel = new MessageChannel();
    player.port.postMessage(toPlayer.samples(channel.port1), [channel.port1]);
    music.holds = [0, 0];
    loaded.player = player;
    loaded.playerPort = channel.port2;
    feedPlayer();
    check();
  }, (error) => {
    if (loaded.context === context)
      go('cannot', 'This browser cannot play the show: its audio player could not be loaded (' + error + ').');
  });
}

// The Worker feeds the newest player, once both are there.
function feedPlayer() {
  if (!loaded.worker || !loaded.playerPort)
    return;
  loaded.worker.postMessage(toWorker.player(loaded.playerPort), [loaded.playerPort]);
  loaded.playerPort = null;
}

// Both tracks' lengths to the program, once the Worker knows them and the program runs.
function handTracks() {
  if (loaded.tracksHanded || !music.lengths || !loaded.program)
    return;
  loaded.program._vimbra_tracks(music.lengths[JINGLE], music.lengths[SOUNDTRACK]);
  loaded.tracksHanded = true;
}

// The music from its start, as the player holds it: made frames in the order heard, all of it, and how long until
// it can play to its end without waiting.
function musicFromStart() {
  const made = protocol.heardMade(music.holds, music.lengths, music.heard);
  const total = protocol.heardLength(music.lengths, music.heard);
  return {made: made, total: total, wait: protocol.waitToPlay(0, made, total, music.speed)};
}

// Whatever arrived, in whichever order: the show can start once the program runs with the tracks' lengths and its
// player holds enough music to play to the end at the Worker's speed.
function check() {
  if (journey.state !== 'loading' && journey.state !== 'waiting')
    return;
  handTracks();
  if (!loaded.tracksHanded || !loaded.player || !music.lengths)
    return;
  const state = musicFromStart();
  if (state.wait === 0)
    return go('ready');
  const watched = performance.now() - music.since;
  if (watched > JUDGE_AFTER_MS && state.wait > protocol.LONGEST_WAIT_SECONDS) {
    return go('cannot', 'This device makes the show\'s music too slowly to play it: it would wait ' +
              Math.round(state.wait) + ' s before the show.');
  }
  showWait(state);
}

function showWait(state) {
  const needed = state.made + state.wait * music.speed;
  page.tracksProgress.value = needed > 0 ? Math.min(state.made / needed, 1) : 0;
  // Only a wait a visitor notices is worth its words.
  if (watchedLongEnough() && state.wait > 2 && Number.isFinite(state.wait)) {
    page.tracksLine.textContent = 'This device makes the music more slowly than it plays: the show starts in about ' +
      Math.ceil(state.wait) + ' s.';
  } else {
    page.tracksLine.textContent = 'The music is on its way\u2026';
  }
}

function watchedLongEnough() {
  return performance.now() - music.since > JUDGE_AFTER_MS / 2;
}

function askFullscreen() {
  // A touch screen has its End button and lines on the page: the whole page goes full screen, the canvas
  // filling it.
  const target = touch ? document.documentElement : page.canvas;
  if (target.requestFullscreen) {
    pageFullscreen = touch;
    if (touch)
      document.body.dataset.fit = 'page';
    target.requestFullscreen().catch(() => go('refused'));
  } else {
    go('refused');
  }
}

// Where the browser gives no full screen or refuses it, the show fills the page and says so in one line.
function fillPage() {
  pageFullscreen = false;
  document.body.dataset.fit = 'page';
  page.notice.textContent = 'This browser gives the show no full screen here: it fills the page instead.';
  page.notice.hidden = false;
  setTimeout(() => { page.notice.hidden = true; }, 6000);
}

// The visitor's journey: its states (the names the style sees on the body's data-state) and the ways out of
// each. A way does its work and names the state it leads to, or null to stay; a way a state does not list is
// nothing there (a second click, an Escape after the end, the program's word after a crash).
const exit = () => {
  conclude('Nothing plays: you chose Exit.', true);
  return 'exited';
};
// Starting again may help, from the prompt.
const failed = (line) => {
  conclude(line, true);
  return 'failed';
};
// The page cannot go on at all (no feature it needs, a file it cannot have): no way back.
const cannot = (line) => {
  conclude(line, false);
  return 'failed';
};
// After an error nobody caught the program's state is unknown: only a fresh page starts it again.
const broke = (line) => {
  journey.fresh = true;
  return failed(line);
};
// An error nobody caught, in any state: while the show runs its picture would stand still under the music.
const crashed = (what) => {
  try {
    if (loaded.program)
      loaded.program._vimbra_stop();
  } catch (error) {
    // The program is past helping; the line below is what counts.
  }
  const cause = String(what || 'unknown').replace(/\s+/g, ' ').trim();
  return broke('The show stopped on an error: ' + cause);
};
const again = () => {
  if (journey.fresh) {
    location.reload();
    return null;
  }
  delete document.body.dataset.fit;
  prepareAudio();
  return 'loading';
};
const stay = (work) => (...args) => {
  work(...args);
  return null;
};

// The visitor's choice, within the click: the gesture a browser asks for before sound lets the context run.
function choose(fullscreen) {
  prepareAudio();
  const context = loaded.context;
  if (!context)
    return failed('This browser cannot play the show: its audio could not be started.');
  context.resume().catch(() => {});
  journey.fullscreen = fullscreen;
  journey.fullscreenAsked = false;
  return null;
}

const WAYS = {
  // The prompt shows while the code loads; a choice made then waits for the show to be ready.
  loading: {
    ready: () => 'prompt',
    choose: (fullscreen) => choose(fullscreen) || 'waiting',
    exit, cannot, crashed, broke,
  },
  prompt: {
    choose: (fullscreen) => choose(fullscreen) || 'playing',
    exit, cannot, crashed, broke,
  },
  waiting: {
    ready: () => 'playing',
    refused: stay(fillPage),
    exit, failed, cannot, crashed, broke,
  },
  playing: {
    started: stay(() => page.canvas.focus()),
    paused: stay((on) => {
      held.textContent = PAUSED_LINE;
      held.hidden = !on;
    }),
    catchingUp: stay((on) => {
      held.textContent = CATCHING_UP_LINE;
      held.hidden = !on;
    }),
    ended: () => {
      conclude('The show has ended. Thanks for watching!', true);
      return 'ended';
    },
    failed: (line) => failed('The show cannot go on: ' + line + '.'),
    refused: stay(fillPage),
    stop: stay(() => loaded.program._vimbra_stop()),
    // A tap or click on the invitation's address line opens the event page, within the click as browsers
    // require.
    tap: stay((event) => {
      const box = page.canvas.getBoundingClientRect();
      const x = (event.clientX - box.left) * page.canvas.width / box.width;
      const y = (event.clientY - box.top) * page.canvas.height / box.height;
      loaded.program._vimbra_click(x, y);
    }),
    crashed, broke,
  },
  ended: {again, crashed, broke},
  exited: {again, crashed, broke},
  failed: {again, broke},
};

// Full screen is asked once per choice, within the visitor's click, once the page shows the state it leads to.
function fullscreenOnce() {
  if (journey.fullscreen && !journey.fullscreenAsked) {
    journey.fullscreenAsked = true;
    askFullscreen();
  }
}
function offerAgain() {
  if (!page.again.hidden)
    page.again.focus();
}

// What entering a state does, after the body shows it.
const ARRIVALS = {
  loading: () => {
    page.windowButton.focus();
    // The music may be ready already (a second show).
    queueMicrotask(check);
  },
  prompt: () => {
    if (!page.prompt.contains(document.activeElement))
      page.windowButton.focus();
  },
  waiting: () => {
    fullscreenOnce();
    check();
  },
  // The canvas is on the page now, for the program to draw in; the player and its context become the show's.
  playing: () => {
    fullscreenOnce();
    program.audioContext = loaded.context;
    program.audioPlayer = loaded.player;
    loaded.context = null;
    loaded.player = null;
    loaded.program._vimbra_start(journey.fullscreen ? 1 : 0);
  },
  ended: offerAgain,
  exited: offerAgain,
  failed: offerAgain,
};

const journey = {state: document.body.dataset.state, fullscreen: false, fullscreenAsked: false, fresh: false};

function go(way, ...args) {
  const take = WAYS[journey.state][way];
  if (!take)
    return;
  const next = take(...args);
  if (next === null || next === journey.state)
    return;
  journey.state = next;
  document.body.dataset.state = next;
  if (ARRIVALS[next])
    ARRIVALS[next]();
}

// What the page needs before it offers the show at all.
function missingFeature() {
  if (!window.WebAssembly)
    return 'This browser cannot run the show: it has no WebAssembly.';
  if (!(window.AudioContext || window.webkitAudioContext) || !window.AudioWorkletNode)
    return 'This browser cannot play the show: it has no Web Audio for the music.';
  if (!window.Worker)
    return 'This browser cannot play the show: it has no Workers to make the music in.';
  if (!window.WebGLRenderingContext)
    return 'This browser cannot draw the show: it has no WebGL.';
  return null;
}

// A first WebGL context can take a second to make on a software renderer: asked while the code downloads, so it is
// ready by the click; a browser that has WebGL switched off says so here.
function missingDrawing() {
  const probe = document.createElement('canvas');
  const context = probe.getContext('webgl');
  if (!context)
    return 'This browser cannot draw the show: WebGL is off or missing.';
  const lose = context.getExtension('WEBGL_lose_context');
  if (lose)
    lose.loseContext();
  return null;
}

// A file's bytes, its progress told as (received, total) with total 0 while unknown.
async function download(name, progress) {
  const response = await fetch(name);
  if (!response.ok)
    throw new Error(name + ': the server answered ' + response.status);
  const total = Number(response.headers.get('Content-Length')) || 0;
  if (!response.body) {
    const whole = new Uint8Array(await response.arrayBuffer());
    progress(whole.length, whole.length);
    return whole;
  }
  const reader = response.body.getReader();
  const parts = [];
  let received = 0;
  progress(0, total);
  for (;;) {
    const {done, value} = await reader.read();
    if (done)
      break;
    parts.push(value);
    received += value.length;
    progress(received, total);
  }
  const bytes = new Uint8Array(received);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

function loadFailed(error) {
  if (location.protocol === 'file:')
    return go('cannot', FILE_ADVICE);
  go('broke', 'The show could not be loaded: ' + error.message + '.');
}

// The Worker makes the tracks behind the prompt from their tunes, running the program's own compiled code. It is
// made at once, so its own scripts load while the code downloads.
function startWorker() {
  const worker = new Worker('synth-worker.js', {type: 'module'});
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.kind === 'lengths') {
      music.lengths = message.frames;
      music.heard = message.heard;
      music.since = performance.now();
      check();
    } else if (message.kind === 'made') {
      music.speed = message.speed;
      check();
    } else if (message.kind === 'failed') {
      go('broke', 'The show\'s music cannot be made: ' + message.line + '.');
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    go('broke', 'The show\'s music cannot be made: ' + (event.message || 'its Worker failed') + '.');
  };
  return worker;
}

function makeMusic(worker, module, tunes) {
  try {
    worker.postMessage(toWorker.start(module, tunes));
  } catch (error) {
    // A browser that cannot hand a compiled module to a Worker lets it compile the code itself.
    worker.postMessage(toWorker.start(null, tunes));
  }
  loaded.worker = worker;
  feedPlayer();
}

// The program's code, compiled as it downloads where the browser can, its progress shown.
async function compileCode() {
  const progress = (got, total) => {
    if (total > 0)
      page.progress.value = Math.min(got / total, 1);
  };
  const response = await fetch('vimbra-invitation.wasm');
  if (!response.ok)
    throw new Error('vimbra-invitation.wasm: the server answered ' + response.status);
  if (WebAssembly.compileStreaming && window.TransformStream && response.body) {
    const total = Number(response.headers.get('Content-Length')) || 0;
    let got = 0;
    const counted = response.body.pipeThrough(new TransformStream({
      transform(chunk, out) {
        got += chunk.length;
        progress(got, total);
        out.enqueue(chunk);
      },
    }));
    return WebAssembly.compileStreaming(new Response(counted, {headers: {'Content-Type': 'application/wasm'}}));
  }
  const bytes = new Uint8Array(await response.arrayBuffer());
  return WebAssembly.compile(bytes);
}

// The code, its progress shown, compiled once for the page and the Worker; the tunes and the program's script
// beside it.
async function load() {
  if (location.protocol === 'file:')
    return go('cannot', FILE_ADVICE);
  const missing = missingFeature();
  if (missing)
    return go('cannot', missing);
  prepareAudio();
  const worker = startWorker();
  // The tunes first: small, and the Worker needs them with the code.
  const tunes = Promise.all(TUNES.map((names) => Promise.all(names.map((name) => download(name, () => {})))));
  const script = import('./vimbra-invitation.js');
  script.catch(() => {});
  let module;
  try {
    module = await compileCode();
    const drawing = missingDrawing();
    if (drawing)
      return go('cannot', drawing);
    page.progress.value = 1;
    document.body.dataset.code = 'in';
    makeMusic(worker, module, (await tunes).map(([sid, mastering]) => ({sid: sid, mastering: mastering})));
  } catch (error) {
    return loadFailed(error);
  }
  let createProgram;
  try {
    createProgram = (await script).default;
  } catch (error) {
    return loadFailed(new Error('its code is missing'));
  }
  program.instantiateWasm = (imports, done) => {
    WebAssembly.instantiate(module, imports).then((instance) => done(instance, module),
                                                       (error) => go('broke', 'The show cannot run: ' + error));
    return {};
  };
  loaded.program = await createProgram(program);
  check();
}

page.prompt = document.getElementById('prompt');
// A choice made before this script ran, kept by the page's first script; from now on the buttons are heard here.
const early = document.body.dataset.early;
document.body.dataset.early = 'heard';
document.addEventListener('fullscreenchange', () => {
  if (document.fullscreenElement || !pageFullscreen)
    return;
  pageFullscreen = false;
  delete document.body.dataset.fit;
});
document.getElementById('stop').addEventListener('click', () => go('stop'));

window.addEventListener('error', (event) => go('crashed', event.message || event.error));
window.addEventListener('unhandledrejection', (event) =>
  go('crashed', event.reason && event.reason.message ? event.reason.message : event.reason));

document.getElementById('fullscreen').addEventListener('click', () => go('choose', true));
page.windowButton.addEventListener('click', () => go('choose', false));
document.getElementById('exit').addEventListener('click', () => go('exit'));
page.again.addEventListener('click', () => go('again'));
// Escape leaves the prompt and a choice still waiting; in the show, the program hears it.
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape')
    go('exit');
});
page.canvas.addEventListener('click', (event) => go('tap', event));

load();
if (early === 'exit')
  go('exit');
else if (early === 'window' || early === 'fullscreen')
  go('choose', early === 'fullscreen');
