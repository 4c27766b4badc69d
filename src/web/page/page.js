// The page around the show: loads the code with a progress bar and asks "Which?" as soon as it is in, while the
// two tracks download behind the prompt; makes the audio context on the visitor's choice (the gesture a browser
// asks for before sound) and starts the show once the tracks are in; says in one line why when it cannot play.
// What the page gives the program and hears back from it is listed at the head of src/web/contract.js.
(() => {
  'use strict';

  const page = {
    progress: document.getElementById('progress'),
    tracksProgress: document.getElementById('tracks-progress'),
    canvas: document.getElementById('screen'),
    message: document.getElementById('message'),
    notice: document.getElementById('notice'),
    again: document.getElementById('again'),
    windowButton: document.getElementById('window'),
  };

  // While the show waits for its audio (a call, an app switch), one line over the held picture; the show hears
  // the tap that lets the browser play again.
  const paused = document.createElement('p');
  paused.id = 'paused';
  paused.setAttribute('role', 'status');
  paused.textContent = 'Paused: tap to go on.';
  paused.hidden = true;
  paused.style.cssText = 'position: fixed; left: 0; right: 0; bottom: 1em; margin: 0; text-align: center;' +
    ' color: #fff; text-shadow: 0 0 4px #000; pointer-events: none;';
  document.body.appendChild(paused);

  // A touch screen gets its words and the End button; its keyboard, if any, still works.
  const touch = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
  const TRACKS = ['jingle.flac', 'soundtrack.flac'];
  // Where fetch cannot reach the page's own files, the visitor learns how to serve them.
  const FILE_ADVICE = 'Opened as a file, the browser keeps the show from loading its parts: serve this folder' +
    ' (python3 -m http.server in it) or put it on any static web host, and open its address.';

  let runtimeReady = false;
  let tracks = null; // the tracks' bytes once both are in, handed to the program once it runs
  let tracksHanded = false;
  let waiting = null; // the visitor's choice, made before the tracks were in
  // After an uncaught error the program's state is unknown: only a fresh page starts it again.
  let broken = false;
  // Whether the whole page is in full screen (on a touch screen), so that leaving it puts the show back in the
  // window.
  let pageFullscreen = false;

  function state() {
    return document.body.dataset.state;
  }

  function setState(next) {
    document.body.dataset.state = next;
  }

  function stopAudio() {
    const context = Module.audioContext;
    Module.audioContext = null;
    if (context && context.state !== 'closed')
      context.close().catch(() => {});
  }

  function leaveFullscreen() {
    if (document.fullscreenElement)
      document.exitFullscreen().catch(() => {});
  }

  // The show is over or cannot go on: one line, and a way to start again when starting again can help.
  function end(next, line, canRetry) {
    waiting = null;
    stopAudio();
    leaveFullscreen();
    page.notice.hidden = true;
    page.message.textContent = line;
    page.again.hidden = !canRetry;
    setState(next);
    if (canRetry)
      page.again.focus();
  }

  function offerPrompt() {
    delete document.body.dataset.fit;
    setState('prompt');
    page.windowButton.focus();
  }

  // An error nobody caught while the show runs would leave its picture still under the music.
  function crashed(what) {
    if (state() !== 'playing' && state() !== 'waiting')
      return;
    broken = true;
    try {
      if (Module._vimbra_stop)
        Module._vimbra_stop();
    } catch (error) {
      // The program is past helping; the line below is what counts.
    }
    const cause = String(what || 'unknown').replace(/\s+/g, ' ').trim();
    end('failed', 'The show stopped on an error: ' + cause, true);
  }

  // What the page needs before it offers the show at all.
  function missingFeature() {
    if (!window.WebAssembly)
      return 'This browser cannot run the show: it has no WebAssembly.';
    if (!(window.AudioContext || window.webkitAudioContext))
      return 'This browser cannot play the show: it has no Web Audio for the music.';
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

  function makeAudioContext() {
    const Context = window.AudioContext || window.webkitAudioContext;
    // The tracks' own rate, so they play sample for sample where the browser allows it.
    try {
      return new Context({sampleRate: Module._vimbra_track_rate()});
    } catch (error) {
      return new Context();
    }
  }

  // Where the browser gives no full screen or refuses it, the show fills the page and says so in one line.
  function fullscreenRefused() {
    pageFullscreen = false;
    if (state() !== 'playing' && state() !== 'waiting')
      return;
    document.body.dataset.fit = 'page';
    page.notice.textContent = 'This browser gives the show no full screen here: it fills the page instead.';
    page.notice.hidden = false;
    setTimeout(() => { page.notice.hidden = true; }, 6000);
  }

  function startShow(fullscreen) {
    waiting = null;
    setState('playing');
    Module._vimbra_start(fullscreen ? 1 : 0);
  }

  function begin(fullscreen) {
    let context;
    try {
      context = makeAudioContext();
    } catch (error) {
      end('failed', 'This browser cannot play the show: its audio could not be started.', true);
      return;
    }
    context.resume().catch(() => {});
    Module.audioContext = context;
    const ready = tracksHanded;
    if (ready) {
      setState('playing');
    } else {
      // The choice holds until the tracks are in.
      waiting = {fullscreen: fullscreen};
      setState('waiting');
    }
    if (fullscreen) {
      // A touch screen has its End button and lines on the page: the whole page goes full screen, the canvas
      // filling it.
      const target = touch ? document.documentElement : page.canvas;
      if (target.requestFullscreen) {
        pageFullscreen = touch;
        if (touch)
          document.body.dataset.fit = 'page';
        target.requestFullscreen().catch(fullscreenRefused);
      } else {
        fullscreenRefused();
      }
    }
    if (ready)
      startShow(fullscreen);
  }

  // Both tracks to the program, once both are in and it runs; a choice already made starts the show.
  function handTracks() {
    if (tracksHanded || !tracks || !runtimeReady)
      return;
    const sizes = tracks.map((bytes) => bytes.length);
    const at = sizes.map((size) => Module._malloc(size));
    tracks.forEach((bytes, i) => Module.HEAPU8.set(bytes, at[i]));
    Module._vimbra_tracks(at[0], sizes[0], at[1], sizes[1]);
    tracks = null;
    tracksHanded = true;
    document.body.dataset.tracks = 'in';
    if (waiting)
      startShow(waiting.fullscreen);
  }

  const Module = {
    canvas: page.canvas,
    audioContext: null,
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
    showStarted: () => page.canvas.focus(),
    showFailed: (line) => {
      if (!broken)
        end('failed', 'The show cannot go on: ' + line + '.', true);
    },
    showEnded: () => {
      if (!broken)
        end('ended', 'The show has ended. Thanks for watching!', true);
    },
    showPaused: (on) => { paused.hidden = !on; },
    onRuntimeInitialized: () => {
      runtimeReady = true;
      if (state() === 'loading')
        offerPrompt();
      handTracks();
    },
    onAbort: (what) => {
      broken = true;
      end('failed', 'The show stopped: ' + what, true);
    },
  };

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
      return end('failed', FILE_ADVICE, false);
    broken = true;
    end('failed', 'The show could not be loaded: ' + error.message + '.', true);
  }

  // The tracks behind the prompt, both at once, their progress shown together.
  async function loadTracks() {
    const received = TRACKS.map(() => 0);
    const totals = TRACKS.map(() => 0);
    const shown = () => {
      const total = totals.reduce((a, b) => a + b, 0);
      if (totals.every((t) => t > 0))
        page.tracksProgress.value = Math.min(received.reduce((a, b) => a + b, 0) / total, 1);
    };
    try {
      tracks = await Promise.all(TRACKS.map((name, i) => download(name, (got, total) => {
        received[i] = got;
        totals[i] = total;
        shown();
      })));
    } catch (error) {
      loadFailed(error);
      return;
    }
    page.tracksProgress.value = 1;
    handTracks();
  }

  // The code first, with its progress shown (the page's head preloads the script beside it); then the tracks,
  // while the code starts and the prompt waits.
  async function load() {
    const missing = missingFeature();
    if (missing) {
      end('failed', missing, false);
      return;
    }
    try {
      const code = download('vimbra-invitation.wasm', (got, total) => {
        if (total > 0)
          page.progress.value = Math.min(got / total, 1);
      });
      const drawing = missingDrawing();
      if (drawing) {
        end('failed', drawing, false);
        return;
      }
      Module.wasmBinary = (await code).buffer;
      page.progress.value = 1;
    } catch (error) {
      loadFailed(error);
      return;
    }
    const script = document.createElement('script');
    script.src = 'vimbra-invitation.js';
    // The tracks once the code is all in, so they take none of its bandwidth.
    script.onload = loadTracks;
    script.onerror = () => loadFailed(new Error('its code is missing'));
    document.body.appendChild(script);
  }

  document.body.dataset.input = touch ? 'touch' : 'keys';
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement || !pageFullscreen)
      return;
    pageFullscreen = false;
    delete document.body.dataset.fit;
  });
  document.getElementById('stop').addEventListener('click', () => {
    if (Module._vimbra_stop)
      Module._vimbra_stop();
  });

  window.addEventListener('error', (event) => crashed(event.message || event.error));
  window.addEventListener('unhandledrejection', (event) =>
    crashed(event.reason && event.reason.message ? event.reason.message : event.reason));

  document.getElementById('fullscreen').addEventListener('click', () => begin(true));
  page.windowButton.addEventListener('click', () => begin(false));
  document.getElementById('exit').addEventListener('click', () =>
    end('exited', 'Nothing plays: you chose Exit.', true));
  page.again.addEventListener('click', () => {
    if (broken)
      location.reload();
    else
      offerPrompt();
  });
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape')
      return;
    if (state() === 'prompt' || state() === 'waiting')
      end('exited', 'Nothing plays: you chose Exit.', true);
  });
  // A tap or click on the invitation's address line opens the event page, within the click as browsers require.
  page.canvas.addEventListener('click', (event) => {
    if (state() !== 'playing' || !Module._vimbra_click)
      return;
    const box = page.canvas.getBoundingClientRect();
    const x = (event.clientX - box.left) * page.canvas.width / box.width;
    const y = (event.clientY - box.top) * page.canvas.height / box.height;
    Module._vimbra_click(x, y);
  });

  // emscripten's code finds its settings and hooks under this one global name.
  window.Module = Module;
  load();
})();
